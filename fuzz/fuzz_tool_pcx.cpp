// The pcx tool's commands on one input, as `pcx info`, `pcx info --json --palette`,
// `pcx topnm`, `pcx topng --all-pages` (with --salvage for pictures of reasonable size) and
// `pcx frompng` would run them; what they print or write is thrown away. Every picture the codec
// decodes is also written again in the smallest exact kind, and must read back to the same
// pixels.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "codec/dcx.h"
#include "codec/pcx_decoder.h"
#include "codec/pcx_encoder.h"
#include "fuzz/input_file.h"
#include "tools/pcx/commands.h"

namespace {

using fuzzing::kInputName;
constexpr char kOutputName[] = "FUZZ.PNM";
constexpr char kPngName[] = "FUZZ.PNG";
constexpr char kPcxName[] = "FUZZ.OUT";
// Salvaging makes the whole picture whatever the data hold; above this it only costs time.
constexpr uint64_t kMaxSalvagedPixels = uint64_t{1} << 20;

void Prepare() {
    static bool done = false;
    if (done) {
        return;
    }
    fuzzing::EnterScratchDirectory();
    // info prints a page for every input; libFuzzer's own reports go to standard error.
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::abort();
    }
    done = true;
}

void Check(int status) {
    if (status != pcxtool::kExitOk && status != pcxtool::kExitBadFile) {
        std::abort();
    }
}

// The first picture of the input: the file, or the first page of a DCX file.
std::span<const uint8_t> FirstPicture(std::span<const uint8_t> file) {
    std::vector<pcxkit::DcxPage> pages;
    if (pcxkit::IsDcx(file) && pcxkit::ReadDcxPages(file, pages, nullptr)) {
        return file.subspan(pages[0].offset, pages[0].size);
    }
    return file;
}

bool Small(std::span<const uint8_t> picture) {
    pcxkit::PcxPicture p;
    return pcxkit::ReadPcx(picture, p, nullptr) && p.Pixels() <= kMaxSalvagedPixels;
}

// Writing a decoded picture again and reading it back gives the same colours.
void RoundTrip(std::span<const uint8_t> picture) {
    pcxkit::Image image;
    if (!pcxkit::DecodePcx(picture, image, true, nullptr)) {
        return;
    }
    const pcxkit::Image reduced = pcxkit::Reduced(image);
    const pcxkit::PcxKind& kind = pcxkit::SmallestExactKind(reduced);
    pcxkit::Image fitted;
    if (!pcxkit::FitToKind(reduced, kind, fitted, nullptr)) {
        std::abort();  // the smallest exact kind always holds the picture
    }
    const std::vector<uint8_t> file = pcxkit::EncodePcx(fitted, kind, picture.size() % 2 == 0);
    pcxkit::Image back;
    if (!pcxkit::DecodePcx(file, back, false, nullptr)) {
        std::abort();
    }
    std::vector<uint8_t> a(static_cast<size_t>(image.width) * 4), b(a.size());
    for (int y = 0; y < image.height; ++y) {
        pcxkit::RowToRgba(image.Row(y), image.format, image.palette, image.width, image.width,
                          a.data());
        pcxkit::RowToRgba(back.Row(y), back.format, back.palette, back.width, back.width, b.data());
        if (a != b) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    fuzzing::WriteInput(data, size);
    const std::span<const uint8_t> input(data, size);
    const std::span<const uint8_t> first = FirstPicture(input);
    const bool small = Small(first);

    Check(pcxtool::RunInfo({kInputName}));
    pcxtool::Options json;
    json.json = true;
    json.listPalette = true;
    Check(pcxtool::RunInfo({kInputName}, json));
    Check(pcxtool::RunToPnm(kInputName, kOutputName));
    pcxtool::Options pages;
    pages.allPages = true;
    pages.salvage = small;
    Check(pcxtool::RunToPng(kInputName, kPngName, pages));
    // The same bytes as a PNG or netpbm picture for frompng's readers.
    Check(pcxtool::RunFromPng(kInputName, kPcxName));
    if (small) {
        RoundTrip(first);
    }
    // A failed conversion must not leave its temporary file beside the target; outputs of
    // pages are numbered after the target's name.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find('.') != name.rfind('.')) {
            std::abort();  // a temporary file: the target's name and a suffix
        }
        std::filesystem::remove(entry.path(), error);
    }
    return 0;
}
