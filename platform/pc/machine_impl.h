// The inside of the emulated PC, shared by its units. Nothing outside platform/pc includes this:
// callers see only the Machine facade of pc.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "platform/pc/vga_ports.h"

namespace pc::detail {

// --- The real-mode address space -------------------------------------------------------------

constexpr uint32_t kAddressSpaceSize = 0x100000;  // 1 MB; addresses wrap as with A20 off
constexpr uint32_t kGraphicsWindowStart = static_cast<uint32_t>(vga::kGraphicsSegment) << 4;
constexpr uint32_t kGraphicsWindowEnd = 0xB0000;
constexpr uint32_t kTextScreenStart = 0xB8000;
constexpr uint32_t kTextScreenEnd = 0xC0000;
constexpr uint32_t kBiosRomStart = 0xC0000;  // the video BIOS: read-only to programs
constexpr uint32_t kBiosRomEnd = 0xC8000;
constexpr uint16_t kBiosRomSegment = 0xC000;
constexpr uint32_t kBiosDataStart = 0x400;
constexpr uint32_t kWindowSize = 0x10000;  // one 64 KB window at A000h
constexpr uint8_t kOpenBus = 0xFF;         // what a read of absent memory returns

inline uint32_t Linear(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & (kAddressSpaceSize - 1);
}

// --- Video modes -----------------------------------------------------------------------------

enum class Layout { Text, Planar, Packed };

// The mode the adapter is in, as the BIOS set it (AH = 00h or VBE 4F02h).
struct VideoModeState {
    uint16_t number = 0x03;  // BIOS mode, or the VBE mode number
    bool vbe = false;
    uint8_t biosModeByte = 0x03;  // what 0040:0049h and the state block report
    Layout layout = Layout::Text;
    uint16_t width = 640, height = 400;  // pixels as the monitor shows them
    uint16_t bytesPerLine = 160;         // from one row of memory (or text cells) to the next
    uint16_t columns = 80, rows = 25;    // character cells
    uint8_t charHeight = 16;
    uint8_t scanLineCode = 2;  // 0 = 200, 1 = 350, 2 = 400, 3 = 480 lines
    uint16_t colours = 16;
};

// The standard VGA 256-colour palette (its first 16 entries are the 16 EGA colours).
const std::array<uint8_t, vga::kDacBytes>& StandardPalette();

// --- Hardware units --------------------------------------------------------------------------

class VgaSequencer {
public:
    void Reset();
    void WriteIndex(uint8_t index) { index_ = index; }
    uint8_t Index() const { return index_; }
    void WriteData(uint8_t value);
    uint8_t ReadData() const;
    uint8_t Reg(uint8_t index) const;
    uint8_t MapMask() const;

private:
    static constexpr size_t kRegisterCount = 8;
    uint8_t index_ = 0;
    std::array<uint8_t, kRegisterCount> regs_{};
};

class VgaGraphicsController {
public:
    void Reset();
    void WriteIndex(uint8_t index) { index_ = index; }
    uint8_t Index() const { return index_; }
    void WriteData(uint8_t value);
    uint8_t Reg(uint8_t index) const;
    uint8_t ReadMapSelect() const;
    uint8_t BitMask() const;

private:
    static constexpr size_t kRegisterCount = 16;
    uint8_t index_ = 0;
    std::array<uint8_t, kRegisterCount> regs_{};
};

class VgaDac {
public:
    void Load(const std::array<uint8_t, vga::kDacBytes>& palette);
    void SetWriteIndex(uint8_t index);
    void SetReadIndex(uint8_t index);
    void WriteData(uint8_t value);
    uint8_t ReadData();
    uint8_t WriteIndex() const { return writeIndex_; }
    uint8_t State() const;  // port 3C7h: 00h after a write index, 03h after a read index
    void Set(uint8_t reg, uint8_t red, uint8_t green, uint8_t blue);
    const uint8_t* Entry(uint8_t reg) const { return rgb_.data() + reg * 3; }
    const uint8_t* Data() const { return rgb_.data(); }

private:
    std::array<uint8_t, vga::kDacBytes> rgb_{};
    uint8_t writeIndex_ = 0, readIndex_ = 0;
    uint8_t writeComponent_ = 0, readComponent_ = 0;
    std::array<uint8_t, 3> latch_{};
    bool reading_ = false;
};

class Timer {
public:
    explicit Timer(bool fast);
    bool Fast() const { return fast_; }
    uint64_t Micros() const;
    // Virtual time only moves forward when the machine says so; real time ignores this.
    void Advance(uint64_t micros);
    TimeOfDay GetTime() const;
    void SetTime(const TimeOfDay& time);

private:
    bool fast_;
    uint64_t virtualMicros_ = 0;
    uint64_t realStart_ = 0;
    std::optional<TimeOfDay> fixedTime_;
    uint64_t fixedAt_ = 0;
};

class VgaInputStatus {
public:
    // Input status register 1 at this moment; in virtual time each poll also moves the clock
    // on to the next edge of the retrace, so polling loops end after a few reads.
    uint8_t Read(Timer& timer);
    // How long until the register next changes: the start or the end of a retrace.
    uint64_t MicrosToNextEdge(const Timer& timer) const;
};

// Video memory behind the A000h window: four planes or one packed frame buffer, banked through
// windows A and B in VBE modes.
class VideoMemory {
public:
    VideoMemory(size_t size, const VgaSequencer& seq, const VgaGraphicsController& gfx);

