// The emulated PC: what a real-mode DOS program reaches by segment and offset, by I/O port and by
// interrupt 10h. One Machine per process (TheMachine), built from the settings; tests install
// their own with the adapter, mode list, window attributes or failing calls they need.
//
// Units: vga_seq, vga_gfx, vga_dac, vga_status (ports), vga_memory (planes, packed and banked
// memory behind A000h), int10_modes, int10_pal, int10_state, int10_ega, int10_vesa (BIOS
// services), bios_data (BDA and keyboard buffer), timer, text_screen, render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/host/settings.h"

namespace pc {

// The CPU registers of a BIOS call. A far pointer argument (ES:DI, ES:DX) is a block of the
// program's own memory, passed as `buffer` with its size; ES, DI and DX still carry whatever the
// caller put there, so logs show them.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
    uint8_t* buffer = nullptr;
    size_t bufferSize = 0;

    uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx & 0xFF); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx & 0xFF); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx & 0xFF); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
    void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
    void set_cl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
    void set_ch(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
    void set_dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
    void set_dh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
};

// One logged BIOS call: the registers as the caller passed them and as the BIOS returned them.
struct BiosCall {
    uint8_t interrupt = 0x10;
    Regs in;
    Regs out;
};

struct MachineConfig {
    host::Adapter adapter = host::Adapter::Vesa;
    uint32_t vramKb = 1024;  // the vesa adapter's video memory; vga and ega have 256 KB
    std::vector<uint16_t> vesaModes = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107};
    // VBE window attributes (bit 0 exists, bit 1 readable, bit 2 writeable). The default is one
    // read-write window A; tests use a read window and a write window (A = 03h, B = 05h).
    uint8_t winAAttributes = 0x07;
    uint8_t winBAttributes = 0x00;
    bool fastTime = true;  // virtual time: retrace waits and Delay finish at once

    static MachineConfig FromSettings(const host::Settings& settings, bool headless);
};

struct TimeOfDay {
    uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

// A VBE mode as the emulated BIOS describes it.
struct VbeModeDesc {
    uint16_t number = 0;
    uint16_t width = 0, height = 0;
    uint8_t bitsPerPixel = 0;  // 4 (planar) or 8 (packed)
    uint8_t memoryModel = 0;   // 3 planar, 4 packed
    uint16_t bytesPerScanLine = 0;
    bool supported = false;  // fits the video memory
};

class Machine {
public:
    explicit Machine(MachineConfig config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& Config() const;

    // --- The real-mode address space. Segment A000h goes through the adapter (planes, banks);
    // B800h is the text screen; 0040h the BIOS data area; reading the keyboard buffer pointers
    // while the buffer is empty counts as the program waiting for a key (WaitForInput).
    uint8_t Peek(uint16_t segment, uint16_t offset);
    void Poke(uint16_t segment, uint16_t offset, uint8_t value);
    uint16_t PeekWord(uint16_t segment, uint16_t offset);
    void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
    // Block moves as REP MOVSB does them: the offset wraps within the 64 KB segment.
    void ReadBlock(uint16_t segment, uint16_t offset, uint8_t* dst, size_t count);
    void WriteBlock(uint16_t segment, uint16_t offset, const uint8_t* src, size_t count);

    // --- I/O ports: 3C4h/3C5h sequencer, 3CEh/3CFh graphics controller, 3C7h/3C8h/3C9h DAC,
    // 3DAh input status 1 (bit 3 during vertical retrace; polling it is an idle point).
    uint8_t In(uint16_t port);
    void Out(uint16_t port, uint8_t value);

    // --- Video BIOS, interrupt 10h, as the configured adapter answers it.
    void Int10(Regs& regs);

    // --- Keyboard: the BIOS buffer at 0040:001Eh..003Dh with head and tail at 001Ah/001Ch.
    bool PushKey(uint8_t ascii, uint8_t scan);  // false when the buffer is full
    bool KeyPressed();                          // an idle point; a wait when the buffer is empty
    uint16_t ReadKey();                         // waits; scan code in the high byte

    // --- Time: machine time in microseconds (real, or virtual when fastTime), Delay, and the
    // time of day (real local time, or the time a test fixed, advancing from there).
    uint64_t Micros();
    void Delay(uint32_t milliseconds);
    TimeOfDay GetTime();
    void SetTime(const TimeOfDay& time);

    // --- Console output of the DOS run time, at the cursor of the text screen, scrolling as DOS
    // does ("\r", "\n" handled). In a graphics mode it goes through the BIOS teletype.
    void ConsoleWrite(std::string_view text);

    // --- Presentation.
    void Render(host::Frame& frame);  // the screen as the monitor shows it
    void AttachPresenter(std::unique_ptr<host::Presenter> presenter);
    host::Presenter* Presenter();
    void Idle();          // refresh the presenter and move real input into the buffer
    void ProgramEnded();  // exit.png
    // Runs when the person closes the window; the DOS run time ends the program from it.
    void SetQuitHandler(std::function<void()> handler);

    // --- State, for the screen render, tests and benchmarks.
    uint16_t VideoMode() const;  // BIOS mode number, or the VBE mode number in a VBE mode
    const uint8_t* Dac() const;  // 256 × 3 components of 6 bits
    uint8_t* Plane(int k);       // planar modes: plane k (0..3)
    uint8_t* Vram();             // packed modes: the frame buffer
    size_t VramSize() const;
    uint8_t SequencerReg(uint8_t index) const;
    uint8_t GraphicsReg(uint8_t index) const;
    uint16_t WindowBank(int window) const;  // 0 = A, 1 = B
    const std::vector<VbeModeDesc>& VbeModes() const;

    // Every BIOS call is logged while logging is on (tests: "SumToGray(200, 100) calls the BIOS
    // with BX = 200 and CX = 56").
    void SetCallLogging(bool on);
    std::vector<BiosCall>& CallLog();
    // A test's hook sees each BIOS call first; returning true means it answered the call itself
    // (a failing 1B00h, an undescribable VBE mode).
    void SetBiosHook(std::function<bool(uint8_t interrupt, Regs& regs)> hook);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process's machine: built on first use from host::GetSettings(), with the presenter the
// settings ask for. InstallMachine replaces it (tests); nullptr drops it.
Machine& TheMachine();
void InstallMachine(std::unique_ptr<Machine> machine);

}  // namespace pc
