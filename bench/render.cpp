// Rendering the emulated screen to RGB: the window, every headless screenshot and the tests go
// through it, and a window may ask for it at each retrace poll, so a 1024 x 768 256-colour frame
// has to stay well under 2 ms.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/pc/pc.h"

namespace {

void FillScreen(pc::Machine& m, size_t bytes) {
    uint8_t* vram = m.Vram();
    for (size_t i = 0; i < bytes && i < m.VramSize(); ++i) {
        vram[i] = static_cast<uint8_t>((i * 7) ^ (i >> 10));
    }
}

void BM_RenderVbe1024x768x256(benchmark::State& state) {
    pc::Machine m(pc::MachineConfig{});
    pc::Regs regs;
    regs.ax = 0x4F02;
    regs.bx = 0x105;
    m.Int10(regs);
    if (regs.ax != 0x004F) {
        state.SkipWithError("mode 105h could not be set");
        return;
    }
    FillScreen(m, 1024 * 768);
    host::Frame frame;
    for (auto _ : state) {
        m.Render(frame);
        benchmark::DoNotOptimize(frame.rgb.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_RenderVbe1024x768x256)->Unit(benchmark::kMillisecond);

void BM_RenderMode12h(benchmark::State& state) {
    pc::Machine m(pc::MachineConfig{});
    pc::Regs regs;
    regs.ax = 0x0012;
    m.Int10(regs);
    for (int k = 0; k < 4; ++k) {
        uint8_t* plane = m.Plane(k);
        for (size_t i = 0; i < 80 * 480; ++i) {
            plane[i] = static_cast<uint8_t>(i * (k + 3));
        }
    }
    host::Frame frame;
    for (auto _ : state) {
        m.Render(frame);
        benchmark::DoNotOptimize(frame.rgb.data());
    }
}
BENCHMARK(BM_RenderMode12h)->Unit(benchmark::kMillisecond);

void BM_RenderTextMode(benchmark::State& state) {
    pc::Machine m(pc::MachineConfig{});
    for (int i = 0; i < 80 * 25; ++i) {
        m.Poke(0xB800, static_cast<uint16_t>(i * 2), static_cast<uint8_t>('A' + i % 26));
        m.Poke(0xB800, static_cast<uint16_t>(i * 2 + 1), static_cast<uint8_t>(i % 128));
    }
    host::Frame frame;
    for (auto _ : state) {
        m.Render(frame);
        benchmark::DoNotOptimize(frame.rgb.data());
    }
}
BENCHMARK(BM_RenderTextMode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
