// What the reader, loader, writer, transfer and interop tests share: a fresh emulated PC, a known
// DOS heap, disk figure and clock, a scratch directory made the current one, small PCX files
// made with the shared builder, and walks over line lists and video memory.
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

#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "tests/support/pcx_builder.h"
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

using test::EncodePlain;
using test::PcxBuilder;

inline void WriteHostFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline void WriteHostFile(const std::string& name, const PcxBuilder& file) {
    WriteHostFile(name, file.File());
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
