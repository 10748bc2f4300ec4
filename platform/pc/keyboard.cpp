// The keyboard as a DOS program meets it: words of (scan code << 8 | character) in the BIOS
// buffer. Key presses from the real computer (or the headless key script) enter the buffer at
// the machine's idle points; a program that looks at an empty buffer is waiting for a key,
// which headless means a screenshot and the next step of the script.
#include <cctype>

#include "platform/pc/machine_impl.h"

namespace pc {

using namespace detail;
using host::InputEvent;
using host::Key;

namespace {

constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanSpace = 0x39;
constexpr uint8_t kScanF1 = 0x3B;  // F1..F10 are 3Bh..44h
constexpr uint8_t kScanF11 = 0x85;
constexpr uint8_t kScanF12 = 0x86;
constexpr uint8_t kShiftF1 = 0x54;  // shifted, control and alt function keys follow in tens
constexpr uint8_t kCtrlF1 = 0x5E;
constexpr uint8_t kAltF1 = 0x68;
constexpr uint8_t kAltDigit1 = 0x78;  // Alt+1 .. Alt+0 are 78h..81h
constexpr uint8_t kCtrlMask = 0x1F;
constexpr char kLineFeed = 0x0A;
constexpr uint64_t kBusyKeyWaitMicros = 1000000 / 70;  // one frame of the monitor
constexpr uint64_t kIdleKeyWaitMicros = 1000000;

struct CharScan {
    char unshifted;
    char shifted;
    uint8_t scan;
};

// The US keyboard: each key's two characters and its scan code.
constexpr CharScan kCharKeys[] = {
    {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04},  {'4', '$', 0x05},
    {'5', '%', 0x06},  {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09},
    {'9', '(', 0x0A},  {'0', ')', 0x0B}, {'-', '_', 0x0C},  {'=', '+', 0x0D},
    {'q', 'Q', 0x10},  {'w', 'W', 0x11}, {'e', 'E', 0x12},  {'r', 'R', 0x13},
    {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16},  {'i', 'I', 0x17},
    {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A},  {']', '}', 0x1B},
    {'a', 'A', 0x1E},  {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21},
    {'g', 'G', 0x22},  {'h', 'H', 0x23}, {'j', 'J', 0x24},  {'k', 'K', 0x25},
    {'l', 'L', 0x26},  {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
    {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D},  {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30}, {'n', 'N', 0x31},  {'m', 'M', 0x32},
    {',', '<', 0x33},  {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', kScanSpace},
};

struct NamedKey {
    Key key;
    uint8_t scan;
};

// Cursor and editing keys give no character, only their scan code.
constexpr NamedKey kExtendedKeys[] = {
    {Key::Home, 0x47},   {Key::Up, 0x48},     {Key::PgUp, 0x49}, {Key::Left, 0x4B},
    {Key::Right, 0x4D},  {Key::End, 0x4F},    {Key::Down, 0x50}, {Key::PgDn, 0x51},
    {Key::Insert, 0x52}, {Key::Delete, 0x53},
};

uint16_t Word(uint8_t scan, uint8_t ascii) { return static_cast<uint16_t>(scan << 8 | ascii); }

std::optional<uint16_t> CharacterKey(char ch, uint8_t mods) {
    for (const CharScan& k : kCharKeys) {
        if (k.unshifted != ch && k.shifted != ch) {
            continue;
        }
        if (mods & host::ModAlt) {
            if (ch >= '1' && ch <= '9') {
                return Word(static_cast<uint8_t>(kAltDigit1 + ch - '1'), 0);
            }
            if (ch == '0') {
                return Word(static_cast<uint8_t>(kAltDigit1 + 9), 0);
            }
            return Word(k.scan, 0);
        }
        if ((mods & host::ModCtrl) && std::isalpha(static_cast<unsigned char>(ch))) {
            return Word(k.scan, static_cast<uint8_t>(ch & kCtrlMask));
        }
        return Word(k.scan, static_cast<uint8_t>(ch));
    }
    return std::nullopt;  // not on the keyboard: no key word at all
}

uint8_t FunctionScan(int n, uint8_t mods) {  // n = 0 for F1
    if (n >= 10) {
        // F11 and F12 have their own codes on the enhanced keyboard, shifted forms included.
        const uint8_t base = static_cast<uint8_t>(n == 10 ? kScanF11 : kScanF12);
        if (mods & host::ModAlt) {
            return static_cast<uint8_t>(base + 6);
        }
        if (mods & host::ModCtrl) {
            return static_cast<uint8_t>(base + 4);
        }
        if (mods & host::ModShift) {
            return static_cast<uint8_t>(base + 2);
        }
        return base;
    }
    if (mods & host::ModAlt) {
        return static_cast<uint8_t>(kAltF1 + n);
    }
    if (mods & host::ModCtrl) {
        return static_cast<uint8_t>(kCtrlF1 + n);
    }
    if (mods & host::ModShift) {
        return static_cast<uint8_t>(kShiftF1 + n);
    }
    return static_cast<uint8_t>(kScanF1 + n);
}

}  // namespace

std::optional<uint16_t> detail::KeyWord(const InputEvent& event) {
    switch (event.key) {
        case Key::Char:
            return CharacterKey(event.ch, event.mods);
        case Key::Space:
            return CharacterKey(' ', event.mods);
        case Key::Enter:
            return Word(kScanEnter, (event.mods & host::ModCtrl) ? kLineFeed : '\r');
        case Key::Esc:
            return Word(kScanEsc, 0x1B);
        case Key::Tab:
            return (event.mods & host::ModShift) ? Word(kScanTab, 0) : Word(kScanTab, '\t');
        case Key::Backspace:
            return Word(kScanBackspace, '\b');
        case Key::None:
            return std::nullopt;
        default:
            break;
    }
    if (event.key >= Key::F1 && event.key <= Key::F12) {
        const int n = static_cast<int>(event.key) - static_cast<int>(Key::F1);
        return Word(FunctionScan(n, event.mods), 0);
    }
    for (const NamedKey& k : kExtendedKeys) {
        if (k.key == event.key) {
            return Word(k.scan, 0);
        }
    }
    return std::nullopt;
}

void Machine::Impl::PumpInput() {
    if (!presenter) {
        return;
    }
    InputEvent event;
    while (presenter->PollEvent(event)) {
        if (event.type == InputEvent::Type::Quit) {
            if (quitHandler) {
                quitHandler();
            }
            continue;
        }
        if (event.type != InputEvent::Type::KeyDown) {
            continue;
        }
        if (const auto word = KeyWord(event)) {
            PushKeyWord(*word);
        }
    }
}

void Machine::Impl::Idle() {
    if (!presenter) {
        return;
    }
    presenter->Show(RenderFunction(), generation);
    PumpInput();
}

void Machine::Impl::WaitForInput() {
    if (!presenter) {
        return;  // nobody to ask: the wait is over at once
    }
    // A program that drew or looked at a clock since its last look at the keyboard may be
    // animating between looks: it is answered within a frame. One that did neither is only
    // waiting, and sleeps until input arrives (or a while has passed, for safety's sake).
    const bool busy = generation != waitedGeneration || clockRead;
    waitedGeneration = generation;
    clockRead = false;
    const uint64_t wait = busy ? kBusyKeyWaitMicros : kIdleKeyWaitMicros;
    presenter->AwaitInput(RenderFunction(), generation, host::MonotonicMicros() + wait);
    PumpInput();
}

void Machine::Impl::AwaitTime(uint64_t micros) {
    if (!presenter) {
        host::SleepMicros(micros);
        return;
    }
    presenter->AwaitTime(RenderFunction(), generation, host::MonotonicMicros() + micros);
    PumpInput();
}

bool Machine::Impl::IsKeyboardPointer(uint32_t linear) const {
    const uint32_t offset = linear - kBiosDataStart;
    return linear >= kBiosDataStart && offset >= bda::kKeyboardHead &&
           offset < bda::kKeyboardBufferStart;
}

// --- Machine keyboard operations -------------------------------------------------------------

bool Machine::PushKey(uint8_t ascii, uint8_t scan) {
    return impl_->PushKeyWord(static_cast<uint16_t>(scan << 8 | ascii));
}

bool Machine::KeyPressed() {
    if (impl_->KeyBufferEmpty()) {
        impl_->WaitForInput();
    } else {
        impl_->Idle();
    }
    return !impl_->KeyBufferEmpty();
}

uint16_t Machine::ReadKey() {
    // A machine nobody can type into would wait for ever; it answers "no key" instead.
    while (impl_->KeyBufferEmpty() && impl_->presenter && !impl_->presenter->QuitRequested()) {
        impl_->WaitForInput();
    }
    return impl_->PopKeyWord().value_or(0);
}

}  // namespace pc
