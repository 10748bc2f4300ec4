/*
 * Loads an input into memory, finds the pictures in it and decides which of them a conversion
 * takes. A plain PCX file is treated as a single page that spans all its bytes, so later steps
 * need not tell the two kinds apart. LoadPcxInput has to fill the page list before SelectPages can
 * turn the options into indices from 0. NumberedName then derives an output name from such an
 * index.
 */
#include "tools/pcx/picture.h"

#include <filesystem>

namespace pcxtool {

bool LoadPcxInput(const std::string& path, PcxInput& input, std::string* error) {
    if (!ReadInput(path, input.bytes, error)) {
        return false;
    }
    const std::span<const uint8_t> all(input.bytes.data(), input.bytes.size());
    input.dcx = pcxkit::IsDcx(all);
    if (input.dcx) {
        return pcxkit::ReadDcxPages(all, input.pages, error);
    }
    input.pages = {{0, input.bytes.size()}};
    return true;
}

bool SelectPages(const PcxInput& input, const Options& options, std::vector<size_t>& pages,
                 std::string* error) {
    const size_t count = input.pages.size();
    pages.clear();
    if (options.allPages) {
        for (size_t i = 0; i < count; ++i) {
            pages.push_back(i);
        }
        return true;
    }
    if (options.page > 0) {
        if (static_cast<size_t>(options.page) > count) {
            *error = "it has no page " + std::to_string(options.page) + ", only " +
                     std::to_string(count) + (count == 1 ? " page" : " pages");
            return false;
        }
        pages.push_back(static_cast<size_t>(options.page) - 1);
        return true;
    }
    if (count > 1) {
        *error = "it is a DCX file of " + std::to_string(count) +
                 " pages; choose one with --page N or all of them with --all-pages";
        return false;
    }
    pages.push_back(0);
    return true;
}

std::string NumberedName(const std::string& path, size_t page, size_t pages) {
    const std::filesystem::path p(path);
    const size_t digits = std::to_string(pages).size();
    std::string number = std::to_string(page + 1);
    // The subtraction cannot wrap while page is below pages: for index 2 of 12, "3" has one of two
    // digits and gets one zero.
    number.insert(0, digits - number.size(), '0');
    std::filesystem::path named = p.parent_path() / (p.stem().string() + "-" + number);
    named += p.extension();
    return named.string();
}

}  // namespace pcxtool
