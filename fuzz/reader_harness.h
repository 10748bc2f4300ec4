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

#include "fuzz/input_file.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/transfer/vesa_pcx_reader.h"
#include "toolkit/video/vesa_screen.h"
#include "toolkit/video/vga_regs.h"
#include "toolkit/video/vga_screen.h"

namespace fuzzing {

// Small enough that a hostile header cannot make one input take seconds, large enough that both
// the heap and the swap file are reached.
constexpr int32_t kHeap = 16384;
constexpr int64_t kDiskFree = 32768;
// AL bit 7 of a BIOS mode set: the mode is set again without clearing video memory, which
// would otherwise cost more than the whole decode of a small picture.
constexpr uint8_t kKeepVideoMemory = 0x80;
constexpr uint16_t kVesaMode = 0x101;  // 640 x 480, 256 colours, five 64 KB banks

inline void PrepareMachine() {
    static bool ready = false;
    if (ready) {
        return;
    }
    EnterScratchDirectory();
    pc::InstallMachine(std::make_unique<pc::Machine>(pc::MachineConfig{}));
    pcxkit::VgaRegsStartup();
    pcxkit::VgaScreenStartup();
    ready = true;
}

// Odd first bytes load through the swap file, even ones into memory.
inline bool UsesDisk(const uint8_t* data, size_t size) { return size > 0 && (data[0] & 1); }

template <class Reader, class Screen>
void LoadAndShow(Screen* screen, bool useDisk) {
    if (auto reader = pcxkit::Make<Reader>(kInputName, screen)) {
        reader->Load(useDisk);
        if (pcxkit::PcxStatus == pcxkit::pcxOk) {
            reader->ApplyPalette();
            if (auto placement = pcxkit::Make<pcxkit::TPlacement>(0, 0, 0, 0, reader->PicMaxX(),
                                                                  reader->PicMaxY())) {
                reader->Display(std::move(placement));
            }
        }
    }
}

// Everything the reader took must be back, and its swap file gone.
inline void CheckNothingKept(int32_t heapBefore) {
    if (dos::MemAvail() != heapBefore) {
        std::abort();
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        if (entry.path().filename() != kInputName) {
            std::abort();
        }
    }
}

inline void RunReader(const uint8_t* data, size_t size, uint8_t biosMode) {
    static bool modeSet = false;
    PrepareMachine();
    pc::Regs regs;
    regs.ax = modeSet ? (biosMode | kKeepVideoMemory) : biosMode;
    pc::TheMachine().Int10(regs);
    modeSet = true;
    dos::ResetHeap(kHeap);
    dos::SetDiskFree(kDiskFree);
    WriteInput(data, size);
    {
        auto screen = pcxkit::Make<pcxkit::TVgaScreen>();
        if (!screen) {
            std::abort();
        }
        LoadAndShow<pcxkit::TPcxReader>(screen.get(), UsesDisk(data, size));
    }
    CheckNothingKept(kHeap);
}

// The banked screen stays from one input to the next, as it does for a program showing one
// picture after another: setting the mode clears a megabyte of video memory each time.
inline void RunVesaReader(const uint8_t* data, size_t size) {
    static pcxkit::Owner<pcxkit::TVesaScreen> screen;
    static int32_t heapWithScreen = 0;
    PrepareMachine();
    if (!screen) {
        dos::ResetHeap(kHeap);
        screen = pcxkit::Make<pcxkit::TVesaScreen>();
        if (!screen) {
            std::abort();
        }
        screen->SetMode(kVesaMode);
        if (screen->CurrentMode != kVesaMode) {
            std::abort();
        }
        heapWithScreen = dos::MemAvail();
    }
    dos::SetDiskFree(kDiskFree);
    WriteInput(data, size);
    LoadAndShow<pcxkit::TVesaPcxReader>(screen.get(), UsesDisk(data, size));
    CheckNothingKept(heapWithScreen);
}

}  // namespace fuzzing
