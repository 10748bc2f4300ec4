/*
 * Turns the raw bytes of a driver image into a DriverInfo, or refuses the image as a whole.
 * ParseDriverImage has the common header checked first, then tests the kind, colour limit and mode
 * count, and only then reads the mode table through ReadMode. Each stage relies on the one before
 * it: the size test against the mode count keeps the entry reads inside the image. The caller's
 * DriverInfo is written only after the last mode has passed.
 */
#include "platform/graph/driver_image.h"

namespace graph::image {

constexpr uint16_t kMaxDimension = 4096;

// Also yields the one highest colour number that fits the kind, for the caller to compare with the
// stored one; on false both outputs keep their old values.
static bool ReadKind(uint8_t value, DriverKind& kind, uint16_t& expectedMaxColor) {
    switch (value) {
        case static_cast<uint8_t>(DriverKind::Packed256):
            kind = DriverKind::Packed256;
            expectedMaxColor = 255;
            return true;
        case static_cast<uint8_t>(DriverKind::Planar16):
            kind = DriverKind::Planar16;
            expectedMaxColor = 15;
            return true;
        default:
            return false;
    }
}

// The range test precedes the cast, so needs only ever receives one of the three enumerators.
static bool ReadNeeds(uint8_t value, ModeNeeds& needs) {
    if (value < static_cast<uint8_t>(ModeNeeds::Ega) ||
        value > static_cast<uint8_t>(ModeNeeds::Vbe)) {
        return false;
    }
    needs = static_cast<ModeNeeds>(value);
    return true;
}

// A mode entry must describe a drawable screen: a planar screen is whole bytes wide.
static bool ReadMode(std::span<const uint8_t> body, size_t at, DriverKind kind, ModeEntry& mode) {
    mode.number = ReadWord(body, at);
    mode.width = ReadWord(body, at + 2);
    mode.height = ReadWord(body, at + 4);
    if (!ReadNeeds(body[at + 6], mode.needs) || body[at + 7] != 0) {
        return false;
    }
    if (mode.width == 0 || mode.height == 0 || mode.width > kMaxDimension ||
        mode.height > kMaxDimension) {
        return false;
    }
    // Planar screens are whole bytes wide and reached without banks, as BIOS modes.
    if (kind == DriverKind::Planar16 && ((mode.width % 8) != 0 || mode.needs == ModeNeeds::Vbe)) {
        return false;
    }
    // A VBE mode number is 100h or above; a BIOS mode is a byte.
    return (mode.needs == ModeNeeds::Vbe) == (mode.number >= 0x100);
}

ImageCheck ParseDriverImage(std::span<const uint8_t> image, DriverInfo& info) {
    Header header;
    switch (CheckHeader(image, kDriverMagic, kDriverFormatMajor, header)) {
        case HeaderCheck::Ok:
            break;
        case HeaderCheck::BadVersion:
            return ImageCheck::BadVersion;
        case HeaderCheck::Malformed:
            return ImageCheck::Malformed;
    }
    const auto body = image.first(header.size);
    // The fields at offsets 20 to 23 are read below without further tests, so the body must reach
    // offset 24.
    if (body.size() < kDriverModesOffset) {
        return ImageCheck::Malformed;
    }
    DriverInfo parsed;
    parsed.name = header.name;
    parsed.major = header.major;
    parsed.minor = header.minor;
    uint16_t expectedMaxColor = 0;
    if (!ReadKind(body[kDriverKindOffset], parsed.kind, expectedMaxColor)) {
        return ImageCheck::Malformed;
    }
    parsed.maxColor = ReadWord(body, kDriverMaxColorOffset);
    parsed.modeCount = body[kDriverModeCountOffset];
    // The size must match exactly: two modes take 24 + 2 * 8 = 40 bytes, and a body of 41 is
    // refused.
    if (parsed.maxColor != expectedMaxColor || parsed.modeCount == 0 ||
        parsed.modeCount > kMaxModes ||
        body.size() != kDriverModesOffset + parsed.modeCount * kDriverModeEntrySize) {
        return ImageCheck::Malformed;
    }
    for (size_t i = 0; i < parsed.modeCount; ++i) {
        if (!ReadMode(body, kDriverModesOffset + i * kDriverModeEntrySize, parsed.kind,
                      parsed.modes[i])) {
            return ImageCheck::Malformed;
        }
    }
    info = parsed;
    return ImageCheck::Ok;
}

}  // namespace graph::image
