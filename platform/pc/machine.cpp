// The Machine facade: the address space and port decoding that send each access to its unit,
// the interrupt 10h dispatcher with the test hook and call log, time and the process's machine.
#include <errno.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "common/little_endian.h"
#include "platform/pc/machine_impl.h"
#include "platform/pc/vga_ports.h"

namespace pc {

using namespace detail;

namespace {

constexpr uint8_t kUnusedPort = 0xFF;

constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint32_t kStandardVramBytes = 256 * 1024;  // vga and ega
constexpr uint32_t kMinVesaKb = 64;
constexpr uint32_t kMaxVesaKb = 16384;

uint32_t ReportedVram(const MachineConfig& config) {
    if (config.adapter != host::Adapter::Vesa) {
        return kStandardVramBytes;
    }
    return std::clamp(config.vramKb, kMinVesaKb, kMaxVesaKb) * 1024;
}

// The standard modes need the 256 KB of a VGA whatever a smaller VBE memory reports.
size_t BackingVram(uint32_t reported) { return std::max<size_t>(reported, kStandardVramBytes); }

bool InGraphicsWindow(uint32_t linear) {
    return linear >= kGraphicsWindowStart && linear < kGraphicsWindowEnd;
}

bool InRom(uint32_t linear) { return linear >= kBiosRomStart && linear < kBiosRomEnd; }

// The graphics window and the text screen: what the monitor shows comes from there.
bool Shown(uint32_t linear) { return linear >= kGraphicsWindowStart && linear < kTextScreenEnd; }

}  // namespace

Machine::Impl::Impl(Machine& machine, MachineConfig cfg)
    : self(machine),
      config(std::move(cfg)),
      vramBytes(ReportedVram(config)),
      memory(kAddressSpaceSize, 0),
      timer(config.fastTime),
      video(BackingVram(vramBytes), seq, gfx) {
    video.SetWindowAttributes(config.winAAttributes, config.winBAttributes);
    DescribeVbeModes();
    InstallVideoRom();
    SetBiosMode(0x03, true);
    InitBiosData();
}

uint8_t Machine::Impl::RawPeek(uint32_t linear) const {
    if (InGraphicsWindow(linear)) {
        return video.Read(static_cast<uint16_t>(linear - kGraphicsWindowStart));
    }
    return memory[linear];
}

void Machine::Impl::RawPoke(uint32_t linear, uint8_t value) {
    if (Shown(linear)) {
        Changed();
    }
    if (InGraphicsWindow(linear)) {
        video.Write(static_cast<uint16_t>(linear - kGraphicsWindowStart), value);
        return;
    }
    if (InRom(linear)) {
        return;
    }
    memory[linear] = value;
}

Machine::Impl::Block Machine::Impl::FarBlock(Regs& regs, uint16_t offset) {
    if (regs.buffer) {
        return Block{regs.buffer, regs.bufferSize};
    }
    // A program that passed only ES and an offset means its own conventional memory; the block
    // ends where that memory does, before video memory and the ROM.
    const uint32_t linear = Linear(regs.es, offset);
    if (linear >= kGraphicsWindowStart) {
        return Block{};
    }
    return Block{memory.data() + linear, kGraphicsWindowStart - linear};
}

// --- Machine ---------------------------------------------------------------------------------

Machine::Machine(MachineConfig config) : impl_(std::make_unique<Impl>(*this, std::move(config))) {}

Machine::~Machine() = default;

const MachineConfig& Machine::Config() const { return impl_->config; }

uint8_t Machine::Peek(uint16_t segment, uint16_t offset) {
    const uint32_t linear = Linear(segment, offset);
    // A program that looks at the keyboard pointers while they are equal is waiting for a key.
    if (impl_->IsKeyboardPointer(linear) && impl_->KeyBufferEmpty()) {
        impl_->WaitForInput();
    }
    return impl_->RawPeek(linear);
}

void Machine::Poke(uint16_t segment, uint16_t offset, uint8_t value) {
    impl_->RawPoke(Linear(segment, offset), value);
}

uint16_t Machine::PeekWord(uint16_t segment, uint16_t offset) {
    const uint8_t low = Peek(segment, offset);
    const uint8_t high = impl_->RawPeek(Linear(segment, static_cast<uint16_t>(offset + 1)));
    return pcxkit::LeWord(low, high);
}

void Machine::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    uint8_t bytes[2];
    pcxkit::WriteLe16(bytes, value);
    Poke(segment, offset, bytes[0]);
    Poke(segment, static_cast<uint16_t>(offset + 1), bytes[1]);
}

