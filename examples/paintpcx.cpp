// paintpcx: paints a pattern on an emulated VGA screen in mode 13h (320 x 200, 256 colours) and
// saves the screen with the toolkit's writer as PAINTED.PCX in the current directory, as a DOS
// program would capture its screen. Nothing is shown: the machine has no window.
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/pcx_writer.h"
#include "toolkit/pcx/status.h"
#include "toolkit/pcx/video_memory.h"
#include "toolkit/video/vga_regs.h"
#include "toolkit/video/vga_screen.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

bool Paint() {
    auto screen = pcxkit::Make<pcxkit::TVgaScreen>();
    if (!screen) {
        return false;
    }
    pc::Regs regs;
    regs.ax = 0x13;  // the BIOS call that sets mode 13h
    pc::TheMachine().Int10(regs);
    screen->ModeChanged();

    // Diagonal bands of all 256 colours, over a palette that runs from blue through red.
    std::vector<uint8_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            pixels[y * kWidth + x] = static_cast<uint8_t>((x + y) % 256);
        }
    }
    pc::TheMachine().WriteBlock(pcxkit::kVideoSegment, 0, pixels.data(), pixels.size());
    std::vector<uint8_t> palette(256 * 3);  // the DAC's 6-bit form, 0..63
    for (int i = 0; i < 256; ++i) {
        palette[i * 3] = static_cast<uint8_t>(i / 4);
        palette[i * 3 + 1] = 0;
        palette[i * 3 + 2] = static_cast<uint8_t>(63 - i / 4);
    }
    screen->SetColorBlock(0, 256, palette.data());

    auto writer = pcxkit::Make<pcxkit::TPcxWriter>("PAINTED.PCX", screen.get());
    auto region = pcxkit::Make<pcxkit::TBox>(int16_t{0}, int16_t{0}, int16_t{kWidth - 1},
                                             int16_t{kHeight - 1});
    if (!writer || !region) {
        return false;
    }
    writer->Save(std::move(region));
    return pcxkit::PcxStatus == pcxkit::pcxOk;
}

}  // namespace

int main() {
    pc::InstallMachine(std::make_unique<pc::Machine>(pc::MachineConfig{}));
    dos::ResetHeap(4 * 1024 * 1024);
    pcxkit::VgaRegsStartup();
    pcxkit::VgaScreenStartup();
    const bool ok = Paint();
    pc::InstallMachine(nullptr);
    if (!ok) {
        std::fprintf(stderr, "paintpcx: PAINTED.PCX could not be written (status %d)\n",
                     pcxkit::PcxStatus);
        return 1;
    }
    std::printf("paintpcx: wrote PAINTED.PCX, %d x %d in 256 colours\n", kWidth, kHeight);
    return 0;
}
