// What the DOS programs share: the toolkit's unit start-ups, WaitKey, and the show and save
// steps of the copy-and-show programs, for either kind of screen, reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/object/object.h"
#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/status.h"
#include "toolkit/video/vesa_screen.h"

namespace programs {

// The start-up steps of the toolkit units every program links, in link order: the adapter probe
// of the register unit, then the screen unit's status reset.
void StartToolkitUnits();

// The VESA programs' mode step: the largest mode the 256-colour driver offers, then the screen
// object told which VBE mode that is. False when the driver offers no VESA mode (its highest
// mode is 0, which has no entry in the mode table): the caller then ends quietly.
bool EnterLargestVesaMode(pcxkit::TVesaScreen& screen);

// Waits until a key is pressed, then empties the BIOS keyboard buffer by setting its tail to its
// head: the key is never read, and one burst of typed-ahead keys satisfies one wait.
void WaitKey();

// The decimal digits of a number, as the programs put numbers into their texts.
std::string IntToStr(int32_t value);

// Opens the picture on the screen, loads it, and shows the whole of it from the top-left corner.
// False only when the reader cannot be created; a picture that does not load is not drawn.
// The shown picture's last column and row go to *shownMaxX and *shownMaxY when given, and
// *shown (when given) tells whether the whole picture was loaded and drawn.
template <typename Reader, typename Screen>
bool ShowPicture(std::string_view name, Screen* screen, int16_t* shownMaxX = nullptr,
                 int16_t* shownMaxY = nullptr, bool* shown = nullptr) {
    if (shown) {
        *shown = false;
    }
    auto reader = pcxkit::Make<Reader>(name, screen);
    if (!reader) {
        return false;
    }
    reader->Load(false);
    if (pcxkit::PcxStatus != pcxkit::pcxOk) {
        return true;
    }
    const int16_t maxX = reader->PicMaxX();
    const int16_t maxY = reader->PicMaxY();
    if (shownMaxX) {
        *shownMaxX = maxX;
    }
    if (shownMaxY) {
        *shownMaxY = maxY;
    }
    reader->ApplyPalette();
    if (auto placement = pcxkit::Make<pcxkit::TPlacement>(0, 0, 0, 0, maxX, maxY)) {
        reader->Display(std::move(placement));
        if (shown) {
            *shown = pcxkit::PcxStatus == pcxkit::pcxOk;
        }
    }
    return true;
}

// Writes the screen rectangle (0, 0)-(maxX, maxY) into the file; true when it is in place. On
// false the file of that name, if any, is as it was, and PcxStatus says which step failed.
template <typename Writer, typename Screen>
bool SavePicture(std::string_view name, Screen* screen, int16_t maxX, int16_t maxY) {
    // A writer the heap has no room for never runs its Init to say so.
    pcxkit::PcxStatus = pcxkit::pcxNoRoom;
    auto writer = pcxkit::Make<Writer>(name, screen);
    if (!writer) {
        return false;
    }
    auto region = pcxkit::Make<pcxkit::TBox>(0, 0, maxX, maxY);
    if (!region) {
        pcxkit::PcxStatus = pcxkit::pcxNoRoom;
        return false;
    }
    writer->Save(std::move(region));
    return pcxkit::PcxStatus == pcxkit::pcxOk;
}

// The copy programs' last word, in text mode, when their output was not written: one console
// line naming the file and why ("TEST256.PCX was not written: the disk is full."). `shown` is
// whether the input picture was shown whole; when it was not, nothing was saved.
void ReportNotWritten(std::string_view output, std::string_view input, bool shown);

}  // namespace programs
