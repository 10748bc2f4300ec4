// The pcx tool's commands on one input, as `pcx info`, `pcx info --json --palette`,
// `pcx topnm`, `pcx topng --all-pages --salvage` and `pcx frompng` would run them; what they
// print or write is thrown away. Every picture the codec decodes is also written again in the
// smallest exact kind, and must read back to the same pixels.
//
// A file of a few hundred bytes can claim 32767 rows of 32 KB each, and converting or salvaging
// that takes a second while going through the same code as a picture of 16 rows. So info runs on
// every input, but the conversions only on inputs whose pages claim a small picture; of a larger
// one they see only what refuses it quickly (a damaged page without --salvage, a PNG or netpbm
// picture over frompng's limit of pixels).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "codec/dcx.h"
#include "codec/pcx_decoder.h"
#include "codec/pcx_encoder.h"
#include "fuzz/input_file.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/png_reader.h"
#include "tools/pcx/pnm_io.h"
#include "tools/pcx/row_pipeline.h"

namespace {

using fuzzing::kInputName;
constexpr char kOutputName[] = "FUZZ.PNM";
constexpr char kPngName[] = "FUZZ.PNG";
constexpr char kPcxName[] = "FUZZ.OUT";
// The pixels, and the decoded bytes, all pages of an input converted may claim together. Most
// inputs converted are small; of the larger ones one in kLargeShare is converted as well,
// chosen by its bytes so that a run can be repeated: the PNG writer cuts only pictures of more
// than 128 KB into parts compressed on their own.
constexpr uint64_t kMaxSmall = uint64_t{1} << 14;
constexpr uint64_t kMaxConverted = uint64_t{1} << 18;
constexpr uint32_t kLargeShare = 16;

uint32_t Hash(std::span<const uint8_t> bytes) {
    constexpr uint32_t kBasis = 2166136261u, kPrime = 16777619u;  // FNV-1a
    uint32_t h = kBasis;
    for (const uint8_t b : bytes) {
        h = (h ^ b) * kPrime;
    }
    return h;
}

void Prepare() {
    static bool done = false;
    if (done) {
        return;
    }
    fuzzing::EnterScratchDirectory();
    // Every picture's rows go the way a large one's do, through the encoder threads.
    pcxtool::ParallelRowsFrom(1);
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

// The pictures of the input: the file, or the pages of a DCX file (none when its table is bad).
std::vector<std::span<const uint8_t>> Pictures(std::span<const uint8_t> file) {
    if (!pcxkit::IsDcx(file)) {
        return {file};
    }
    std::vector<pcxkit::DcxPage> pages;
    std::vector<std::span<const uint8_t>> pictures;
    if (pcxkit::ReadDcxPages(file, pages, nullptr)) {
        for (const pcxkit::DcxPage& page : pages) {
            pictures.push_back(file.subspan(page.offset, page.size));
        }
    }
    return pictures;
}

struct Claims {
    uint64_t size = 0;     // the larger of pixels and decoded bytes, over all pages
    bool damaged = false;  // some page's data end early
};

Claims Claimed(const std::vector<std::span<const uint8_t>>& pictures) {
    Claims c;
    for (const std::span<const uint8_t> picture : pictures) {
        pcxkit::PcxPicture p;
        if (pcxkit::ReadPcx(picture, p, nullptr)) {
            c.size += std::max(p.Pixels(), p.positions);
            c.damaged = c.damaged || !p.Complete();
        }
    }
    return c;
}

// frompng streams an indexed PNG in row batches, encoding it in the kind its palette makes
// likely before every pixel is known: the file must be the one the codec makes from the whole
// picture in memory, and refused exactly when that is.
void FromPng(std::span<const uint8_t> input, const pcxtool::Options& options) {
    std::error_code error;
    std::filesystem::remove(kPcxName, error);
    const int status = pcxtool::RunFromPng(kInputName, kPcxName, options);
    Check(status);
    pcxkit::Image image;
    const bool read = pcxtool::LooksLikePnm(input)
                          ? pcxtool::ReadPnmImage(input, image, nullptr, options.maxPixels)
                          : pcxtool::ReadPngImage(input, image, nullptr, options.maxPixels);
    pcxkit::Image reduced = pcxkit::Reduced(std::move(image));
    const pcxkit::PcxKind& kind = options.kind.empty() ? pcxkit::SmallestExactKind(reduced)
                                                       : *pcxkit::KindByName(options.kind);
    pcxkit::Image fitted;
    if (!read || !pcxkit::FitToKind(std::move(reduced), kind, fitted, nullptr)) {
        if (status == pcxtool::kExitOk) {
            std::abort();
        }
        return;
    }
    if (status != pcxtool::kExitOk) {
        std::abort();
    }
    std::ifstream in(kPcxName, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    if (file != pcxkit::EncodePcx(fitted, kind, !options.uncompressed)) {
        std::abort();
    }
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
        // The smallest exact kind holds every picture whose rows fit its lines; a read picture
        // may be wider than a line of 8-bit samples reaches.
        if (pcxkit::KindBytesPerLine(kind, reduced.width) <= pcxkit::kPcxMaxBytesPerLine) {
            std::abort();
        }
        return;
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

// The threads that convert a large picture each enter its data at a row of their own, from a map
// of the stream: every row read so, from the map's last point before it, is the row a reader
// from the top gives, and the map tells how far the data reach as that reader does.
void EnterEveryRow(std::span<const uint8_t> picture, size_t spacing) {
    pcxkit::PcxPicture p;
    if (!pcxkit::ReadPcx(picture, p, nullptr)) {
        return;
    }
    const pcxtool::StreamMap map = pcxtool::MapStream(pcxkit::PcxData(picture, p), spacing, 3);
    if (p.compressed &&
        pcxkit::rle::ExtentFrom(pcxkit::PcxData(picture, p), map.points, map.covered, p.positions)
                .bytes != p.dataEnd - p.dataBegin) {
        std::abort();
    }
    pcxkit::PcxRowReader top(picture, p);
    std::vector<uint8_t> want(p.RowBytes()), got(p.RowBytes());
    for (int y = 0; y < p.height; ++y) {
        const int known = top.DecodeLine(want);
        pcxkit::PcxRowReader entered(picture, p);
        entered.StartAt(y, pcxkit::rle::PointBefore(map.points, uint64_t(y) * p.RowBytes()));
        if (entered.DecodeLine(got) != known || got != want) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    fuzzing::WriteInput(data, size);
    const std::span<const uint8_t> input(data, size);
    const std::vector<std::span<const uint8_t>> pictures = Pictures(input);
    const Claims claims = Claimed(pictures);
    const bool small = claims.size <= kMaxSmall ||
                       (claims.size <= kMaxConverted && Hash(input) % kLargeShare == 0);

    Check(pcxtool::RunInfo({kInputName}));
    pcxtool::Options json;
    json.json = true;
    json.listPalette = true;
    Check(pcxtool::RunInfo({kInputName}, json));
    if (small || claims.damaged) {
        // A large picture with a damaged page is refused at that page, before its rows.
        Check(pcxtool::RunToPnm(kInputName, kOutputName));
    }
    if (small) {
        pcxtool::Options pages;
        pages.allPages = true;
        pages.salvage = true;
        Check(pcxtool::RunToPng(kInputName, kPngName, pages));
    }
    // The same bytes as a PNG or netpbm picture for frompng's readers.
    // Now and then in a kind of the input's choosing, and uncompressed.
    static const char* const kKinds[] = {"", "", "", "", "mono", "16", "256", "rgb", "rgba", "2x1"};
    const uint32_t hash = Hash(input);
    pcxtool::Options png;
    png.maxPixels = small ? kMaxConverted : kMaxSmall;
    png.kind = kKinds[hash % std::size(kKinds)];
    png.uncompressed = hash / std::size(kKinds) % 4 == 0;
    FromPng(input, png);
    if (small && !pictures.empty()) {
        RoundTrip(pictures[0]);
        EnterEveryRow(pictures[0], 1 + hash % 64);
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
