// The PCX reader: opens an existing file, checks and classifies its header against the bound
// screen, reads its palette, decodes the picture into a line list (in memory or in a swap file)
// in the form the screen needs, and draws it through its screen slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/pcx/geometry.h"
#include "toolkit/pcx/line_list.h"
#include "toolkit/pcx/pcx_file.h"
#include "toolkit/pcx/scan_line.h"

namespace pcxkit {

// The decoder reads the file through one buffer of this size.
constexpr std::size_t kReadBufSize = 1024;
// Load keeps this many bytes of heap and of disk in reserve beyond the picture's estimate.
constexpr int32_t kLoadReserve = 1024;
// The estimate's allowance for the line object of each row, per plane.
constexpr int32_t kLineObjectAllowance = 16;

// Why the last Load gave no line list, beyond PcxStatus, which says pcxNoRoom for each of these.
enum class TLoadShortfall : uint8_t {
    None,          // the list is whole, or Load failed for another reason that PcxStatus names
    LinesTooLong,  // a row of the file is longer than a line can be
    NoRoom,        // neither the heap nor the disk has room for the picture
    SwapFile,      // the swap file could not be created or written
};

class TPcxReader : public TPcxFile {
public:
    TPcxReader() = default;

    // Opens, checks and classifies the file; false (with everything given back) when any step
    // fails, PcxStatus naming the stage.
    bool Init(std::string_view Name, TVgaScreen* screen);

    // --- Virtual slots after the five of TPcxFile, in order. ApplyPalette, DrawPlanar and
    // DrawPacked, the VGA screen's, are in pcx_draw.cpp; the VESA reader of toolkit/transfer
    // overrides them.
    ~TPcxReader() override;                             // 0 `Done`
    virtual void ReadHeader();                          // 5
    virtual void Load(bool useDisk);                    // 6
    virtual void Display(Owner<TPlacement> placement);  // 7: the reader keeps the placement
    virtual void ApplyPalette();                        // 8
    virtual bool CheckPlacement();                      // 9
    virtual void ReadPalette();                         // 10
    virtual void DrawPlanar();                          // 11
    virtual void DrawPacked();                          // 12
    virtual void LoadPlanar();                          // 13
    virtual void LoadPacked();                          // 14

    // --- Operations (not slots).
    int16_t PicMaxX() const;
    int16_t PicMaxY() const;
    // The estimated heap bytes of the decoded picture (never wrapping: a picture too large to
    // count is the largest figure).
    int32_t PictureSize() const;
    // Decodes the next scan line of the file into Line through ReadBuf, which carries over from
    // line to line. Once the file's data have run out the line is completed with zeros.
    void DecodeLine(TScanLine& Line);
    // One decoded 16-colour row to one byte per pixel.
    void PlanarToPacked(const TScanLine& Src, TScanLine& Dst) const;
    // One decoded 256-colour row to four plane segments; Dst must be all zero.
    void PackedToPlanar(const TScanLine& Src, TScanLine& Dst) const;

    // What the last Load found beyond PcxStatus. Load decodes every row whether the file holds
    // its data or not; when the picture data end before the last row, DataRows is the number of
    // rows, from the top, that got any of them (0: none), else -1. DecodedRows is how many rows
    // Load decodes.
    TLoadShortfall Shortfall() const { return Shortfall_; }
    int32_t DataRows() const { return DataRows_; }
    int32_t DecodedRows() const;

    // --- Fields, in order after those of TPcxFile.
    Owner<TLineList> Lines;  // empty until Load
    uint8_t UseDisk = 0;
    uint8_t EdgeMask = 0;
    Owner<TPlacement> Placement;

protected:
    // Byte length of each line Lines holds, and of the row as the file encodes it, for the
    // current Kind and Layout, from BytesPerLine read as the unsigned count it is.
    int32_t ListLineLength() const;
    int32_t EncodedLineLength() const;
    uint16_t FileBytesPerLine() const;

private:
    // Steps of Load.
    bool LinesFit() const;
    bool MemoryHasRoom() const;
    bool DiskHasRoom() const;
    void RewindDecoder();
    bool StartList(int32_t lineLength);
    enum class RowForm : uint8_t { AsDecoded, PlanarToPacked, PackedToPlanar };
    void LoadRows(RowForm form);
    void RunLoaderSlot();
    void AbandonLoad();
    bool RefillReadBuf();

    // How many bytes of ReadBuf hold file data, and whether the file has none left.
    uint16_t BufEnd_ = 0;
    bool OutOfData_ = false;
    // Set by the loader slots when a line or the list could not be made, and SwapFailed_ too
    // when it was the swap file that could not be made or written.
    bool LoadFailed_ = false;
    bool SwapFailed_ = false;
    // Rows decoded since the decoder was rewound, and what Load found (see DataRows).
    int32_t RowsDecoded_ = 0;
    int32_t DataRows_ = -1;
    // Bytes of picture data the decoder has taken, and how many the file holds before its
    // palette trailer (-1: the data run to the end of the file).
    int64_t DataTaken_ = 0;
    int64_t DataBytes_ = -1;
    TLoadShortfall Shortfall_ = TLoadShortfall::None;

    struct FileSource;  // ReadBuf as the codec's byte source
};

}  // namespace pcxkit
