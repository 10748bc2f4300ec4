/*
 * Holds the start-up, mode, key and reporting steps that the DOS programs call around their own
 * work. The reports turn the results kept in TShownPicture, and the shared PcxStatus after a save,
 * into one console line each. They write to the console, so the programs close graphics before
 * calling them.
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
    const int16_t index = pcxkit::VesaModeIndex(mode);
    // Both ends are checked before the mode is set, so on false neither the display mode nor the
    // screen object has been touched.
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
    // An equal head and tail mean an empty buffer. Without this step the key would stay there and
    // the next WaitKey would return at once.
    machine.PokeWord(pc::bda::kSegment, pc::bda::kKeyboardTail,
                     machine.PeekWord(pc::bda::kSegment, pc::bda::kKeyboardHead));
}

std::string IntToStr(int32_t value) { return std::to_string(value); }

void ReportDamage(std::string_view input, const TShownPicture& shown) {
    if (!shown.Damaged()) {
        return;
    }
    std::string line = std::string(input) + " is damaged: ";
    // No row got data here, so there is no row number to name; a count of 30 of 48 takes the other
    // branch.
    if (shown.DataRows == 0) {
        line += "it holds no picture data.";
    } else {
        line += "its picture data end in row " + IntToStr(shown.DataRows) + " of " +
                IntToStr(shown.Rows) + ".";
    }
    dos::WriteLn(line);
}

namespace {

// Why a picture was not shown whole, so nothing was saved.
std::string WhyNotShown(std::string_view input, const TShownPicture& shown) {
    const std::string name(input);
    switch (shown.Status) {
        case pcxkit::pcxNoRoom:
            // Shortfall is consulted for this status alone. ShowPicture also sets pcxNoRoom when
            // it cannot make the placement, and with None the text falls through to plain lack of
            // memory.
            switch (shown.Shortfall) {
                case pcxkit::TLoadShortfall::LinesTooLong:
                    return name + " has rows too long to load";
                case pcxkit::TLoadShortfall::NoRoom:
                    return "there is no room for " + name + " in memory or on the disk";
                case pcxkit::TLoadShortfall::SwapFile:
                    return "the swap file for " + name + " could not be written to the disk";
                case pcxkit::TLoadShortfall::None:
                    break;
            }
            return "there is not enough memory";
        case pcxkit::pcxSwapRead:
            return "the swap file for " + name + " could not be read back";
        case pcxkit::pcxBadKind:
        case pcxkit::pcxBadScreen:
        case pcxkit::pcxBadSource:
        case pcxkit::pcxOffScreen:
            return name + " cannot be shown on this screen";
        default:
            return name + " could not be loaded whole";
    }
}

}  // namespace

void ReportNotWritten(std::string_view output, std::string_view input, const TShownPicture& shown) {
    std::string why;
    if (!shown.Whole) {
        why = WhyNotShown(input, shown);
    } else {
        // Whole means the picture was shown and a save was tried, so PcxStatus now describes the
        // save. It is shared, so call this before another toolkit step changes it.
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
