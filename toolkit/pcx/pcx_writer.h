// The PCX writer: saves a rectangle of the bound screen as a new PCX file, the header filled from
// the rectangle and the screen's palette registers, every row captured from video memory and
// run-length encoded, and on packed screens the 256-colour palette trailer at the end.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/pcx_file.h"
#include "toolkit/pcx/scan_line.h"

namespace pcxkit {

class TPcxWriter : public TPcxFile {
public:
    TPcxWriter() = default;

    // Binds the name and screen and creates the file, replacing one of that name; false (with
    // everything given back) when the screen is unusable or the file cannot be created.
    bool Init(std::string_view Name, TVgaScreen* Screen);

    // --- Virtual slots after the five of TPcxFile, in order. CapturePlanar and CapturePacked
    // are defined in toolkit/transfer/vga_capture.cpp: reading video memory is the transfer
    // subsystem's work, so it defines these slots for every writer and the VESA writer's
    // overrides beside them.
    ~TPcxWriter() override;          // 0 `Done`: closes the file
    virtual void FillHeader();       // 5
    virtual void WriteImage();       // 6
    virtual uint8_t PlaneCount();    // 7
    virtual int16_t BytesPerLine();  // 8
    virtual uint8_t BitsPerPixel();  // 9
    virtual bool CheckRegion();      // 10
    virtual void CapturePlanar();    // 11
    virtual void CapturePacked();    // 12

    // --- Operations (not slots).
    // Takes the region and writes the whole file; once per writer.
    void Save(Owner<TBox> Region);
    void WriteHeader();
    void WritePalette();
    // Run-length encodes all Size bytes of Line into the file as one segment.
    void EncodeLine(const TScanLine& Line);
    // Writes one run and returns the bytes written (0, 1 or 2).
    int PutRun(uint8_t Value, int Count);

    // --- Fields, in order after those of TPcxFile.
    Owner<TBox> Region;  // the screen rectangle being saved; empty until Save

private:
    std::vector<uint8_t> encoded_;  // one encoded segment on its way to the file
};

}  // namespace pcxkit