void Machine::ReadBlock(uint16_t segment, uint16_t offset, uint8_t* dst, size_t count) {
    while (count > 0) {
        // One piece runs to the end of the segment at most, and the video window is read span
        // by span; everything else byte by byte through the decoder.
        const size_t toSegmentEnd = kWindowSize - offset;
        const size_t n = std::min(count, toSegmentEnd);
        const uint32_t linear = Linear(segment, offset);
        if (InGraphicsWindow(linear) && linear + n <= kGraphicsWindowEnd) {
            impl_->video.ReadSpan(static_cast<uint16_t>(linear - kGraphicsWindowStart), dst, n);
        } else if (linear + n <= kGraphicsWindowStart) {
            std::memcpy(dst, impl_->memory.data() + linear, n);
        } else {
            for (size_t i = 0; i < n; ++i) {
                dst[i] = impl_->RawPeek(Linear(segment, static_cast<uint16_t>(offset + i)));
            }
        }
        dst += n;
        count -= n;
        offset = static_cast<uint16_t>(offset + n);
    }
}

void Machine::WriteBlock(uint16_t segment, uint16_t offset, const uint8_t* src, size_t count) {
    while (count > 0) {
        const size_t toSegmentEnd = kWindowSize - offset;
        const size_t n = std::min(count, toSegmentEnd);
        const uint32_t linear = Linear(segment, offset);
        if (linear < kTextScreenEnd && linear + n > kGraphicsWindowStart) {
            impl_->Changed();
        }
        if (InGraphicsWindow(linear) && linear + n <= kGraphicsWindowEnd) {
            impl_->video.WriteSpan(static_cast<uint16_t>(linear - kGraphicsWindowStart), src, n);
        } else if (linear + n <= kGraphicsWindowStart) {
            std::memcpy(impl_->memory.data() + linear, src, n);
        } else {
            for (size_t i = 0; i < n; ++i) {
                impl_->RawPoke(Linear(segment, static_cast<uint16_t>(offset + i)), src[i]);
            }
        }
        src += n;
        count -= n;
        offset = static_cast<uint16_t>(offset + n);
    }
}

uint8_t Machine::In(uint16_t port) {
    Impl& m = *impl_;
    // The EGA's registers are write-only: a read gives whatever the bus holds, never reliably
    // the value written, so here always its complement. Without an EGA-class adapter nothing
    // answers at those ports at all, which reads the same way.
    const bool writeOnly =
        m.config.adapter == host::Adapter::Ega || m.config.adapter == host::Adapter::None;
    switch (port) {
        case vga::kSeqIndexPort:
            return m.seq.Index();
        case vga::kSeqDataPort:
            return writeOnly ? static_cast<uint8_t>(~m.seq.ReadData()) : m.seq.ReadData();
        case vga::kGcIndexPort:
            return m.gfx.Index();
        case vga::kGcDataPort: {
            const uint8_t value = m.gfx.Reg(m.gfx.Index() & 0x0F);
            return writeOnly ? static_cast<uint8_t>(~value) : value;
        }
        case vga::kDacReadIndexPort:
            return m.dac.State();
        case vga::kDacWriteIndexPort:
            return m.dac.WriteIndex();
        case vga::kDacDataPort:
            return m.dac.ReadData();
        case vga::kInputStatusPort: {
            m.clockRead = true;
            uint8_t status = m.inputStatus.Read(m.timer);
            // Read again with nothing drawn in between, the register is being polled: in real
            // time the program sleeps until it changes instead of spinning.
            if (!m.timer.Fast() && status == m.lastStatus && m.generation == m.statusGeneration) {
                m.AwaitTime(m.inputStatus.MicrosToNextEdge(m.timer));
                status = m.inputStatus.Read(m.timer);
            }
            m.lastStatus = status;
            m.statusGeneration = m.generation;
            m.Idle();
            return status;
        }
        default:
            return kUnusedPort;
    }
}

void Machine::Out(uint16_t port, uint8_t value) {
    Impl& m = *impl_;
    switch (port) {
        case vga::kSeqIndexPort:
            m.seq.WriteIndex(value);
            break;
        case vga::kSeqDataPort:
            m.seq.WriteData(value);
            break;
        case vga::kGcIndexPort:
            m.gfx.WriteIndex(value);
            break;
        case vga::kGcDataPort:
            m.gfx.WriteData(value);
            break;
        case vga::kDacReadIndexPort:
            m.dac.SetReadIndex(value);
            break;
        case vga::kDacWriteIndexPort:
            m.dac.SetWriteIndex(value);
            break;
        case vga::kDacDataPort:
            m.dac.WriteData(value);
            m.Changed();
            break;
        default:
            break;  // nothing answers there
    }
}

