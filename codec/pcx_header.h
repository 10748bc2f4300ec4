// The PCX header as the toolkit keeps it: the first 70 of the file's 128 header bytes, held in
// memory exactly as they lie in the file, so a header is read and written as one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/little_endian.h"

namespace pcxkit {

// File layout.
constexpr std::size_t kPcxHeaderSize = 70;       // the part the toolkit keeps
constexpr std::size_t kPcxFileHeaderSize = 128;  // image data start here
constexpr std::size_t kPcxHeaderFillerSize = kPcxFileHeaderSize - kPcxHeaderSize;
constexpr std::size_t kPcxColorMapSize = 48;  // 16 entries of red, green, blue

// Values of the fields.
constexpr uint8_t kPcxManufacturer = 10;
constexpr uint8_t kPcxVersion = 5;
constexpr uint8_t kPcxEncodingRle = 1;
constexpr uint16_t kPcxPaletteInfo = 1;

// The 256-colour palette trailer: a marker byte, then 256 entries of red, green, blue.
constexpr uint8_t kPcxPaletteMarker = 12;
constexpr std::size_t kPcxPaletteSize = 768;
constexpr std::size_t kPcxTrailerSize = 1 + kPcxPaletteSize;

// A 16-bit little-endian integer as it lies in the file, whatever the host's byte order. It reads
// and assigns as a signed 16-bit value (coordinates are signed); Unsigned() gives the raw word.
struct Le16 {
    uint8_t bytes[2];

    constexpr operator int16_t() const { return static_cast<int16_t>(Unsigned()); }
    constexpr uint16_t Unsigned() const { return ReadLe16(bytes); }
    constexpr Le16& operator=(int16_t value) {
        WriteLe16(bytes, static_cast<uint16_t>(value));
        return *this;
    }
};

struct TPcxHeader {
    uint8_t Manufacturer;
    uint8_t Version;
    uint8_t Encoding;
    uint8_t BitsPerPixel;
    Le16 XMin;
    Le16 YMin;
    Le16 XMax;
    Le16 YMax;
    Le16 HDpi;
    Le16 VDpi;
    uint8_t ColorMap[kPcxColorMapSize];
    uint8_t Reserved;
    uint8_t NPlanes;
    Le16 BytesPerLine;
    Le16 PaletteInfo;

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
};

// The block is the file's bytes: no padding, every field at its file offset.
static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);
static_assert(sizeof(TPcxHeader) == kPcxHeaderSize);
static_assert(alignof(TPcxHeader) == 1);
static_assert(std::is_trivial_v<TPcxHeader>);  // cleared and copied as raw bytes
static_assert(offsetof(TPcxHeader, Manufacturer) == 0);
static_assert(offsetof(TPcxHeader, Version) == 1);
static_assert(offsetof(TPcxHeader, Encoding) == 2);
static_assert(offsetof(TPcxHeader, BitsPerPixel) == 3);
static_assert(offsetof(TPcxHeader, XMin) == 4);
static_assert(offsetof(TPcxHeader, YMin) == 6);
static_assert(offsetof(TPcxHeader, XMax) == 8);
static_assert(offsetof(TPcxHeader, YMax) == 10);
static_assert(offsetof(TPcxHeader, HDpi) == 12);
static_assert(offsetof(TPcxHeader, VDpi) == 14);
static_assert(offsetof(TPcxHeader, ColorMap) == 16);
static_assert(offsetof(TPcxHeader, Reserved) == 64);
static_assert(offsetof(TPcxHeader, NPlanes) == 65);
static_assert(offsetof(TPcxHeader, BytesPerLine) == 66);
static_assert(offsetof(TPcxHeader, PaletteInfo) == 68);

}  // namespace pcxkit
