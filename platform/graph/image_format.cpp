/*
 * Decides whether a driver or font image may be read any further. CheckHeader tests length, magic,
 * name, size and checksum in that order and the major version last, so BadVersion is reported only
 * for an image that is otherwise intact. A refused image may leave the caller's header partly
 * filled in.
 */
#include "platform/graph/image_format.h"

namespace graph::image {

static bool IsNameChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A name is at least one upper-case letter or digit, then only NUL padding.
static bool ReadName(std::span<const uint8_t> image, Header& header) {
    size_t length = 0;
    while (length < kNameSize && image[kNameOffset + length] != 0) {
        if (!IsNameChar(image[kNameOffset + length])) {
            return false;
        }
        header.name[length] = static_cast<char>(image[kNameOffset + length]);
        ++length;
    }
    header.name[length] = '\0';
    for (size_t i = length; i < kNameSize; ++i) {
        if (image[kNameOffset + i] != 0) {
            return false;
        }
    }
    return length > 0;
}

HeaderCheck CheckHeader(std::span<const uint8_t> image, std::string_view magic, uint8_t major,
                        Header& header) {
    // The header fields read below lie within these 20 bytes, so one length test covers them.
    if (image.size() < kHeaderSize) {
        return HeaderCheck::Malformed;
    }
    for (size_t i = 0; i < kMagicSize; ++i) {
        if (image[kMagicOffset + i] != static_cast<uint8_t>(magic[i])) {
            return HeaderCheck::Malformed;
        }
    }
    if (!ReadName(image, header)) {
        return HeaderCheck::Malformed;
    }
    header.major = image[kVersionMajorOffset];
    header.minor = image[kVersionMinorOffset];
    header.size = ReadLong(image, kSizeOffset);
    // The stored size is bounded before first() uses it. The span may be longer than the image;
    // bytes past the stored size do not enter the checksum.
    if (header.size < kHeaderSize || header.size > image.size()) {
        return HeaderCheck::Malformed;
    }
    const auto own = image.first(header.size);
    if (ReadWord(own, kChecksumOffset) != BodyChecksum(own)) {
        return HeaderCheck::Malformed;
    }
    if (header.major != major) {
        return HeaderCheck::BadVersion;
    }
    return HeaderCheck::Ok;
}

}  // namespace graph::image
