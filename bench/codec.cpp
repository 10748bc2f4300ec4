// The PCX codec at work: decoding a 1024 x 768 256-colour picture into memory and into the swap
// file, a 16-colour 640 x 480 picture loaded and drawn on a packed screen, and a 1024 x 768
// packed VESA screen saved, each beside a plain memcpy of the same number of picture bytes.
// The goal for decoding into memory is at least 500 MB of picture a second on photographic
// content.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/rle.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/transfer/vesa_pcx_reader.h"
#include "toolkit/transfer/vesa_pcx_writer.h"

namespace {

using namespace pcxkit;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kPlanarWidth = 640;
constexpr int kPlanarHeight = 480;
constexpr int32_t kHeap = 64 * 1024 * 1024;

// A scratch directory, the machine and a heap large enough for every picture here.
class Workspace {
public:
    Workspace() {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "pcxbenchXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        pc::MachineConfig config;
        config.fastTime = true;
        pc::InstallMachine(std::make_unique<pc::Machine>(config));
        dos::ResetHeap(kHeap);
        dos::SetDiskFree(1'000'000'000);
    }
    ~Workspace() {
        pc::InstallMachine(nullptr);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path previous_, dir_;
};

// Photographic content: smooth light with grain, so runs are rare and short.
std::vector<uint8_t> Photo(int width, int height) {
    std::mt19937 gen(1);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int light = (x * 3 + y * 2) / 8 + static_cast<int>(gen() % 9);
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(light);
        }
    }
    return pixels;
}

void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    dos::File file;
    file.Assign(name);
    file.Rewrite();
    file.BlockWrite(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
}

std::vector<uint8_t> Header(uint8_t bits, uint8_t planes, int width, int height, int bytesPerLine) {
    std::vector<uint8_t> h(kPcxFileHeaderSize, 0);
    TPcxHeader& header = *reinterpret_cast<TPcxHeader*>(h.data());
    header.Manufacturer = kPcxManufacturer;
    header.Version = kPcxVersion;
    header.Encoding = kPcxEncodingRle;
    header.BitsPerPixel = bits;
    header.XMax = static_cast<int16_t>(width - 1);
    header.YMax = static_cast<int16_t>(height - 1);
    header.NPlanes = planes;
    header.BytesPerLine = static_cast<int16_t>(bytesPerLine);
    return h;
}

void Write256File(const std::string& name) {
    const std::vector<uint8_t> pixels = Photo(kWidth, kHeight);
    std::vector<uint8_t> file = Header(8, 1, kWidth, kHeight, kWidth);
    for (int y = 0; y < kHeight; ++y) {
        rle::EncodeSegment(std::span(pixels).subspan(static_cast<size_t>(y) * kWidth, kWidth),
                           file);
    }
    file.push_back(kPcxPaletteMarker);
    file.resize(file.size() + kPcxPaletteSize, 0x80);
    WriteFile(name, file);
}

void Write16File(const std::string& name) {
    const int bytesPerLine = kPlanarWidth / 8;
    const std::vector<uint8_t> planes = Photo(bytesPerLine * 4, kPlanarHeight);
    std::vector<uint8_t> file = Header(1, 4, kPlanarWidth, kPlanarHeight, bytesPerLine);
    for (int y = 0; y < kPlanarHeight; ++y) {
        for (int k = 0; k < 4; ++k) {
            rle::EncodeSegment(std::span(planes).subspan(
                                   (static_cast<size_t>(y) * 4 + k) * bytesPerLine, bytesPerLine),
                               file);
        }
    }
    WriteFile(name, file);
}

Owner<TVesaScreen> VesaScreen(uint16_t mode) {
    auto screen = Make<TVesaScreen>();
    if (!screen) {
        std::abort();
    }
    screen->SetMode(mode);
    return screen;
}

void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    // The copy goes one cache line into its block: with source and destination at the same
    // offset in their pages this processor's memcpy runs ten times slower for some sizes, which
    // would make a poor yardstick.
    constexpr size_t kDestinationOffset = 64;
    std::vector<uint8_t> from(bytes, 1), to(bytes + kDestinationOffset);
    for (auto _ : state) {
        std::memcpy(to.data() + kDestinationOffset, from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Memcpy)->Arg(kWidth* kHeight)->Arg(kPlanarWidth* kPlanarHeight);

// The run-length decoder alone, over the encoded rows held in memory: what Load costs beyond
// reading the file and making the lines.
void BM_DecodeRowsFromMemory(benchmark::State& state) {
    const std::vector<uint8_t> pixels = Photo(kWidth, kHeight);
    std::vector<uint8_t> encoded;
    for (int y = 0; y < kHeight; ++y) {
        rle::EncodeSegment(std::span(pixels).subspan(static_cast<size_t>(y) * kWidth, kWidth),
                           encoded);
    }
    std::vector<uint8_t> line(kWidth);
    for (auto _ : state) {
        rle::SpanSource source(encoded);
        for (int y = 0; y < kHeight; ++y) {
            rle::DecodeLine(source, line, kWidth);
            benchmark::DoNotOptimize(line.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
    state.counters["encoded_bytes"] = static_cast<double>(encoded.size());
}
BENCHMARK(BM_DecodeRowsFromMemory)->Unit(benchmark::kMillisecond);

// The run-length encoder alone, each row into a buffer in memory: what saving costs beyond
// reading video memory and writing the file.
void BM_EncodeRowsIntoMemory(benchmark::State& state) {
    const std::vector<uint8_t> pixels = Photo(kWidth, kHeight);
    std::vector<uint8_t> encoded(rle::MaxEncodedSize(kWidth));
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const std::size_t n = rle::EncodeSegment(
                std::span(pixels).subspan(static_cast<size_t>(y) * kWidth, kWidth),
                std::span<uint8_t>(encoded));
            benchmark::DoNotOptimize(n);
            benchmark::DoNotOptimize(encoded.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_EncodeRowsIntoMemory)->Unit(benchmark::kMillisecond);

void DecodePicture(benchmark::State& state, bool useDisk) {
    Workspace workspace;
    Write256File("PHOTO.PCX");
    auto screen = VesaScreen(0x105);
    for (auto _ : state) {
        auto reader = Make<TVesaPcxReader>("PHOTO.PCX", screen.get());
        reader->Load(useDisk);
        if (PcxStatus != pcxOk || reader->UseDisk != (useDisk ? 1 : 0)) {
            state.SkipWithError("the picture did not load where it should");
            break;
        }
        benchmark::DoNotOptimize(reader->Lines.get());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_Decode256IntoMemory(benchmark::State& state) { DecodePicture(state, false); }
BENCHMARK(BM_Decode256IntoMemory)->Unit(benchmark::kMillisecond);

void BM_Decode256IntoSwapFile(benchmark::State& state) { DecodePicture(state, true); }
BENCHMARK(BM_Decode256IntoSwapFile)->Unit(benchmark::kMillisecond);

void BM_Show16ColourOnPackedScreen(benchmark::State& state) {
    Workspace workspace;
    Write16File("PLANES.PCX");
    auto screen = VesaScreen(0x101);
    for (auto _ : state) {
        auto reader = Make<TVesaPcxReader>("PLANES.PCX", screen.get());
        reader->Load(false);
        reader->Display(Make<TPlacement>(0, 0, 0, 0, reader->PicMaxX(), reader->PicMaxY()));
        if (PcxStatus != pcxOk) {
            state.SkipWithError("the picture was not shown");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kPlanarWidth} * kPlanarHeight);
}
BENCHMARK(BM_Show16ColourOnPackedScreen)->Unit(benchmark::kMillisecond);

void BM_SaveVesaScreen(benchmark::State& state) {
    Workspace workspace;
    auto screen = VesaScreen(0x105);
    const std::vector<uint8_t> pixels = Photo(kWidth, kHeight);
    std::memcpy(pc::TheMachine().Vram(), pixels.data(), pixels.size());
    for (auto _ : state) {
        auto writer = Make<TVesaPcxWriter>("SAVED.PCX", screen.get());
        writer->Save(Make<TBox>(0, 0, kWidth - 1, kHeight - 1));
        if (PcxStatus != pcxOk) {
            state.SkipWithError("the screen was not saved");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_SaveVesaScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
