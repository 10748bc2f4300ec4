// Rows made into netpbm output on several threads come out as the same bytes as rows made one
// after another, for every kind of picture, damaged or whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/pcx_builder.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"
#include "tools/pcx/row_pipeline.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using pcxkit::test::PcxBuilder;

// Builds PCX files in memory and converts each one twice through the tool's own load and convert
// calls, once with the threshold for parallel rows out of reach and once with it at 1, then
// compares the two outputs byte for byte. The threshold and the forced write failure are settings
// of the whole process, so each test that changes them has to put them back. The last test checks
// the map of run starts directly, on random bytes, against a fresh count of each prefix.
struct PipelineCase {
    const char* name;
    int bits;
    int planes;
    bool gray;      // a gray palette: PGM
    size_t cutEnd;  // data bytes taken off the end (with --salvage)
};

// 331 x 601: rows of 993 bytes of PPM, so pieces of the output start and end inside rows.
Bytes Picture(const PipelineCase& c) {
    constexpr int kWidth = 331, kHeight = 601;
    // Pictures of three or more planes get 256 whatever their depth, but their branch uses neither
    // this count nor the palette. One-plane pictures get 2 for 1 bit and 256 for 8 bits.
    const int colours = c.planes >= 3 ? 256 : 1 << (c.bits * c.planes);
    Bytes palette(768);
    // Two grays a step apart would read as black and white; a mono picture's are apart.
    const int grayStep = colours == 2 ? 0x80 : 1;
    for (int i = 0; i < 256; ++i) {
        const int gray = i * grayStep;
        palette[i * 3] = static_cast<uint8_t>(c.gray ? gray : i * 3);
        palette[i * 3 + 1] = static_cast<uint8_t>(c.gray ? gray : 255 - i);
        palette[i * 3 + 2] = static_cast<uint8_t>(c.gray ? gray : i * 7);
    }
    std::vector<Bytes> rows(kHeight, Bytes(kWidth));
    std::vector<Bytes> lines;
    PcxBuilder b;
    b.BitsPerPixel(c.bits).NPlanes(c.planes).Size(kWidth, kHeight);
    if (c.planes >= 3) {
        // The line length is read from the builder's header, so depth, planes and size must be set
        // before this. One line holds the bytes of all planes of a row.
        const size_t bpl = static_cast<size_t>(b.Header().BytesPerLine.Unsigned());
        for (int y = 0; y < kHeight; ++y) {
            Bytes line(bpl * static_cast<size_t>(c.planes));
            for (size_t i = 0; i < line.size(); ++i) {
                // Neighbouring bytes differ by 5 modulo 256, so no two in a row are equal, and
                // each row starts 11 further on: 0, 5, 10 in row 0 and 11, 16, 21 in row 1.
                line[i] = static_cast<uint8_t>((i * 5 + static_cast<size_t>(y) * 11) & 0xFF);
            }
            lines.push_back(line);
        }
        b.Lines(lines);
    } else {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // At 256 colours row 0 goes 0, 0, 0, 7, 7, 7, while further down x * y changes the
                // value at nearly each pixel, so the data has both runs and single bytes.
                rows[y][x] = static_cast<uint8_t>(((x / 3) * 7 + y * 13 + x * y) % colours);
            }
        }
        b.ColorMap(std::span<const uint8_t>(palette.data(), 48)).Pixels(rows);
    }
    Bytes data = b.EncodedData();
    // The cut is made before the trailer is added, so a shortened 256-colour file still ends with
    // its whole palette. The data must be at least cutEnd bytes long, or the unsigned subtraction
    // wraps.
    data.resize(data.size() - c.cutEnd);
    b.Data(data);
    if (c.bits == 8 && c.planes == 1) {
        b.Trailer(palette);
    }
    return b.File();
}

