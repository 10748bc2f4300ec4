// The PCX writer: saves a rectangle of the bound screen as a new PCX file, the header filled from
// the rectangle and the screen's palette registers, every row captured from video memory and
// run-length encoded, and on packed screens the 256-colour palette trailer at the end.
//
// The file is built under a temporary name beside the output and put in place only once every
// byte of it was written: an existing file of the name stays whole through any failure, and no
// partial file is ever left behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/pcx_file.h"
#include "toolkit/pcx/scan_line.h"

namespace pcxkit {

class TPcxWriter : public TPcxFile {
public:
    TPcxWriter() = default;

    // Binds the name and screen and creates the temporary file beside it; false (with everything
    // given back) when the screen is unusable, the name holds something a finished file must not
    // replace (a directory, a read-only file), or no temporary file can be created there.
    bool Init(std::string_view Name, TVgaScreen* screen);

    // --- Virtual slots after the five of TPcxFile, in order. CapturePlanar and CapturePacked,
    // the VGA screen's, are in pcx_capture.cpp; the VESA writer of toolkit/transfer overrides
    // them.
    ~TPcxWriter() override;          // 0 `Done`: a file that Save did not finish is deleted
    virtual void FillHeader();       // 5
    virtual void WriteImage();       // 6
    virtual uint8_t PlaneCount();    // 7
    virtual int16_t BytesPerLine();  // 8
    virtual uint8_t BitsPerPixel();  // 9
    virtual bool CheckRegion();      // 10
    virtual void CapturePlanar();    // 11
    virtual void CapturePacked();    // 12

    // --- Operations (not slots).
    // Takes the region and writes the whole file, then puts it in place of the named one; once
    // per writer. PcxStatus is pcxOk when the file is in place, else the stage that failed.
    void Save(Owner<TBox> region);
    void WriteHeader();
    void WritePalette();
    // Run-length encodes all Size bytes of Line into the file as one segment.
    void EncodeLine(const TScanLine& Line);
    // Writes one run and returns the bytes written (0, 1 or 2).
    int PutRun(uint8_t Value, int Count);

    // --- Fields, in order after those of TPcxFile.
    Owner<TBox> Region;  // the screen rectangle being saved; empty until Save

    // The name the finished file is put under (PicFile holds the temporary name meanwhile).
    const std::string& Target() const { return target_; }

private:
    // Writes the bytes unless an earlier write failed; a write that does not store them all
    // marks the file as failed.
    void Put(const void* data, uint32_t count);
    // Deletes the temporary file, if there still is one.
    void Discard();

    std::vector<uint8_t> encoded_;  // one encoded segment on its way to the file
    std::string target_;
    bool temporary_ = false;  // PicFile is a temporary file of ours, not yet put in place
    bool failed_ = false;     // a write did not store all its bytes
    int32_t segments_ = 0;    // EncodeLine calls of this Save
};

}  // namespace pcxkit
