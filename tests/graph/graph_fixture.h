// A fresh emulated machine and a fresh library for each test, ways into each driver, and a
// look at the screen as the monitor shows it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "platform/graph/images.h"
#include "platform/host/presenter.h"
#include "platform/pc/pc.h"

namespace graphtest {

inline pc::MachineConfig Config(host::Adapter adapter, uint32_t vramKb = 1024) {
    pc::MachineConfig config;
    config.adapter = adapter;
    config.vramKb = vramKb;
    config.fastTime = true;
    return config;
}

inline int16_t DetectAlways127() { return 127; }

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override { Use(Config(host::Adapter::Vesa)); }
    void TearDown() override {
        graph::ResetLibrary();
        pc::InstallMachine(nullptr);
    }

    void Use(const pc::MachineConfig& config) {
        graph::ResetLibrary();
        dos::ResetHeap(409600);
        pc::InstallMachine(std::make_unique<pc::Machine>(config));
    }

    pc::Machine& M() { return pc::TheMachine(); }

    // BGI256 as its setup unit brings it in, then the mode asked for.
    void EnterBgi256(int16_t mode = 0) {
        graph::InstallUserDriver("BGI256", DetectAlways127);
        ASSERT_GE(graph::RegisterBGIdriver(graph::Bgi256DriverImage()), 0);
        int16_t driver = graph::Detect, chosen = 0;
        graph::InitGraph(driver, chosen, "");
        ASSERT_EQ(graph::GraphResult(), graph::grOk);
        if (mode != 0) {
            graph::SetGraphMode(mode);
            ASSERT_EQ(graph::GraphResult(), graph::grOk);
        }
    }

    void EnterEgaVga() {
        ASSERT_GE(graph::RegisterBGIdriver(graph::EgaVgaDriverImage()), 0);
        int16_t driver = graph::Detect, chosen = 0;
        graph::InitGraph(driver, chosen, "");
        ASSERT_EQ(graph::GraphResult(), graph::grOk);
    }

    void SetDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
        M().Out(0x3C8, index);
        M().Out(0x3C9, r);
        M().Out(0x3C9, g);
        M().Out(0x3C9, b);
    }

    // Distinct colours for the indices a test draws in, black for the background.
    void PrepareColors() {
        SetDac(0, 0, 0, 0);
        SetDac(9, 0, 0, 63);
        SetDac(12, 63, 0, 0);
        SetDac(14, 63, 63, 0);
        SetDac(15, 63, 63, 63);
    }

    host::Frame Shot() {
        host::Frame frame;
        M().Render(frame);
        return frame;
    }

    static std::array<uint8_t, 3> RgbAt(const host::Frame& frame, int x, int y) {
        const uint8_t* p = frame.Row(y) + 3 * x;
        return {p[0], p[1], p[2]};
    }

    std::array<uint8_t, 3> RgbOf(uint8_t index) {
        const uint8_t* dac = M().Dac() + 3 * index;
        auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
        return {widen(dac[0]), widen(dac[1]), widen(dac[2])};
    }

    // Whether the screenshot shows colour `index` at (x, y).
    bool Shows(const host::Frame& frame, int x, int y, uint8_t index) {
        return RgbAt(frame, x, y) == RgbOf(index);
    }
};

}  // namespace graphtest
