// A fresh emulated PC and DOS heap for each video test, with helpers to read the BIOS call log
// and to answer VBE mode queries with blocks the test describes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/pc/pc.h"

namespace pcxkit::testing {

constexpr int32_t kTestHeap = 409600;

// The fields of a VBE mode block the toolkit reads, as a test wants the BIOS to report them.
struct FakeMode {
    uint16_t attributes = 0x0001;
    uint8_t winA = 0x07;
    uint8_t winB = 0x00;
    uint16_t winSize = 64;
    uint16_t winASegment = 0xA000;
    uint16_t winBSegment = 0xA000;
    uint16_t bytesPerScanLine = 640;
    uint16_t width = 640;
    uint16_t height = 480;
    uint8_t memoryModel = 4;
};

inline void PutWord(uint8_t* block, size_t offset, uint16_t value) {
    block[offset] = static_cast<uint8_t>(value & 0xFF);
    block[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void FillModeBlock(const FakeMode& mode, uint8_t* block, size_t size) {
    std::memset(block, 0, size);
    PutWord(block, 0x00, mode.attributes);
    block[0x02] = mode.winA;
    block[0x03] = mode.winB;
    PutWord(block, 0x04, 64);
    PutWord(block, 0x06, mode.winSize);
    PutWord(block, 0x08, mode.winASegment);
    PutWord(block, 0x0A, mode.winBSegment);
    PutWord(block, 0x10, mode.bytesPerScanLine);
    PutWord(block, 0x12, mode.width);
    PutWord(block, 0x14, mode.height);
    block[0x1B] = mode.memoryModel;
}

// Registers first..first+count-1 of a DAC copy.
inline std::vector<uint8_t> Entries(const std::vector<uint8_t>& dac, int first, int count) {
    return std::vector<uint8_t>(dac.begin() + first * 3, dac.begin() + (first + count) * 3);
}

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dos::ResetHeap(kTestHeap);
        Install(pc::MachineConfig{});
    }

    void TearDown() override { pc::InstallMachine(nullptr); }

    // Replaces the machine; the call log is on and empty.
    void Install(pc::MachineConfig config) {
        config.fastTime = true;
        pc::InstallMachine(std::make_unique<pc::Machine>(std::move(config)));
        Machine().SetCallLogging(true);
        Machine().CallLog().clear();
        Machine().SetBiosHook([this](uint8_t interrupt, pc::Regs& regs) {
            return interrupt == 0x10 && Answer(regs);
        });
    }

    pc::Machine& Machine() { return pc::TheMachine(); }

    void ClearLog() { Machine().CallLog().clear(); }

    // The logged calls with this AX on entry.
    std::vector<pc::BiosCall> CallsWithAx(uint16_t ax) {
        std::vector<pc::BiosCall> calls;
        for (const pc::BiosCall& call : Machine().CallLog()) {
            if (call.in.ax == ax) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // Sets the BIOS video mode (AH = 00h) without logging the call.
    void SetBiosMode(uint8_t mode) {
        pc::Regs regs;
        regs.ax = mode;
        Machine().Int10(regs);
        ClearLog();
    }

    // The DAC as the adapter holds it, 768 components.
    std::vector<uint8_t> Dac() {
        const uint8_t* dac = Machine().Dac();
        return std::vector<uint8_t>(dac, dac + 768);
    }

    // Loads every DAC register with a colour that differs from its neighbours and from black,
    // through the ports, so the fades and restores have something to show.
    void LoadPatternIntoDac() {
        Machine().Out(0x3C8, 0);
        for (int r = 0; r < 256; ++r) {
            Machine().Out(0x3C9, static_cast<uint8_t>((r * 7 + 1) % 64));
            Machine().Out(0x3C9, static_cast<uint8_t>((r * 3 + 20) % 64));
            Machine().Out(0x3C9, static_cast<uint8_t>(63 - r % 64));
        }
    }

    // Mode blocks the BIOS reports instead of its own; failing modes answer AX as given.
    std::map<uint16_t, FakeMode> fakeModes;
    std::map<uint16_t, uint16_t> failingModes;
    // When set, 1B00h returns this AL and nothing else.
    int stateCallAl = -1;

private:
    bool Answer(pc::Regs& regs) {
        if (regs.ax == 0x1B00 && stateCallAl >= 0) {
            regs.set_al(static_cast<uint8_t>(stateCallAl));
            return true;
        }
        if (regs.ax != 0x4F01) {
            return false;
        }
        if (auto failing = failingModes.find(regs.cx); failing != failingModes.end()) {
            regs.ax = failing->second;
            return true;
        }
        if (auto fake = fakeModes.find(regs.cx); fake != fakeModes.end() && regs.buffer) {
            FillModeBlock(fake->second, regs.buffer, regs.bufferSize);
            regs.ax = 0x004F;
            return true;
        }
        return false;
    }
};

}  // namespace pcxkit::testing
