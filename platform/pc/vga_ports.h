// The VGA adapter as a program reaches it: its graphics memory window, and through I/O ports the
// port numbers, the register indexes behind each index/data pair and the bits that mean something.
// The emulated adapter decodes them and every layer above programs them, so they are written down
// once, here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::vga {

// Where graphics memory appears to the processor: one 64 KB window at A000h:0000h (the planes
// of the 16-colour modes, mode 13h, the banks of the VESA modes).
constexpr uint16_t kGraphicsSegment = 0xA000;

// Index/data pairs: the register index goes to the first port, its value to the one after it.
constexpr uint16_t kSeqIndexPort = 0x3C4;
constexpr uint16_t kSeqDataPort = 0x3C5;
constexpr uint16_t kGcIndexPort = 0x3CE;
constexpr uint16_t kGcDataPort = 0x3CF;

// The DAC: a write to 3C7h sets the index the next reads of 3C9h start at (a read of it gives
// the DAC state), a write to 3C8h the index the next writes start at; 3C9h then takes or gives
// red, green and blue in turn.
constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;

// Input status register 1 (colour addressing).
constexpr uint16_t kInputStatusPort = 0x3DA;

// The CRT controller's index port in colour addressing; the BIOS data area records it.
constexpr uint16_t kCrtcColourPort = 0x3D4;

// Sequencer registers.
constexpr uint8_t kSeqMapMask = 0x02;  // which planes a CPU write reaches

// Graphics controller registers.
constexpr uint8_t kGcEnableSetReset = 0x01;
constexpr uint8_t kGcDataRotate = 0x03;
constexpr uint8_t kGcReadMapSelect = 0x04;  // which plane a CPU read returns
constexpr uint8_t kGcMode = 0x05;
constexpr uint8_t kGcBitMask = 0x08;  // which bits of a byte a CPU write changes

// Register values with a meaning of their own.
constexpr uint8_t kAllPlanes = 0x0F;       // map mask: every plane
constexpr uint8_t kBitMaskAllPass = 0xFF;  // bit mask: every bit, its value after a mode set

// Input status register 1 bits.
constexpr uint8_t kDisplayDisabled = 0x01;  // set during any blanking, retrace included
constexpr uint8_t kVerticalRetrace = 0x08;

// The DAC: 256 registers of three 6-bit components.
constexpr int kDacRegisters = 256;
constexpr size_t kDacBytes = kDacRegisters * 3;  // red, green, blue of every register
constexpr int kDacComponentMax = 63;

}  // namespace pc::vga
