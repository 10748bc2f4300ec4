// The kinds of PCX picture found in files: how many bits a pixel has in each plane, how many
// planes a scan line has, and what a decoded pixel is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pcxkit {

// What one decoded pixel is: a colour index into the picture's palette, or the colour itself.
enum class PixelFormat { Indexed, Rgb, Rgba };

constexpr int kRgbBytes = 3;
constexpr int kRgbaBytes = 4;
constexpr int kMaxPaletteEntries = 256;
constexpr int kBitsPerByte = 8;

constexpr int BytesPerPixel(PixelFormat f) {
    return f == PixelFormat::Rgba ? kRgbaBytes : f == PixelFormat::Rgb ? kRgbBytes : 1;
}

// How the bytes of a decoded scan line make pixels.
enum class PcxArrangement {
    Chunky,     // one plane, each byte holding 8 / bits pixels, the leftmost in the top bits
    BitPlanes,  // one bit of the colour index in each plane, plane 0 the least significant
    Channels,   // one byte of red, green, blue (and alpha) in each plane
};

struct PcxKind {
    int bits;    // BitsPerPixel
    int planes;  // NPlanes
    PcxArrangement arrangement;
    PixelFormat format;
    int colours;  // palette entries an indexed kind can use; 0 for true colour
    const char* name;
};

// Every kind the codec reads, in the order they are described to users.
inline constexpr PcxKind kPcxKinds[] = {
    {1, 1, PcxArrangement::Chunky, PixelFormat::Indexed, 2, "monochrome, one bit per pixel"},
    {2, 1, PcxArrangement::Chunky, PixelFormat::Indexed, 4, "4 colours (CGA), two bits per pixel"},
    {4, 1, PcxArrangement::Chunky, PixelFormat::Indexed, 16, "16 colours, four bits per pixel"},
    {1, 2, PcxArrangement::BitPlanes, PixelFormat::Indexed, 4, "4 colours in two bit planes"},
    {1, 3, PcxArrangement::BitPlanes, PixelFormat::Indexed, 8, "8 colours in three bit planes"},
    {1, 4, PcxArrangement::BitPlanes, PixelFormat::Indexed, 16, "16 colours in four bit planes"},
    {8, 1, PcxArrangement::Chunky, PixelFormat::Indexed, 256, "256 colours, one byte per pixel"},
    {8, 3, PcxArrangement::Channels, PixelFormat::Rgb, 0, "24-bit colour in three planes"},
    {8, 4, PcxArrangement::Channels, PixelFormat::Rgba, 0,
     "32-bit colour with alpha in four planes"},
};

// The kind with these bits per pixel and planes, or nullptr.
inline const PcxKind* FindPcxKind(int bits, int planes) {
    for (const PcxKind& k : kPcxKinds) {
        if (k.bits == bits && k.planes == planes) {
            return &k;
        }
    }
    return nullptr;
}

// Pixels one plane segment of `bytesPerLine` bytes holds in this kind.
inline int64_t PixelsPerSegment(const PcxKind& k, int bytesPerLine) {
    return static_cast<int64_t>(bytesPerLine) * kBitsPerByte / k.bits;
}

}  // namespace pcxkit
