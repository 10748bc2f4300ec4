/*
 * Gives the DOS programs their common steps around the picture work: unit start-up, entering a
 * VESA mode, waiting for a key and explaining a failed save. The start-up comes before a program
 * makes its screen object. The failure report relies on the global PcxStatus, so it has to run
 * before another toolkit call replaces the status left by the save.
 */
#include "programs/dos/program_units.h"

#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "toolkit/setup/vesa_mode_table.h"
#include "toolkit/video/vga_regs.h"
#include "toolkit/video/vga_screen.h"

namespace programs {

void StartToolkitUnits() {
    pcxkit::VgaRegsStartup();
    pcxkit::VgaScreenStartup();
}

bool EnterLargestVesaMode(pcxkit::TVesaScreen& screen) {
    const int16_t mode = graph::GetMaxMode();
    // The index is checked at both ends before the mode is set, so a false return leaves the
    // display mode as it was.
    const int16_t index = pcxkit::VesaModeIndex(mode);
    if (index < 0 || index >= static_cast<int16_t>(pcxkit::VesaModeTable.size())) {
        return false;
    }
    graph::SetGraphMode(mode);
    screen.SetMode(pcxkit::VesaModeTable[static_cast<size_t>(index)]);
    return true;
}

void WaitKey() {
    while (!dos::KeyPressed()) {
    }
    pc::Machine& machine = pc::TheMachine();
    machine.PokeWord(pc::bda::kSegment, pc::bda::kKeyboardTail,
                     machine.PeekWord(pc::bda::kSegment, pc::bda::kKeyboardHead));
}

std::string IntToStr(int32_t value) { return std::to_string(value); }

void ReportNotWritten(std::string_view output, std::string_view input, bool shown) {
    std::string why;
    // This is tested first because PcxStatus would then not describe a save, none having been
    // tried. For TEST16.PCX and COLOR16.PCX the line reads "TEST16.PCX was not written:
    // COLOR16.PCX could not be loaded whole."
    if (!shown) {
        why = std::string(input) + " could not be loaded whole";
    } else {
        switch (pcxkit::PcxStatus) {
            case pcxkit::pcxSetupFailed:
                why = "it cannot be created in this directory";
                break;
            case pcxkit::pcxHeaderWrite:
            case pcxkit::pcxImageWrite:
            case pcxkit::pcxPaletteWrite:
            case pcxkit::pcxFinishWrite:
                why = "the disk is full or cannot be written";
                break;
            case pcxkit::pcxNoRoom:
                why = "there is not enough memory";
                break;
            default:
                why = "the picture could not be captured";
                break;
        }
    }
    dos::WriteLn(std::string(output) + " was not written: " + why + ".");
}

}  // namespace programs
