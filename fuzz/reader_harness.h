// Drives the toolkit's reader over one fuzz input as a program would: the bytes become a file,
// a reader is opened on it against a screen in the given mode, the picture is loaded (into memory
// or, when the first byte is odd, through the swap file), its palette applied and the whole
// picture displayed. Everything runs on a machine and in a directory of the harness's own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/video/vga_regs.h"
#include "toolkit/video/vga_screen.h"

namespace fuzzing {

// Small enough that a hostile header cannot make one input take seconds, large enough that both
// the heap and the swap file are reached.
constexpr int32_t kHeap = 409600;
constexpr int64_t kDiskFree = 4 * 1024 * 1024;

inline void EnterScratchDirectory() {
    static bool done = false;
    if (done) return;
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("pcxkit-fuzz-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    if (chdir(dir.c_str()) != 0) std::abort();
    done = true;
}

inline void RunReader(const uint8_t* data, size_t size, uint8_t biosMode) {
    EnterScratchDirectory();
    static bool machineReady = false;
    if (!machineReady) {
        pc::InstallMachine(std::make_unique<pc::Machine>(pc::MachineConfig{}));
        pcxkit::VgaRegsStartup();
        pcxkit::VgaScreenStartup();
        machineReady = true;
    }
    pc::Regs regs;
    regs.ax = biosMode;
    pc::TheMachine().Int10(regs);
    dos::ResetHeap(kHeap);
    dos::SetDiskFree(kDiskFree);

    const bool useDisk = size > 0 && (data[0] & 1);
    if (FILE* f = std::fopen("FUZZ.PCX", "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    {
        auto screen = pcxkit::Make<pcxkit::TVgaScreen>();
        if (!screen) std::abort();
        if (auto reader = pcxkit::Make<pcxkit::TPcxReader>("FUZZ.PCX", screen.get())) {
            reader->Load(useDisk);
            if (pcxkit::PcxStatus == pcxkit::pcxOk) {
                reader->ApplyPalette();
                if (auto placement = pcxkit::Make<pcxkit::TPlacement>(0, 0, 0, 0, reader->PicMaxX(), reader->PicMaxY()))
                    reader->Display(std::move(placement));
            }
        }
    }
    // Everything the reader took must be back, and its swap file gone.
    if (dos::MemAvail() != kHeap) std::abort();
}

}  // namespace fuzzing
