// Lookit's loader: one PCX file (256 colours in one byte plane, or 16 colours in four bit
// planes) turned into a screen-compatible bitmap and a logical palette holding its colours.
//
// The viewer has its own decoder: it shares nothing with the DOS toolkit, it only reads the same
// file layout. Each step names its own failure in ErrorText before it can fail, so after a failed
// load the caller shows that text (ShowError) and nothing else needs to be passed back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "codec/pcx_header.h"
#include "common/little_endian.h"
#include "platform/win/windows.h"

namespace lookit {

// The failure texts, one per failing step.
inline constexpr char kUnableToOpen[] = "Unable to open file";
inline constexpr char kFileReadError[] = "File read error!";
inline constexpr char kNotPcx[] = "Not a PCX file!";
inline constexpr char kDibCreationError[] = "DIB Creation Error";
inline constexpr char kErrorCaption[] = "Error";

// The text of the last load's failure; empty until the first load.
extern const char* ErrorText;

// Shows ErrorText in the "Error" box owned by the window; the answer is of no interest.
void ShowError(win::HWND window);

// The message box ShowError uses: BWCC's. Tests that need the words of a failure without a
// box on the screen put a function of their own here.
using ErrorBoxFn = int (*)(win::HWND owner, win::LPCSTR text, win::LPCSTR caption, win::UINT type);
extern ErrorBoxFn ErrorBox;

// The DIB row length: N bytes raised to the next multiple of 4.
int32_t AlignRow(int32_t n);

// Two-phase construction: Init may fail after taking resources, and must then have released
// them; the object is only handed out when Init succeeded.
template <class T, class... Args>
std::unique_ptr<T> MakeObject(Args&&... args) {
    auto object = std::make_unique<T>();
    if (!object->Init(std::forward<Args>(args)...)) {
        return nullptr;
    }
    return object;
}

// The 256-colour palette of a file's trailer: red, green, blue, 0..255 each.
using TPcxDibPalette = std::array<uint8_t, pcxkit::kPcxPaletteSize>;
constexpr win::LONG kPcxPaletteBytes = pcxkit::kPcxPaletteSize;

// The first 70 bytes of a PCX file, Manufacturer to PaletteInfo, with its fields decoded from
// the file's little-endian byte order.
struct TPcxDibHeader {
    static constexpr int kSize = pcxkit::kPcxHeaderSize;
    std::array<uint8_t, kSize> Bytes{};

    uint8_t Manufacturer() const { return Bytes[0]; }
    uint8_t Version() const { return Bytes[1]; }
    uint8_t Encoding() const { return Bytes[2]; }
    uint8_t BitsPerPixel() const { return Bytes[3]; }
    int16_t XMin() const { return Word(4); }
    int16_t YMin() const { return Word(6); }
    int16_t XMax() const { return Word(8); }
    int16_t YMax() const { return Word(10); }
    // Entry i of the 16-colour map: red, green, blue.
    const uint8_t* ColorMap(int i) const { return &Bytes[16 + 3 * i]; }
    uint8_t NPlanes() const { return Bytes[65]; }
    int16_t BytesPerLine() const { return Word(66); }

private:
    int16_t Word(int offset) const {
        return static_cast<int16_t>(pcxkit::ReadLe16(&Bytes[offset]));
    }
};

// One open PCX file. Its only virtual operation is the destructor (Done).
class TPcxDibFile {
public:
    TPcxDibFile() = default;
    virtual ~TPcxDibFile();  // Done: frees the header and closes the file
    TPcxDibFile(const TPcxDibFile&) = delete;
    TPcxDibFile& operator=(const TPcxDibFile&) = delete;

    std::unique_ptr<TPcxDibHeader> Header;
    win::HFILE FileHandle = win::HFILE_ERROR;

    // Opens the file and checks its signature; false (with ErrorText saying why and nothing
    // kept) when the file cannot be used.
    bool Init(const char* fileName);
    // A new header read from the start of the file, or none when fewer than 70 bytes came.
    std::unique_ptr<TPcxDibHeader> ReadHeaderBlock();
    // On success stores the new bitmap in bitmap; otherwise leaves it alone and ErrorText names
    // the failure. palette receives every palette that was made, also when the bitmap was not:
    // the caller owns it either way.
    void MakeBitmap(win::HBITMAP& bitmap, win::HPALETTE& palette);
};

// What the two decoders share: reading the file through a 1024-byte window, run-length
// decoding a line, and making the bitmap from the pixel block.
class TDibDecoder {
public:
    static constexpr int kReadBufSize = 1024;

