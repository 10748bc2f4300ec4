// The VESA BIOS extension (VBE 2.0) as a program calls it through interrupt 10h: the function
// numbers, the answers, the layout of the two information blocks and the meaning of their bits.
// The emulated BIOS fills the blocks and the layers above read them, from the same names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::vbe {

// AH of every VBE call; AL picks the function. A BIOS that knows the function answers with
// AL = 4Fh, and AH = 0 when it succeeded.
constexpr uint8_t kVbe = 0x4F;
constexpr uint8_t kControllerInfo = 0x00;
constexpr uint8_t kModeInfo = 0x01;
constexpr uint8_t kSetMode = 0x02;
constexpr uint8_t kCurrentMode = 0x03;
constexpr uint8_t kWindowControl = 0x05;

// The AX of a call to function `al`.
constexpr uint16_t Function(uint8_t al) { return static_cast<uint16_t>((kVbe << 8) | al); }
constexpr uint16_t kControllerInfoAx = Function(kControllerInfo);
constexpr uint16_t kModeInfoAx = Function(kModeInfo);
constexpr uint16_t kSetModeAx = Function(kSetMode);
constexpr uint16_t kCurrentModeAx = Function(kCurrentMode);
constexpr uint16_t kWindowControlAx = Function(kWindowControl);

constexpr uint8_t kSupported = 0x4F;   // AL of an answer
constexpr uint16_t kSuccess = 0x004F;  // AX of an answer
constexpr uint16_t kFailed = 0x014F;   // AX of a known function that failed

// BH of the window control function.
constexpr uint8_t kSetWindow = 0x00;
constexpr uint8_t kGetWindow = 0x01;

// BX of a mode set: the mode number with two flags above it.
constexpr uint16_t kKeepMemory = 0x8000;
constexpr uint16_t kLinearFrameBuffer = 0x4000;
constexpr uint16_t kModeNumberMask = 0x3FFF;
constexpr uint16_t kFirstVbeMode = 0x100;  // numbers below are the BIOS's own modes

// Both blocks are handed out in their 256-byte VBE 1.x/2.0 size.
constexpr size_t kBlockSize = 256;

// Controller information block (function 00h).
constexpr size_t kCiSignature = 0x00;
constexpr size_t kCiVersion = 0x04;
constexpr size_t kCiOemString = 0x06;
constexpr size_t kCiCapabilities = 0x0A;
constexpr size_t kCiVideoModePtr = 0x0E;  // far pointer: offset word, then segment word
constexpr size_t kCiTotalMemory = 0x12;
constexpr size_t kCiOemSoftwareRev = 0x14;
constexpr size_t kCiOemVendorName = 0x16;
constexpr size_t kCiOemProductName = 0x1A;
constexpr size_t kCiOemProductRev = 0x1E;

// The mode list VideoModePtr points at: 16-bit mode numbers ended by FFFFh.
constexpr uint16_t kModeListEnd = 0xFFFF;
// A list whose terminator is lost is read no further than the real-mode pointer can address:
// one segment of 16-bit words. A readable list is always shorter (this BIOS lists at most 64
// modes), so the limit only keeps a broken BIOS from sending a reader round for ever.
constexpr size_t kMaxListedModes = 0x10000 / 2;

// Mode information block (function 01h).
constexpr size_t kMiModeAttributes = 0x00;
constexpr size_t kMiWinAAttributes = 0x02;
constexpr size_t kMiWinBAttributes = 0x03;
constexpr size_t kMiWinGranularity = 0x04;
constexpr size_t kMiWinSize = 0x06;
constexpr size_t kMiWinASegment = 0x08;
constexpr size_t kMiWinBSegment = 0x0A;
constexpr size_t kMiBytesPerScanLine = 0x10;
constexpr size_t kMiXResolution = 0x12;
constexpr size_t kMiYResolution = 0x14;
constexpr size_t kMiXCharSize = 0x16;
constexpr size_t kMiYCharSize = 0x17;
constexpr size_t kMiNumberOfPlanes = 0x18;
constexpr size_t kMiBitsPerPixel = 0x19;
constexpr size_t kMiNumberOfBanks = 0x1A;
constexpr size_t kMiMemoryModel = 0x1B;
constexpr size_t kMiBankSize = 0x1C;
constexpr size_t kMiNumberOfImagePages = 0x1D;
constexpr size_t kMiReserved = 0x1E;

// ModeAttributes bits.
constexpr uint16_t kAttrSupported = 0x0001;  // the mode fits the adapter and its memory
constexpr uint16_t kAttrExtendedInfo = 0x0002;
constexpr uint16_t kAttrColour = 0x0008;
constexpr uint16_t kAttrGraphics = 0x0010;

// Window attribute bits.
constexpr uint8_t kWindowExists = 0x01;
constexpr uint8_t kWindowReadable = 0x02;
constexpr uint8_t kWindowWriteable = 0x04;

// MemoryModel values.
constexpr uint8_t kModelText = 0;
constexpr uint8_t kModelCga = 1;
constexpr uint8_t kModelHercules = 2;
constexpr uint8_t kModelPlanar = 3;
constexpr uint8_t kModelPacked = 4;
constexpr uint8_t kModelNonChain256 = 5;
constexpr uint8_t kModelDirectColour = 6;

}  // namespace pc::vbe
