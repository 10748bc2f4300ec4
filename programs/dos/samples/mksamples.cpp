// Paints the three sample pictures on an emulated screen and saves each with the toolkit's own
// writer, exactly as a program would capture its screen: COLOR256.PCX from a VESA 640 x 480
// 256-colour mode, COLOR16.PCX from the 16-colour 640 x 480 mode, THECOVER.PCX from mode 13h.
//
// Usage: mksamples DIRECTORY
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "programs/dos/samples/scenes.h"
#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/pcx_writer.h"
#include "toolkit/pcx/status.h"
#include "toolkit/pcx/video_memory.h"
#include "toolkit/transfer/bank_windows.h"
#include "toolkit/transfer/vesa_pcx_writer.h"
#include "toolkit/video/vesa_screen.h"
#include "toolkit/video/vga_regs.h"
#include "toolkit/video/vga_screen.h"

namespace {

using pcxkit::kBankBytes;
using pcxkit::kVideoSegment;

void SetBiosMode(uint8_t mode) {
    pc::Regs regs;
    // A mode number in AX leaves AH at 0, which is the video BIOS's set-mode function, so 0x13
    // here means "set mode 13h".
    regs.ax = mode;
    pc::TheMachine().Int10(regs);
}

// Puts a packed picture into a banked VBE mode, row by row through the write window.
void PutBanked(pcxkit::TVesaScreen& screen, const samples::IndexedPicture& picture) {
    uint16_t window = 0, segment = 0;
    screen.WriteWindow(window, segment);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = &picture.pixels[static_cast<size_t>(y) * picture.width];
        uint32_t linear = static_cast<uint32_t>(y) * screen.BytesPerScanLine();
        uint32_t left = static_cast<uint32_t>(picture.width);
        while (left > 0) {
            // A row may straddle two banks, so it is cut at the bank's end. With 640 bytes per
            // scan line and 65536-byte banks, row 102 starts at 65280: 256 bytes end bank 0 and
            // the other 384 start bank 1.
            const uint32_t offset = linear % kBankBytes;
            const uint32_t piece = std::min(left, kBankBytes - offset);
            // The bank has to be selected before the write, because the offset only tells where in
            // the bank the bytes go.
            screen.SetBank(static_cast<uint8_t>(window), static_cast<uint8_t>(linear / kBankBytes));
            pc::TheMachine().WriteBlock(kVideoSegment, static_cast<uint16_t>(offset), row, piece);
            row += piece;
            linear += piece;
            left -= piece;
        }
    }
    screen.ResetBanks();
}

// Puts a 16-colour picture into the planar mode, one plane at a time.
void PutPlanar(const samples::IndexedPicture& picture, uint16_t columns) {
    // One bit per pixel: columns must be at least an eighth of the picture's width, rounded up, as
    // x / 8 is not checked against it.
    std::vector<uint8_t> planeRow(columns);
    for (uint8_t plane = 0; plane < 4; ++plane) {
        // The four planes share the same addresses, so each pass writes the same offsets and only
        // this selection tells them apart.
        pcxkit::SelectWritePlane(plane);
        for (int y = 0; y < picture.height; ++y) {
            // Bits are only ORed in below, so those of the row before must go first.
            std::fill(planeRow.begin(), planeRow.end(), 0);
            for (int x = 0; x < picture.width; ++x) {
                // Bit n of the colour index belongs to plane n: colour 5 (binary 0101) sets its
                // pixel in planes 0 and 2.
                if (picture.At(x, y) & (1 << plane)) {
                    // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
                    planeRow[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
            pc::TheMachine().WriteBlock(kVideoSegment, static_cast<uint16_t>(y * columns),
                                        planeRow.data(), planeRow.size());
        }
    }
}

// The screen must already hold the picture and its palette. The caller keeps the screen; the
// region is handed over to the writer.
template <typename Writer, typename Screen>
bool Save(const char* name, Screen* screen, const samples::IndexedPicture& picture) {
    auto writer = pcxkit::Make<Writer>(name, screen);
    // Corners are inclusive, so 640 x 480 becomes (0, 0) to (639, 479).
    auto region = pcxkit::Make<pcxkit::TBox>(0, 0, static_cast<int16_t>(picture.width - 1),
                                             static_cast<int16_t>(picture.height - 1));
    if (!writer || !region) {
        std::fprintf(stderr, "mksamples: cannot create %s (status %d)\n", name, pcxkit::PcxStatus);
        return false;
    }
    writer->Save(std::move(region));
    // The outcome of the save is read from the shared PcxStatus, so it is checked before other
    // toolkit calls can change it.
    if (pcxkit::PcxStatus != pcxkit::pcxOk) {
        std::fprintf(stderr, "mksamples: writing %s failed (status %d)\n", name, pcxkit::PcxStatus);
        return false;
    }
    return true;
}

bool MakeColor256() {
    const samples::IndexedPicture picture = samples::PaintSunsetLake();
    auto screen = pcxkit::Make<pcxkit::TVesaScreen>();
    if (!screen) {
        std::fprintf(stderr, "mksamples: the emulated adapter offers no VESA screen\n");
        return false;
    }
    screen->SetMode(0x101);
    PutBanked(*screen, picture);
    screen->SetColorBlock(0, 256, picture.palette.data());
    return Save<pcxkit::TVesaPcxWriter>("COLOR256.PCX", screen.get(), picture);
}

bool MakeColor16() {
    const samples::IndexedPicture picture = samples::PaintMoonlitCottage();
    auto screen = pcxkit::Make<pcxkit::TVgaScreen>();
    if (!screen) {
        return false;
    }
    SetBiosMode(0x12);
    // The mode was set through the BIOS and not through the screen object, which is told of it
    // before Columns() is asked for.
    screen->ModeChanged();
    PutPlanar(picture, screen->Columns());
    screen->SetColorBlock(0, 16, picture.palette.data());
    return Save<pcxkit::TPcxWriter>("COLOR16.PCX", screen.get(), picture);
}

bool MakeCover() {
    const samples::IndexedPicture picture = samples::PaintCover();
    auto screen = pcxkit::Make<pcxkit::TVgaScreen>();
    if (!screen) {
        return false;
    }
    SetBiosMode(0x13);
    screen->ModeChanged();
    // 320 x 200 at one byte per pixel is 64000 bytes, which fits one segment, so a single copy
    // does without banks.
    pc::TheMachine().WriteBlock(kVideoSegment, 0, picture.pixels.data(), picture.pixels.size());
    // The palette follows the mode set, as the BIOS loads its default colours with a new mode.
    screen->SetColorBlock(0, 256, picture.palette.data());
    return Save<pcxkit::TPcxWriter>("THECOVER.PCX", screen.get(), picture);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksamples DIRECTORY\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    // Save uses bare file names, so the working directory decides where the pictures land.
    if (error || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "mksamples: cannot use the directory %s\n", argv[1]);
        return 1;
    }
    // A machine of its own with no presenter: nothing is shown and nothing waits.
    pc::MachineConfig config;
    // 640 x 480 in 256 colours takes 307200 bytes, more than a plain VGA's 256 KB.
    config.vramKb = 1024;
    pc::InstallMachine(std::make_unique<pc::Machine>(config));
    dos::ResetHeap(16 * 1024 * 1024);
    pcxkit::VgaRegsStartup();
    pcxkit::VgaScreenStartup();
    // The first failure stops the rest; files already written stay.
    const bool ok = MakeColor256() && MakeColor16() && MakeCover();
    // The screens were locals of the functions above, so they are gone before the machine is.
    pc::InstallMachine(nullptr);
    return ok ? 0 : 1;
}
