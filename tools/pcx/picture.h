// An input of the conversions held in memory, and the PCX pictures in it: the whole file, or
// the pages of a DCX file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/dcx.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/files.h"

namespace pcxtool {

struct PcxInput {
    PcxInput() = default;
    PcxInput(const PcxInput&) = delete;
    PcxInput& operator=(const PcxInput&) = delete;

    InputBytes bytes;
    bool dcx = false;
    std::vector<pcxkit::DcxPage> pages;  // one page, the whole file, for a PCX file

    std::span<const uint8_t> Page(size_t i) const {
        return std::span<const uint8_t>(bytes.data() + pages[i].offset, pages[i].size);
    }
};

// Reads the file and finds its pages. False with *error a phrase when the file cannot be read
// or its DCX page table is bad; a single PCX file is not checked here.
bool LoadPcxInput(const std::string& path, PcxInput& input, std::string* error);

// The pages a conversion takes (from 0): the only one, the one --page names, or all of them
// with --all-pages. False with *error when a DCX file has several and none was chosen, or the
// chosen one is not there.
bool SelectPages(const PcxInput& input, const Options& options, std::vector<size_t>& pages,
                 std::string* error);

// "scan.png" for page 3 of 12: "scan-03.png".
std::string NumberedName(const std::string& path, size_t page, size_t pages);

}  // namespace pcxtool
