// Four bit planes, eight pixels a byte. Each byte goes through the adapter's write path: the bit
// mask picks the pixels, a read loads the latches so the other pixels keep their colour, a write
// of 00h to all planes clears the picked pixels, and a write of FFh to the planes of the colour
// sets them. Whole bytes of one colour skip the latches and go as two block writes.
#include <array>

#include "platform/graph/graph_state.h"
#include "platform/graph/surface.h"
#include "platform/pc/pc.h"
#include "platform/pc/vga_ports.h"

namespace graph::detail::planar {

namespace {

constexpr uint8_t kAllBits = 0xFF;
constexpr int kMaxRowBytes = 512;
constexpr int kRegisterUnknown = -1;

int gMapMask = kRegisterUnknown;
int gBitMask = kRegisterUnknown;

void SetMapMask(uint8_t planes) {
    if (gMapMask != planes) {
        pc::TheMachine().Out(pc::vga::kSeqIndexPort, pc::vga::kSeqMapMask);
        pc::TheMachine().Out(pc::vga::kSeqDataPort, planes);
        gMapMask = planes;
    }
}

void SetBitMask(uint8_t bits) {
    if (gBitMask != bits) {
        pc::TheMachine().Out(pc::vga::kGcIndexPort, pc::vga::kGcBitMask);
        pc::TheMachine().Out(pc::vga::kGcDataPort, bits);
        gBitMask = bits;
    }
}

void SetGc(uint8_t index, uint8_t value) {
    pc::TheMachine().Out(pc::vga::kGcIndexPort, index);
    pc::TheMachine().Out(pc::vga::kGcDataPort, value);
}

// The picked bits of one byte take the colour; the others keep theirs through the latches.
void SetBits(uint16_t offset, uint8_t bits, uint8_t color) {
    if (bits == 0) {
        return;
    }
    auto& machine = pc::TheMachine();
    SetBitMask(bits);
    machine.Peek(pc::vga::kGraphicsSegment, offset);
    SetMapMask(pc::vga::kAllPlanes);
    machine.Poke(pc::vga::kGraphicsSegment, offset, 0x00);
    if (color != 0) {
        SetMapMask(color);
        machine.Poke(pc::vga::kGraphicsSegment, offset, 0xFF);
    }
}

void FillWholeBytes(uint16_t offset, int count, uint8_t color) {
    static const std::array<uint8_t, kMaxRowBytes> kZeros{};
    static const auto kOnes = [] {
        std::array<uint8_t, kMaxRowBytes> ones{};
        ones.fill(0xFF);
        return ones;
    }();
    auto& machine = pc::TheMachine();
    SetBitMask(kAllBits);
    SetMapMask(pc::vga::kAllPlanes);
    machine.WriteBlock(pc::vga::kGraphicsSegment, offset, kZeros.data(),
                       static_cast<size_t>(count));
    if (color != 0) {
        SetMapMask(color);
        machine.WriteBlock(pc::vga::kGraphicsSegment, offset, kOnes.data(),
                           static_cast<size_t>(count));
    }
}

uint8_t EdgeMask(int byte, int x1, int x2) {
    uint8_t mask = kAllBits;
    if (byte == (x1 >> 3)) {
        mask &= static_cast<uint8_t>(kAllBits >> (x1 & 7));
    }
    if (byte == (x2 >> 3)) {
        mask &= static_cast<uint8_t>(kAllBits << (7 - (x2 & 7)));
    }
    return mask;
}

}  // namespace

void Begin() {
    gMapMask = kRegisterUnknown;
    gBitMask = kRegisterUnknown;
    // Plain writes: no set/reset, no rotation or logical function, write mode 0.
    SetGc(pc::vga::kGcEnableSetReset, 0x00);
    SetGc(pc::vga::kGcDataRotate, 0x00);
    SetGc(pc::vga::kGcMode, 0x00);
}

void End() {
    // Leave the registers as a mode set does, for whoever writes video memory next.
    SetMapMask(pc::vga::kAllPlanes);
    SetBitMask(kAllBits);
}

void FillSpan(int x1, int x2, int y, uint8_t fg, uint8_t bg, uint8_t pattern) {
    const Screen& screen = S().screen;
    fg &= pc::vga::kAllPlanes;
    bg &= pc::vga::kAllPlanes;
    if (fg == bg) {
        pattern = kAllBits;
    }
    const uint32_t rowStart = static_cast<uint32_t>(y) * screen.pitch;
    const int first = x1 >> 3;
    const int last = x2 >> 3;
    int byte = first;
    while (byte <= last) {
        const uint8_t mask = EdgeMask(byte, x1, x2);
        const auto offset = static_cast<uint16_t>(rowStart + static_cast<uint32_t>(byte));
        if (mask == kAllBits && pattern == kAllBits) {
            int run = 1;
            while (byte + run <= last && EdgeMask(byte + run, x1, x2) == kAllBits &&
                   run < kMaxRowBytes) {
                ++run;
            }
            FillWholeBytes(offset, run, fg);
            byte += run;
            continue;
        }
        SetBits(offset, mask & static_cast<uint8_t>(~pattern), bg);
        SetBits(offset, mask & pattern, fg);
        ++byte;
    }
}

}  // namespace graph::detail::planar
