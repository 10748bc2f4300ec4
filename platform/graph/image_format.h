// The header that driver and font images share: what registration checks before it trusts the
// rest of an image. All words are little-endian.
//
//   0   4 bytes  magic: "PKDV" for a driver, "PKFN" for a stroked font
//   4   8 bytes  name, upper-case letters and digits, NUL-padded ("BGI256", "EGAVGA", "LITT")
//   12  1 byte   version, major
//   13  1 byte   version, minor
//   14  4 bytes  size of the whole image in bytes, header included
//   18  2 bytes  checksum: the sum of every byte from offset 20 to the end, modulo 65536
//   20  ...      body (driver_image.h, font_image.h)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/little_endian.h"

namespace graph::image {

constexpr size_t kMagicOffset = 0;
constexpr size_t kMagicSize = 4;
constexpr size_t kNameOffset = 4;
constexpr size_t kNameSize = 8;
constexpr size_t kVersionMajorOffset = 12;
constexpr size_t kVersionMinorOffset = 13;
constexpr size_t kSizeOffset = 14;
constexpr size_t kChecksumOffset = 18;
constexpr size_t kHeaderSize = 20;

constexpr std::string_view kDriverMagic = "PKDV";
constexpr std::string_view kFontMagic = "PKFN";

constexpr uint16_t ReadWord(std::span<const uint8_t> bytes, size_t at) {
    return pcxkit::ReadLe16(bytes.data() + at);
}

constexpr uint32_t ReadLong(std::span<const uint8_t> bytes, size_t at) {
    return pcxkit::ReadLe32(bytes.data() + at);
}

template <size_t N>
constexpr void WriteWord(std::array<uint8_t, N>& bytes, size_t at, uint16_t value) {
    pcxkit::WriteLe16(bytes.data() + at, value);
}

template <size_t N>
constexpr void WriteLong(std::array<uint8_t, N>& bytes, size_t at, uint32_t value) {
    pcxkit::WriteLe32(bytes.data() + at, value);
}

constexpr uint16_t BodyChecksum(std::span<const uint8_t> image) {
    uint32_t sum = 0;
    for (size_t i = kHeaderSize; i < image.size(); ++i) {
        sum += image[i];
    }
    return static_cast<uint16_t>(sum & 0xFFFF);
}

// Fills in the header of an image whose body is already in place.
template <size_t N>
constexpr void WriteHeader(std::array<uint8_t, N>& bytes, std::string_view magic,
                           std::string_view name, uint8_t major, uint8_t minor) {
    for (size_t i = 0; i < kMagicSize; ++i) {
        bytes[kMagicOffset + i] = static_cast<uint8_t>(magic[i]);
    }
    for (size_t i = 0; i < kNameSize; ++i) {
        bytes[kNameOffset + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    }
    bytes[kVersionMajorOffset] = major;
    bytes[kVersionMinorOffset] = minor;
    WriteLong(bytes, kSizeOffset, static_cast<uint32_t>(N));
    WriteWord(bytes, kChecksumOffset, BodyChecksum(std::span<const uint8_t>(bytes)));
}

// What a checked header says.
struct Header {
    std::array<char, kNameSize + 1> name{};  // NUL-terminated
    uint8_t major = 0;
    uint8_t minor = 0;
    uint32_t size = 0;  // the image's own size; the body is image.first(size)
    std::string_view Name() const { return std::string_view(name.data()); }
};

enum class HeaderCheck {
    Ok,
    Malformed,   // too short, wrong magic, bad name, size or checksum
    BadVersion,  // a major version this library does not read
};

// Checks the header of an image that should carry `magic` and the major version `major`.
// On Ok the header is filled in and the image is at least header.size bytes long.
HeaderCheck CheckHeader(std::span<const uint8_t> image, std::string_view magic, uint8_t major,
                        Header& header);

}  // namespace graph::image
