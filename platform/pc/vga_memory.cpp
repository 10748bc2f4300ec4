// Video memory as the CPU sees it through the 64 KB window at A000h.
//
// Mode 13h and the VBE packed modes hold one byte per pixel in one frame buffer. The 16-colour
// modes hold four planes: a write goes to every plane of the map mask, and only the bits of the
// bit mask take the new value (the others keep what the plane held, as after the latch-loading
// read a program does first); a read returns the plane of the read map select. In VBE modes the
// window shows video memory from bank x 64 KB on, through window A or B: reads through the first
// readable window, writes through the first writeable one.
#include <algorithm>
#include <cstring>

#include "platform/pc/machine_impl.h"

namespace pc::detail {

VideoMemory::VideoMemory(size_t size, const VgaSequencer& seq, const VgaGraphicsController& gfx)
    : vram_(size, 0), seq_(seq), gfx_(gfx) {}

void VideoMemory::SetMode(Layout layout, bool banked) {
    layout_ = layout;
    banked_ = banked;
    bank_[0] = bank_[1] = 0;
}

void VideoMemory::SetWindowAttributes(uint8_t winA, uint8_t winB) {
    winAttributes_[0] = winA;
    winAttributes_[1] = winB;
}

void VideoMemory::Clear() { std::fill(vram_.begin(), vram_.end(), 0); }

std::optional<size_t> VideoMemory::Address(uint16_t offset, uint8_t need, size_t limit) const {
    size_t address = offset;
    if (banked_) {
        const uint8_t wanted = kWindowExists | need;
        int window = -1;
        for (int w = 0; w < 2 && window < 0; ++w) {
            if ((winAttributes_[w] & wanted) == wanted) {
                window = w;
            }
        }
        if (window < 0) {
            return std::nullopt;
        }
        address += static_cast<size_t>(bank_[window]) * kWindowSize;
    }
    if (address >= limit) {
        return std::nullopt;
    }
    return address;
}

void VideoMemory::WritePlanar(size_t address, uint8_t value) {
    const uint8_t mapMask = seq_.MapMask();
    const uint8_t bitMask = gfx_.BitMask();
    for (int k = 0; k < 4; ++k) {
        if (!(mapMask & (1u << k))) {
            continue;
        }
        uint8_t& cell = Plane(k)[address];
        cell = static_cast<uint8_t>((cell & ~bitMask) | (value & bitMask));
    }
}

uint8_t VideoMemory::Read(uint16_t offset) const {
    if (layout_ == Layout::Packed) {
        const auto address = Address(offset, kWindowReadable, vram_.size());
        return address ? vram_[*address] : kOpenBus;
    }
    const auto address = Address(offset, kWindowReadable, PlaneSize());
    return address ? Plane(gfx_.ReadMapSelect())[*address] : kOpenBus;
}

void VideoMemory::Write(uint16_t offset, uint8_t value) {
    if (layout_ == Layout::Packed) {
        if (const auto address = Address(offset, kWindowWriteable, vram_.size())) {
            vram_[*address] = value;
        }
        return;
    }
    if (const auto address = Address(offset, kWindowWriteable, PlaneSize())) {
        WritePlanar(*address, value);
    }
}

void VideoMemory::ReadSpan(uint16_t offset, uint8_t* dst, size_t count) const {
    // One window position holds for the whole span, so the first address and the room after it
    // decide how much comes from memory; the rest reads as open bus.
    const size_t limit = layout_ == Layout::Packed ? vram_.size() : PlaneSize();
    const auto address = Address(offset, kWindowReadable, limit);
    size_t n = address ? std::min(count, limit - *address) : 0;
    if (n > 0) {
        const uint8_t* base =
            layout_ == Layout::Packed ? vram_.data() : Plane(gfx_.ReadMapSelect());
        std::memcpy(dst, base + *address, n);
    }
    std::fill(dst + n, dst + count, kOpenBus);
}

void VideoMemory::WriteSpan(uint16_t offset, const uint8_t* src, size_t count) {
    const size_t limit = layout_ == Layout::Packed ? vram_.size() : PlaneSize();
    const auto address = Address(offset, kWindowWriteable, limit);
    if (!address) {
        return;
    }
    const size_t n = std::min(count, limit - *address);
    if (layout_ == Layout::Packed) {
        std::memcpy(vram_.data() + *address, src, n);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        WritePlanar(*address + i, src[i]);
    }
}

}  // namespace pc::detail
