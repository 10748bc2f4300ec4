// Small helpers for driving an emulated PC the way a DOS program does: BIOS calls with a
// buffer, register writes through the index/data port pairs, word reads from blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pc/pc.h"

namespace pc::testing {

// Turns test steps into the BIOS calls and port writes of a DOS program. Call and CallWithBuffer
// load the registers, run Int10 and return them as the call left them; the mode and bank helpers
// build on Call.
constexpr uint16_t kVideoSegment = 0xA000;
constexpr uint16_t kTextSegment = 0xB800;
constexpr uint16_t kBiosData = 0x0040;

inline std::unique_ptr<Machine> MakeMachine(host::Adapter adapter = host::Adapter::Vesa) {
    MachineConfig config;
    config.adapter = adapter;
    return std::make_unique<Machine>(config);
}

inline Regs Call(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    m.Int10(r);
    return r;
}

// The returned registers still point into the caller's vector, so that pointer lasts only while
// the vector keeps its storage.
inline Regs CallWithBuffer(Machine& m, uint16_t ax, std::vector<uint8_t>& buffer, uint16_t bx = 0,
                           uint16_t cx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.buffer = buffer.data();
    r.bufferSize = buffer.size();
    m.Int10(r);
    return r;
}

inline void SetMode(Machine& m, uint8_t mode) { Call(m, mode); }

inline void SetVbeMode(Machine& m, uint16_t mode) {
    const Regs r = Call(m, 0x4F02, mode);
    // A failure here leaves this helper, not the calling test, which carries on.
    ASSERT_EQ(r.ax, 0x004F) << "mode " << std::hex << mode;
}

inline void SeqReg(Machine& m, uint8_t index, uint8_t value) {
    m.Out(0x3C4, index);
    m.Out(0x3C5, value);
}

inline void GfxReg(Machine& m, uint8_t index, uint8_t value) {
    m.Out(0x3CE, index);
    m.Out(0x3CF, value);
}

// The window number fills BX, leaving BH zero, which means set rather than get.
inline void SetBank(Machine& m, uint8_t window, uint16_t bank) { Call(m, 0x4F05, window, 0, bank); }

inline uint16_t Word(const std::vector<uint8_t>& block, size_t at) {
    return static_cast<uint16_t>(block[at] | (block[at + 1] << 8));
}

}  // namespace pc::testing
