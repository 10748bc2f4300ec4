// FadeIn and FadeOut: the DAC is read once through the BIOS, then stepped straight through the
// DAC ports, one step per vertical retrace, so a fade of 64 steps takes 64 retraces.
#include <algorithm>

#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "platform/pc/vga_ports.h"
#include "toolkit/video/vga_screen.h"

namespace pcxkit {

namespace {

// A 6-bit DAC component lies in 0..63, so 64 steps take any of them all the way.
constexpr int kFadeSteps = pc::vga::kDacComponentMax + 1;

// Each routine keeps its own work copy between calls.
TPalette fadeOutWork = {};
TPalette fadeInWork = {};

// The run of registers a fade touches, kept inside the DAC so that the work copy is never left.
struct Run {
    int first = 0;
    int count = 0;
};

Run ClampRun(int16_t first, int16_t count) {
    const int begin = std::clamp<int>(first, 0, kDacRegisters);
    const int end = std::clamp<int>(static_cast<int>(first) + count, begin, kDacRegisters);
    return {begin, end - begin};
}

void ReadWholeDac(TPalette& work) {
    pc::Regs regs;
    regs.ax = pc::int10::kGetDacBlockAx;
    regs.bx = 0;
    regs.cx = kDacRegisters;
    regs.buffer = work;
    regs.bufferSize = sizeof work;
    pc::TheMachine().Int10(regs);
}

// Lets a retrace in progress end, then waits for the next one to begin.
void WaitForRetraceStart() {
    pc::Machine& machine = pc::TheMachine();
    while ((machine.In(pc::vga::kInputStatusPort) & pc::vga::kVerticalRetrace) != 0) {
    }
    while ((machine.In(pc::vga::kInputStatusPort) & pc::vga::kVerticalRetrace) == 0) {
    }
}

// Every register gets its own index write, so nothing depends on the DAC's auto-increment.
void WriteRun(const TPalette& work, const Run& run) {
    pc::Machine& machine = pc::TheMachine();
    for (int r = run.first; r < run.first + run.count; ++r) {
        machine.Out(pc::vga::kDacWriteIndexPort, static_cast<uint8_t>(r));
        for (size_t c = 0; c < kPaletteEntryBytes; ++c) {
            machine.Out(pc::vga::kDacDataPort, work[r * kPaletteEntryBytes + c]);
        }
    }
}

size_t RunBegin(const Run& run) { return run.first * kPaletteEntryBytes; }
size_t RunEnd(const Run& run) { return (run.first + run.count) * kPaletteEntryBytes; }

}  // namespace

void FadeOut(int16_t First, int16_t Count) {
    const Run run = ClampRun(First, Count);
    ReadWholeDac(fadeOutWork);
    for (int n = kFadeSteps; n >= 1; --n) {
        for (size_t i = RunBegin(run); i < RunEnd(run); ++i) {
            if (fadeOutWork[i] == n) {
                --fadeOutWork[i];
            }
        }
        WaitForRetraceStart();
        WriteRun(fadeOutWork, run);
    }
}

void FadeIn(int16_t First, int16_t Count, const uint8_t* Target) {
    const Run run = ClampRun(First, Count);
    ReadWholeDac(fadeInWork);
    std::fill(fadeInWork + RunBegin(run), fadeInWork + RunEnd(run), uint8_t{0});
    for (int n = kFadeSteps; n >= 1; --n) {
        for (size_t i = RunBegin(run); i < RunEnd(run); ++i) {
            if (Target[i] >= n) {
                ++fadeInWork[i];
            }
        }
        WaitForRetraceStart();
        WriteRun(fadeInWork, run);
    }
}

}  // namespace pcxkit