    TDibDecoder() = default;
    virtual ~TDibDecoder();  // Done: releases the object only, never the palette handed out
    TDibDecoder(const TDibDecoder&) = delete;
    TDibDecoder& operator=(const TDibDecoder&) = delete;

    uint16_t BufPos = 0;  // next read position in ReadBuf; at BufLen the window is refilled
    int16_t PlaneBytes = 0;
    std::array<uint8_t, kReadBufSize> ReadBuf{};
    const TPcxDibHeader* Header = nullptr;  // the file's, borrowed
    int32_t Height = 0;
    win::HFILE FileHandle = win::HFILE_ERROR;  // the file's, borrowed
    win::HPALETTE Palette = 0;
    int32_t Width = 0;

    bool Init(win::HFILE fileHandle, const TPcxDibHeader* header);

    // Slots in order.
    virtual win::HBITMAP MakeDib(win::HPALETTE& palette);
    virtual void ReadImage(win::HGLOBAL bits, int32_t rowBytes) = 0;
    virtual void UnpackLine(std::vector<uint8_t>& line);
    virtual std::vector<uint8_t> BuildBitmapInfo(uint16_t& infoSize) = 0;
    virtual std::unique_ptr<TPcxDibPalette> ReadTrailerPalette() = 0;
    virtual void MakePalette(const std::vector<uint8_t>& info) = 0;

    // The bytes one decoded line takes: the planes' segments one after the other.
    int32_t LineBytes() const;
    // The DIB row length at this kind's bit count.
    virtual int32_t RowBytes() const = 0;

protected:
    // The line buffer both kinds decode into: room for every plane segment, for the DIB row and
    // for what the plane conversion makes of the line.
    std::vector<uint8_t> NewLineBuffer(int32_t rowBytes) const;
    // Copies each decoded line, after the kind's own conversion, into the pixel block bottom up.
    void ReadRows(win::HGLOBAL bits, int32_t rowBytes,
                  void (*convert)(TDibDecoder&, std::vector<uint8_t>&));
    // The logical palette of an information block's colour table.
    void MakePaletteOf(const std::vector<uint8_t>& info, int entries);
    std::vector<uint8_t> NewBitmapInfo(int bitCount, int entries, uint16_t& infoSize) const;

private:
    struct FileSource;

    bool FillReadBuf();
    // Bytes the last fill brought into ReadBuf: a short fill at the end of the file must not
    // be read past, or a file of nothing but count-0 pairs would be decoded for ever.
    int32_t BufLen = 0;
    bool AtEnd = false;  // the file is used up: lines from here on stay blank
};

class TDib256Decoder : public TDibDecoder {
public:
    void ReadImage(win::HGLOBAL bits, int32_t rowBytes) override;
    std::vector<uint8_t> BuildBitmapInfo(uint16_t& infoSize) override;
    std::unique_ptr<TPcxDibPalette> ReadTrailerPalette() override;
    void MakePalette(const std::vector<uint8_t>& info) override;
    int32_t RowBytes() const override;
};

class TDib16Decoder : public TDibDecoder {
public:
    void ReadImage(win::HGLOBAL bits, int32_t rowBytes) override;
    std::vector<uint8_t> BuildBitmapInfo(uint16_t& infoSize) override;
    // This kind's colours are in the header: no trailer is ever read.
    std::unique_ptr<TPcxDibPalette> ReadTrailerPalette() override;
    void MakePalette(const std::vector<uint8_t>& info) override;
    int32_t RowBytes() const override;
    // The four plane rows of a decoded line turned into 4-bit pixels, left pixel in the high
    // nibble: 4 x PlaneBytes bytes that replace the line. With shownBytes, only the plane bytes
    // those first converted bytes need are converted, and the rest of the line is left alone.
    void ConvertPlanes(std::vector<uint8_t>& source, int32_t shownBytes = INT32_MAX);
};

}  // namespace lookit
