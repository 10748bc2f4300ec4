// DCX, the multi-page container of fax and scanning software: a magic number, a table of the
// file offsets of up to 1023 PCX pages ended by a zero, then the pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pcxkit {

constexpr uint32_t kDcxMagic = 0x3ADE68B1;
constexpr std::size_t kDcxMagicSize = 4;
constexpr std::size_t kDcxOffsetSize = 4;
constexpr std::size_t kDcxTableEntries = 1024;  // the last is always the terminating zero
constexpr std::size_t kDcxMaxPages = kDcxTableEntries - 1;
constexpr std::size_t kDcxHeaderSize = kDcxMagicSize + kDcxTableEntries * kDcxOffsetSize;

struct DcxPage {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// Whether the file starts with the DCX magic number.
bool IsDcx(std::span<const uint8_t> file);

// The pages of a DCX file, in the table's order: each reaches to the next page that starts
// after it, or to the file's end. False with *error a sentence about the file when its table
// lists no page or a page outside the file.
bool ReadDcxPages(std::span<const uint8_t> file, std::vector<DcxPage>& pages, std::string* error);

// The header of a DCX file holding pages of these sizes, in order, right after it.
std::vector<uint8_t> DcxHeader(std::span<const std::size_t> pageSizes);

}  // namespace pcxkit
