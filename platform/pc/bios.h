// The PC BIOS as a program meets it: the BIOS data area at 0040h:0000h and the video services of
// interrupt 10h (the VBE functions are in vbe.h). The emulated BIOS keeps these and the layers
// above read and call them, from the same names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// --- BIOS data area --------------------------------------------------------------------------

namespace bda {
constexpr uint16_t kSegment = 0x0040;
constexpr uint16_t kKeyboardHead = 0x1A;  // next word to read from the keyboard buffer
constexpr uint16_t kKeyboardTail = 0x1C;  // next word to write: head = tail is an empty buffer
constexpr uint16_t kKeyboardBufferStart = 0x1E;
constexpr uint16_t kKeyboardBufferEnd = 0x3E;  // one past the last word
constexpr uint16_t kVideoMode = 0x49;
constexpr uint16_t kColumns = 0x4A;
constexpr uint16_t kRegenLength = 0x4C;
constexpr uint16_t kCursorPositions = 0x50;  // eight pages of (column, row)
constexpr uint16_t kCursorShape = 0x60;
constexpr uint16_t kActivePage = 0x62;
constexpr uint16_t kCrtcPort = 0x63;
constexpr uint16_t kTimerTicks = 0x6C;
constexpr uint16_t kKeyboardBufferStartPtr = 0x80;
constexpr uint16_t kKeyboardBufferEndPtr = 0x82;
constexpr uint16_t kRowsMinusOne = 0x84;
constexpr uint16_t kCharHeight = 0x85;
constexpr uint16_t kEgaInfo = 0x87;  // memory code in bits 5-6, monochrome monitor in bit 1
constexpr uint16_t kEgaSwitches = 0x88;
constexpr uint16_t kVgaFlags = 0x89;

constexpr uint8_t kEgaMemoryShift = 5;
constexpr uint8_t kEgaMemoryMask = 0x03;
constexpr uint8_t kEgaMonochromeBit = 0x02;
}  // namespace bda

// --- Interrupt 10h video services ------------------------------------------------------------

namespace int10 {
// AH of each service.
constexpr uint8_t kSetMode = 0x00;  // AL = mode; bit 7 keeps video memory
constexpr uint8_t kSetCursorShape = 0x01;
constexpr uint8_t kSetCursor = 0x02;
constexpr uint8_t kGetCursor = 0x03;
constexpr uint8_t kSelectPage = 0x05;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint8_t kGetMode = 0x0F;
constexpr uint8_t kPaletteServices = 0x10;  // AL picks the DAC service below
constexpr uint8_t kAlternateSelect = 0x12;  // BL picks the service below
constexpr uint8_t kDisplayCombination = 0x1A;
constexpr uint8_t kFunctionalityState = 0x1B;

// AL of the palette services.
constexpr uint8_t kSetDacRegister = 0x10;
constexpr uint8_t kSetDacBlock = 0x12;
constexpr uint8_t kGetDacRegister = 0x15;
constexpr uint8_t kGetDacBlock = 0x17;
constexpr uint8_t kSumToGray = 0x1B;

// BL of the alternate select services.
constexpr uint8_t kEgaInformation = 0x10;

// The mode byte of a mode set and a mode query: bit 7 is a flag, not part of the mode.
constexpr uint8_t kKeepMemory = 0x80;
constexpr uint8_t kModeMask = 0x7F;

// The functionality/state call (AX = 1B00h) answers AL = 1Bh and fills a 64-byte block.
constexpr uint8_t kStateAnswered = 0x1B;
constexpr size_t kStateBlockSize = 64;
// Fields of the state block.
constexpr size_t kStateStaticTablePtr = 0x00;  // far pointer: offset word, then segment word
constexpr size_t kStateMode = 0x04;            // byte: current video mode
constexpr size_t kStateColumns = 0x05;         // word: character columns
constexpr size_t kStateRegenLength = 0x07;
constexpr size_t kStateCursorPositions = 0x0B;  // eight pages of (column, row)
constexpr size_t kStateCursorShape = 0x1B;
constexpr size_t kStateActivePage = 0x1D;
constexpr size_t kStateCrtcPort = 0x1E;
constexpr size_t kStateRows = 0x22;
constexpr size_t kStateCharHeight = 0x23;
constexpr size_t kStateActiveDcc = 0x25;
constexpr size_t kStateColours = 0x27;
constexpr size_t kStatePages = 0x29;
constexpr size_t kStateScanLines = 0x2A;  // byte: 0 = 200, 1 = 350, 2 = 400, 3 = 480 lines
constexpr size_t kStateMiscFlags = 0x2D;
constexpr size_t kStateMemory = 0x31;

// The AX of service `ah` with AL = `al`.
constexpr uint16_t Function(uint8_t ah, uint8_t al = 0) {
    return static_cast<uint16_t>((ah << 8) | al);
}

// The AX of the calls made with AL fixed.
constexpr uint16_t kSetDacRegisterAx = Function(kPaletteServices, kSetDacRegister);
constexpr uint16_t kSetDacBlockAx = Function(kPaletteServices, kSetDacBlock);
constexpr uint16_t kGetDacRegisterAx = Function(kPaletteServices, kGetDacRegister);
constexpr uint16_t kGetDacBlockAx = Function(kPaletteServices, kGetDacBlock);
constexpr uint16_t kSumToGrayAx = Function(kPaletteServices, kSumToGray);
constexpr uint16_t kFunctionalityStateAx = Function(kFunctionalityState);
}  // namespace int10

}  // namespace pc