class RowPipeline : public testing::TestWithParam<PipelineCase> {
protected:
    void SetUp() override {
        // The case name and the process id keep test processes running side by side out of each
        // other's files.
        dir_ = fs::path(testing::TempDir()) /
               ("row_pipeline_" + std::string(GetParam().name) + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The threshold outlives the test that set it, so it goes back to 4 MiB for those that
        // follow.
        pcxtool::ParallelRowsFrom(size_t{4} << 20);
        fs::remove_all(dir_);
    }

    Bytes Convert(const std::string& in, const std::string& name) const {
        pcxtool::Options options;
        options.salvage = GetParam().cutEnd != 0;
        pcxtool::PcxInput input;
        std::string error;
        // ASSERT macros need a function returning void, so a failed load is recorded here and the
        // run goes on.
        EXPECT_TRUE(pcxtool::LoadPcxInput(in, input, &error)) << error;
        const std::string out = (dir_ / name).string();
        EXPECT_EQ(pcxtool::ConvertLoaded(
                      in, input, options, [&] { return pcxtool::MakePnmSink(options); },
                      [&](size_t, size_t, const char*) { return out; }),
                  pcxtool::kExitOk);
        std::ifstream f(out, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }

    fs::path dir_;
};

TEST_P(RowPipeline, GivesTheBytesOfRowsMadeInOrder) {
    const Bytes file = Picture(GetParam());
    const std::string in = (dir_ / "in.pcx").string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    pcxtool::ParallelRowsFrom(size_t{1} << 62);
    const Bytes inOrder = Convert(in, "in-order.pnm");
    pcxtool::ParallelRowsFrom(1);
    const Bytes threaded = Convert(in, "threaded.pnm");
    // Two empty outputs would be equal as well. At a byte a pixel the smallest picture has 331 *
    // 601 = 198931 bytes, well over the 65536 asked for.
    ASSERT_GT(inOrder.size(), size_t{1} << 16);
    EXPECT_TRUE(threaded == inOrder) << "the outputs differ";
}

const PipelineCase kCases[] = {
    {"Colours256", 8, 1, false, 0},
    {"Gray256", 8, 1, true, 0},
    {"Planes16", 1, 4, false, 0},
    {"Mono", 1, 1, true, 0},
    {"Rgb", 8, 3, false, 0},
    {"Rgba", 8, 4, false, 0},
    {"Colours256Cut", 8, 1, false, 900},
    {"Planes16Cut", 1, 4, false, 900},
};
INSTANTIATE_TEST_SUITE_P(Table, RowPipeline, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PipelineCase>& i) {
                             // The name becomes part of the test's name, where googletest takes
                             // letters, digits and underscores, and no two cases may share one.
                             return std::string(i.param.name);
                         });

TEST(RowPipelineWriting, AFullDiskMidwayLeavesNothingBehind) {
    const fs::path dir =
        fs::path(testing::TempDir()) / ("row_pipeline_full_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Bytes file = Picture({"Colours256", 8, 1, false, 0});
    const std::string in = (dir / "in.pcx").string();
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    pcxtool::PcxInput input;
    std::string error;
    ASSERT_TRUE(pcxtool::LoadPcxInput(in, input, &error)) << error;
    const pcxtool::Options options;
    const std::string out = (dir / "out.ppm").string();
    pcxtool::ParallelRowsFrom(1);
    // The pixels come to 993 * 601 = 596793 bytes, so the failure strikes about halfway through
    // the output.
    pcxtool::FailOutputWritesAfter(300000, ENOSPC);
    const int status = pcxtool::ConvertLoaded(
        in, input, options, [&] { return pcxtool::MakePnmSink(options); },
        [&](size_t, size_t, const char*) { return out; });
    // Nothing between setting the failure and this line can return early, so neither setting leaks
    // into later tests.
    pcxtool::FailOutputWritesAfter(-1, 0);
    pcxtool::ParallelRowsFrom(size_t{4} << 20);
    EXPECT_EQ(status, pcxtool::kExitBadFile);
    // Anything besides the input counts, so a partial file left under a temporary name fails the
    // test too.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        files += e.path().filename() != "in.pcx";
    }
    EXPECT_EQ(files, 0u);
    fs::remove_all(dir);
}

// The map of a stream, made on threads, has a point at its start and then only places where a
// run begins for certain, each with the positions the stream covers before it, at most one a
// spacing and none missing where a byte below 0C0h lies in the spacing; stretches of nothing
// but high bytes hold none.
TEST(StreamMap, PointsAreRunStartsWithThePositionsBeforeThem) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 60; ++trial) {
        Bytes data(rng() % 5000);
        for (size_t i = 0; i < data.size(); ++i) {
            // Bytes 1400 to 2099 and 3500 to 4199 are all 0C0h or more, so at a spacing of 64
            // whole spacings there have no certain run start.
            const bool highStretch = (i / 700) % 3 == 2;
            data[i] =
                static_cast<uint8_t>(highStretch || rng() % 3 == 0 ? 0xC0 + rng() % 64 : rng());
        }
        // Four spacings and five values of the last argument have no common factor, so 20 trials
        // meet all pairs and 60 meet each pair three times.
        const size_t spacing = std::array<size_t, 4>{1, 7, 64, 1000}[trial % 4];
        const pcxtool::StreamMap map =
            pcxtool::MapStream(data, spacing, 1 + static_cast<unsigned>(trial % 5));
        ASSERT_FALSE(map.points.empty());
        EXPECT_EQ(map.points[0].byte, 0u);
        EXPECT_EQ(map.points[0].position, 0u);
        EXPECT_EQ(map.covered, pcxkit::rle::CoveredPositions(data));
        for (size_t k = 1; k < map.points.size(); ++k) {
            const pcxkit::rle::StreamPoint& p = map.points[k];
            ASSERT_GT(p.byte, map.points[k - 1].byte);
            // A byte below 0C0h is either a single pixel or the value that ends a pair, so a run
            // must begin right after it.
            ASSERT_LT(data[p.byte - 1], 0xC0) << "trial " << trial;
            ASSERT_EQ(p.position,
                      pcxkit::rle::CoveredPositions(std::span<const uint8_t>(data).first(p.byte)))
                << "trial " << trial;
        }
        // Every spacing that holds a place where a run begins for certain has its point.
        for (size_t from = 0; from < data.size(); from += spacing) {
            // The last index of the spacing, itself included: with 2500 bytes and a spacing of
            // 1000, the last round looks at 2000 to 2499. A result past it means that no start was
            // found.
            const size_t until = std::min(from + spacing, data.size()) - 1;
            const size_t start = pcxkit::rle::RunStartIn(data, from, until);
            if (start <= until) {
                EXPECT_TRUE(std::any_of(map.points.begin(), map.points.end(),
                                        [&](const auto& p) { return p.byte == start; }))
                    << "trial " << trial << " at " << from;
            }
        }
    }
}

}  // namespace