    void SetMode(Layout layout, bool banked);
    void SetWindowAttributes(uint8_t winA, uint8_t winB);
    void Clear();
    uint8_t Read(uint16_t offset) const;
    void Write(uint16_t offset, uint8_t value);
    // Copies within one window position: offset + count <= 64 KB.
    void ReadSpan(uint16_t offset, uint8_t* dst, size_t count) const;
    void WriteSpan(uint16_t offset, const uint8_t* src, size_t count);

    void SetBank(int window, uint16_t bank) { bank_[window & 1] = bank; }
    uint16_t Bank(int window) const { return bank_[window & 1]; }

    uint8_t* Data() { return vram_.data(); }
    const uint8_t* Data() const { return vram_.data(); }
    size_t Size() const { return vram_.size(); }
    size_t PlaneSize() const { return vram_.size() / 4; }
    uint8_t* Plane(int k) { return vram_.data() + static_cast<size_t>(k & 3) * PlaneSize(); }
    const uint8_t* Plane(int k) const {
        return vram_.data() + static_cast<size_t>(k & 3) * PlaneSize();
    }

private:
    static constexpr uint8_t kWindowExists = 0x01;
    static constexpr uint8_t kWindowReadable = 0x02;
    static constexpr uint8_t kWindowWriteable = 0x04;

    // The address within a plane or the frame buffer that a window offset reaches, or nothing
    // when no window can serve the access or it falls beyond video memory.
    std::optional<size_t> Address(uint16_t offset, uint8_t need, size_t limit) const;
    void WritePlanar(size_t address, uint8_t value);

    std::vector<uint8_t> vram_;
    const VgaSequencer& seq_;
    const VgaGraphicsController& gfx_;
    Layout layout_ = Layout::Text;
    bool banked_ = false;
    uint8_t winAttributes_[2] = {0x07, 0x00};
    uint16_t bank_[2] = {0, 0};
};

// --- Keyboard buffer (its place in the BIOS data area is in bios.h) -------------------------

// The BIOS key word (scan << 8 | character) for one key press, or nothing for keys a PC
// keyboard cannot type.
std::optional<uint16_t> KeyWord(const host::InputEvent& event);

// --- The machine -----------------------------------------------------------------------------

struct Cursor {
    uint8_t column = 0, row = 0;
};

}  // namespace pc::detail

namespace pc {

struct Machine::Impl {
    Impl(Machine& machine, MachineConfig cfg);

    Machine& self;
    MachineConfig config;
    uint32_t vramBytes;           // what the adapter reports; the planes may be backed by more
    std::vector<uint8_t> memory;  // the 1 MB address space outside the A000h window

    detail::VgaSequencer seq;
    detail::VgaGraphicsController gfx;
    detail::VgaDac dac;
    detail::VgaInputStatus inputStatus;
    detail::Timer timer;
    detail::VideoMemory video;
    detail::VideoModeState mode;
    std::vector<VbeModeDesc> vbeModes;

    std::unique_ptr<host::Presenter> presenter;
    // Moves whenever what the monitor shows may have changed (video memory, the text screen,
    // the DAC, any video BIOS call), so a window draws only what is new.
    uint64_t generation = 1;
    // What the last wait for a key saw: a program that changed nothing and read no clock since
    // is only waiting, and the next wait may sleep until input arrives.
    uint64_t waitedGeneration = 0;
    bool clockRead = false;
    // The last reading of the input status register, to tell a polling loop from a glance.
    int lastStatus = -1;
    uint64_t statusGeneration = 0;
    std::function<void()> quitHandler;
    std::function<bool(uint8_t, Regs&)> biosHook;
    bool logging = false;
    std::vector<BiosCall> callLog;

    // bios_data
    void InitBiosData();
    uint8_t BdaByte(uint16_t offset) const;
    uint16_t BdaWord(uint16_t offset) const;
    void SetBdaByte(uint16_t offset, uint8_t value);
    void SetBdaWord(uint16_t offset, uint16_t value);
    void WriteModeToBiosData();
    detail::Cursor GetCursor(uint8_t page = 0) const;
    void SetCursor(detail::Cursor cursor, uint8_t page = 0);
    bool KeyBufferEmpty() const;
    bool PushKeyWord(uint16_t word);
    std::optional<uint16_t> PopKeyWord();
    void InstallVideoRom();

    // keyboard: waits and the input that arrives at them
    void Idle();
    void WaitForInput();
    void AwaitTime(uint64_t micros);  // sleeps, gathering input, for about this long
    void Changed() { ++generation; }
    void PumpInput();
    bool IsKeyboardPointer(uint32_t linear) const;

    // text_screen
    void TextPut(uint8_t ch, std::optional<uint8_t> attribute);
    void ClearTextScreen();
    void ScrollTextUp();

    // int10 service groups: each returns whether it answered the call
    bool Int10Modes(Regs& regs);
    bool Int10Palette(Regs& regs);
    bool Int10State(Regs& regs);
    bool Int10Ega(Regs& regs);
    bool Int10Vesa(Regs& regs);
    void SetBiosMode(uint8_t number, bool clear);
    void SetVbeMode(const VbeModeDesc& desc, bool clear);
    void ResetAdapterForMode(bool clear);
    const VbeModeDesc* FindVbeMode(uint16_t number) const;
    void DescribeVbeModes();

    // A far-pointer argument: the caller's buffer, or the block at ES:offset in the address
    // space when none was given, cut to what exists.
    struct Block {
        uint8_t* data = nullptr;
        size_t size = 0;
    };
    Block FarBlock(Regs& regs, uint16_t offset);

    // render
    void RenderFrame(host::Frame& frame) const;
    host::RenderFn RenderFunction();

    // raw access without the keyboard waits
    uint8_t RawPeek(uint32_t linear) const;
    void RawPoke(uint32_t linear, uint8_t value);
};

}  // namespace pc