void Machine::Int10(Regs& regs) {
    Impl& m = *impl_;
    BiosCall call;
    call.interrupt = kVideoInterrupt;
    call.in = regs;
    const bool answered = m.biosHook && m.biosHook(kVideoInterrupt, regs);
    if (!answered) {
        // Unknown functions return with the registers as they were, as a BIOS without them does.
        m.Int10Modes(regs) || m.Int10Palette(regs) || m.Int10State(regs) || m.Int10Ega(regs) ||
            m.Int10Vesa(regs);
    }
    m.Changed();
    if (m.logging) {
        call.out = regs;
        m.callLog.push_back(call);
    }
}

uint64_t Machine::Micros() {
    impl_->clockRead = true;
    return impl_->timer.Micros();
}

void Machine::Delay(uint32_t milliseconds) {
    Impl& m = *impl_;
    const uint64_t micros = static_cast<uint64_t>(milliseconds) * 1000;
    if (m.timer.Fast()) {
        m.timer.Advance(micros);
        m.Idle();
        return;
    }
    const uint64_t end = m.timer.Micros() + micros;
    m.Idle();
    for (;;) {
        const uint64_t now = m.timer.Micros();
        if (now >= end) {
            break;
        }
        m.AwaitTime(end - now);
    }
}

TimeOfDay Machine::GetTime() {
    impl_->clockRead = true;
    return impl_->timer.GetTime();
}

void Machine::SetTime(const TimeOfDay& time) { impl_->timer.SetTime(time); }

void Machine::AttachPresenter(std::unique_ptr<host::Presenter> presenter) {
    impl_->presenter = std::move(presenter);
}

host::Presenter* Machine::Presenter() { return impl_->presenter.get(); }

void Machine::Idle() { impl_->Idle(); }

void Machine::ProgramEnded() {
    if (impl_->presenter) {
        impl_->presenter->AwaitDismissal(impl_->RenderFunction());
        impl_->presenter->ProgramEnded(impl_->RenderFunction());
    }
}

void Machine::SetQuitHandler(std::function<void()> handler) {
    impl_->quitHandler = std::move(handler);
}

uint16_t Machine::VideoMode() const { return impl_->mode.number; }

const uint8_t* Machine::Dac() const { return impl_->dac.Data(); }

// Whoever holds the memory may write it: the screen counts as changed.
uint8_t* Machine::Plane(int k) {
    impl_->Changed();
    return impl_->video.Plane(k);
}

uint8_t* Machine::Vram() {
    impl_->Changed();
    return impl_->video.Data();
}

size_t Machine::VramSize() const { return impl_->video.Size(); }

uint8_t Machine::SequencerReg(uint8_t index) const { return impl_->seq.Reg(index); }

uint8_t Machine::GraphicsReg(uint8_t index) const { return impl_->gfx.Reg(index); }

uint16_t Machine::WindowBank(int window) const { return impl_->video.Bank(window); }

const std::vector<VbeModeDesc>& Machine::VbeModes() const { return impl_->vbeModes; }

void Machine::SetCallLogging(bool on) { impl_->logging = on; }

std::vector<BiosCall>& Machine::CallLog() { return impl_->callLog; }

void Machine::SetBiosHook(std::function<bool(uint8_t interrupt, Regs& regs)> hook) {
    impl_->biosHook = std::move(hook);
}

// --- Configuration and the process's machine -------------------------------------------------

MachineConfig MachineConfig::FromSettings(const host::Settings& settings, bool headless) {
    MachineConfig config;
    config.adapter = settings.adapter;
    config.vramKb = settings.vramKb;
    config.vesaModes = settings.vesaModes;
    config.fastTime = host::FastTime(settings, headless);
    return config;
}

namespace {
// The window is titled with the program's name as DOS would show it (VESACOPY).
std::string WindowTitle() {
    std::string name = program_invocation_short_name;
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name.empty() ? "pcxkit" : name;
}

std::unique_ptr<Machine>& ProcessMachine() {
    static std::unique_ptr<Machine> machine;
    return machine;
}
}  // namespace

Machine& TheMachine() {
    std::unique_ptr<Machine>& machine = ProcessMachine();
    if (!machine) {
        const host::Settings& settings = host::GetSettings();
        std::unique_ptr<host::Presenter> presenter = host::CreatePresenter(settings, WindowTitle());
        const bool headless = !presenter || presenter->Headless();
        machine = std::make_unique<Machine>(MachineConfig::FromSettings(settings, headless));
        machine->AttachPresenter(std::move(presenter));
    }
    return *machine;
}

void InstallMachine(std::unique_ptr<Machine> machine) { ProcessMachine() = std::move(machine); }

}  // namespace pc
