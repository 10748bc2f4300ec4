// What the DOS programs share: the toolkit's unit start-ups, WaitKey, and the show and save
// steps of the copy-and-show programs, for either kind of screen, reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/object/object.h"
#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/pcx_reader.h"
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

// What ShowPicture did, and what the reader found: Opened when the reader could be created,
// Whole when the whole picture was loaded and drawn; the picture's last column and row; the
// status of the step that failed and, for a load, why (TPcxReader::Shortfall); and, when the
// file's picture data end before its last row, how many rows got any of them (else -1) of the
// rows decoded.
struct TShownPicture {
    bool Opened = false;
    bool Whole = false;
    int16_t MaxX = 0;
    int16_t MaxY = 0;
    int16_t Status = pcxkit::pcxOk;
    pcxkit::TLoadShortfall Shortfall = pcxkit::TLoadShortfall::None;
    int32_t DataRows = -1;
    int32_t Rows = 0;

    bool Damaged() const { return Opened && DataRows >= 0; }
};

// Opens the picture on the screen, loads it, and shows the whole of it from the top-left corner.
// A picture that does not load is not drawn; one whose data end early is drawn as loaded.
template <typename Reader, typename Screen>
TShownPicture ShowPicture(std::string_view name, Screen* screen) {
    TShownPicture shown;
    auto reader = pcxkit::Make<Reader>(name, screen);
    if (!reader) {
        shown.Status = pcxkit::PcxStatus;
        return shown;
    }
    shown.Opened = true;
    reader->Load(false);
    shown.Status = pcxkit::PcxStatus;
    shown.Shortfall = reader->Shortfall();
    shown.DataRows = reader->DataRows();
    shown.Rows = reader->DecodedRows();
    if (pcxkit::PcxStatus != pcxkit::pcxOk) {
        return shown;
    }
    shown.MaxX = reader->PicMaxX();
    shown.MaxY = reader->PicMaxY();
    reader->ApplyPalette();
    if (auto placement = pcxkit::Make<pcxkit::TPlacement>(0, 0, 0, 0, shown.MaxX, shown.MaxY)) {
        reader->Display(std::move(placement));
        shown.Status = pcxkit::PcxStatus;
        shown.Whole = pcxkit::PcxStatus == pcxkit::pcxOk;
    } else {
        shown.Status = pcxkit::pcxNoRoom;
    }
    return shown;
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

// The last words of the copy and show programs, in text mode. ReportDamage writes one console
// line when the input's picture data end before its last row ("COLOR256.PCX is damaged: its
// picture data end in row 30 of 48."), nothing otherwise. ReportNotWritten writes the line that
// says the output was not written and why: the disk, the swap file or the input ("TEST256.PCX
// was not written: the disk is full or cannot be written."). On a picture not shown whole
// nothing was saved.
void ReportDamage(std::string_view input, const TShownPicture& shown);
void ReportNotWritten(std::string_view output, std::string_view input, const TShownPicture& shown);

}  // namespace programs
