// What the reader, loader, writer, transfer and interop tests share: a fresh emulated PC, a known
// DOS heap, disk figure and clock, a scratch directory made the current one, small PCX files
// built byte by byte, and walks over line lists and video memory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codec/pcx_header.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "toolkit/pcx/line_list.h"
#include "toolkit/video/vesa_screen.h"
#include "toolkit/video/vga_screen.h"

namespace pcxkit::readertest {

constexpr int32_t kHeap = 409600;
constexpr int64_t kDiskFree = 100'000'000;
using Bytes = std::vector<uint8_t>;

class PcxTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "pcxXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        Install(pc::MachineConfig{});
        dos::ResetHeap(kHeap);
        dos::SetDiskFree(kDiskFree);
        dos::SetTime({10, 5, 7, 0});
        dos::IOResult();
        heapAtStart_ = dos::MemAvail();
    }

    void TearDown() override {
        // Every object a test made is gone by now: the heap must be whole again.
        EXPECT_EQ(dos::MemAvail(), heapAtStart_) << "heap blocks were not given back";
        pc::InstallMachine(nullptr);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    static void Install(pc::MachineConfig config) {
        config.fastTime = true;
        pc::InstallMachine(std::make_unique<pc::Machine>(std::move(config)));
    }

    static pc::Machine& Machine() { return pc::TheMachine(); }

    // A BIOS mode (below 100h) or a VBE mode.
    static void SetVideoMode(uint16_t mode) {
        pc::Regs regs;
        if (mode < 0x100) {
            regs.ax = mode;
        } else {
            regs.ax = 0x4F02;
            regs.bx = mode;
        }
        Machine().Int10(regs);
    }

    static void SetDac(int index, uint8_t r, uint8_t g, uint8_t b) {
        Machine().Out(0x3C8, static_cast<uint8_t>(index));
        Machine().Out(0x3C9, r);
        Machine().Out(0x3C9, g);
        Machine().Out(0x3C9, b);
    }

    static Bytes Dac(int first = 0, int count = 256) {
        const uint8_t* dac = Machine().Dac();
        return Bytes(dac + first * 3, dac + (first + count) * 3);
    }

    std::filesystem::path previous_;
    std::filesystem::path dir_;
    int32_t heapAtStart_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Files.

struct HeaderFields {
    uint8_t manufacturer = 10;
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint8_t bitsPerPixel = 8;
    int16_t xMin = 0, yMin = 0, xMax = 3, yMax = 1;
    uint8_t planes = 1;
    uint16_t bytesPerLine = 4;
    Bytes colorMap = {};  // up to 48 bytes
};

inline Bytes HeaderBytes(const HeaderFields& s) {
    Bytes h(kPcxFileHeaderSize, 0);
    auto word = [&h](size_t at, uint16_t v) {
        h[at] = static_cast<uint8_t>(v & 0xFF);
        h[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    h[0] = s.manufacturer;
    h[1] = s.version;
    h[2] = s.encoding;
    h[3] = s.bitsPerPixel;
    word(4, static_cast<uint16_t>(s.xMin));
    word(6, static_cast<uint16_t>(s.yMin));
    word(8, static_cast<uint16_t>(s.xMax));
    word(10, static_cast<uint16_t>(s.yMax));
    std::copy(s.colorMap.begin(), s.colorMap.end(), h.begin() + 16);
    h[65] = s.planes;
    word(66, s.bytesPerLine);
    word(68, 1);
    return h;
}

// Each byte as itself, or as a run of one when it looks like a count byte: the plainest valid
// encoding, independent of the codec under test.
inline Bytes EncodePlain(const Bytes& raw) {
    Bytes out;
    for (uint8_t b : raw) {
        if (b >= 0xC0) {
            out.push_back(0xC1);
        }
        out.push_back(b);
    }
    return out;
}

// The trailer of a 256-colour file: the marker, then 768 components.
inline Bytes Trailer(const Bytes& palette) {
    Bytes t(kPcxTrailerSize, 0);
    t[0] = kPcxPaletteMarker;
    std::copy_n(palette.begin(), std::min(palette.size(), kPcxPaletteSize), t.begin() + 1);
    return t;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

inline void WriteHostFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadHostFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------------------------
// Line lists and video memory.

inline std::vector<Bytes> LinesOf(TLineList& list) {
    std::vector<Bytes> lines;
    for (TScanLine* line = list.First(); line != nullptr; line = list.Next(line)) {
        lines.emplace_back(line->Data, line->Data + line->Size);
    }
    return lines;
}

// Bytes of a packed frame buffer (mode 13h or a VESA packed mode) from a linear address.
inline Bytes Vram(size_t linear, size_t count) {
    const uint8_t* v = pc::TheMachine().Vram();
    return Bytes(v + linear, v + linear + count);
}

inline Bytes PlaneBytes(int plane, size_t offset, size_t count) {
    const uint8_t* p = pc::TheMachine().Plane(plane);
    return Bytes(p + offset, p + offset + count);
}

}  // namespace pcxkit::readertest
