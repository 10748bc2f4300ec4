/*
 * Splits a DCX file into its pages and builds the header for writing one. Reading gathers the
 * offsets first, then sorts a copy of them to find where each page stops, while the pages
 * themselves keep the table's order. ReadDcxPages does not test the magic number; IsDcx does that
 * separately.
 */
#include "codec/dcx.h"

#include <algorithm>

namespace pcxkit {
namespace {

uint32_t Le32At(std::span<const uint8_t> file, std::size_t at) {
    // The caller ensures that four bytes exist at this position.
    return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 |
           uint32_t{file[at + 3]} << 24;
}

void PutLe32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    for (std::size_t i = 0; i < kDcxOffsetSize; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

bool Fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

// Offsets until the terminating zero, the table's end or the file's end.
std::vector<std::size_t> ReadTable(std::span<const uint8_t> file, std::size_t& tableEnd) {
    std::vector<std::size_t> offsets;
    std::size_t at = kDcxMagicSize;
    while (offsets.size() < kDcxTableEntries && at + kDcxOffsetSize <= file.size()) {
        const uint32_t offset = Le32At(file, at);
        at += kDcxOffsetSize;
        if (offset == 0) {
            break;
        }
        offsets.push_back(offset);
    }
    // This counts the terminating zero if one was read: a table of one page ends at byte 12.
    tableEnd = at;
    return offsets;
}

}  // namespace

bool IsDcx(std::span<const uint8_t> file) {
    return file.size() >= kDcxMagicSize && Le32At(file, 0) == kDcxMagic;
}

bool ReadDcxPages(std::span<const uint8_t> file, std::vector<DcxPage>& pages, std::string* error) {
    pages.clear();
    std::size_t tableEnd = 0;
    const std::vector<std::size_t> offsets = ReadTable(file, tableEnd);
    if (offsets.empty()) {
        return Fail(error, "the DCX file's page table lists no page");
    }
    std::vector<std::size_t> starts = offsets;
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::size_t offset = offsets[i];
        // On failure, the pages accepted before this one stay in the output.
        if (offset < tableEnd || offset >= file.size()) {
            return Fail(error, "page " + std::to_string(i + 1) +
                                   " of the DCX file starts at byte " + std::to_string(offset) +
                                   ", outside the pages (bytes " + std::to_string(tableEnd) +
                                   " to " + std::to_string(file.size()) + ")");
        }
        // Searching past equal offsets gives duplicate entries the same full extent instead of
        // size 0: offsets 4100, 9000, 4100 in a 12000-byte file give sizes 4900, 3000, 4900.
        const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
        const std::size_t end = next == starts.end() ? file.size() : *next;
        pages.push_back({offset, end - offset});
    }
    return true;
}

std::vector<uint8_t> DcxHeader(std::span<const std::size_t> pageSizes) {
    std::vector<uint8_t> header(kDcxHeaderSize, 0);
    PutLe32(header, 0, kDcxMagic);
    std::size_t offset = kDcxHeaderSize;
    // Stopping at 1023 pages keeps the last slot zero as terminator. Sizes 500 and 300 give
    // offsets 4100 and 4600.
    for (std::size_t i = 0; i < pageSizes.size() && i < kDcxMaxPages; ++i) {
        PutLe32(header, kDcxMagicSize + i * kDcxOffsetSize, static_cast<uint32_t>(offset));
        offset += pageSizes[i];
    }
    return header;
}

}  // namespace pcxkit
