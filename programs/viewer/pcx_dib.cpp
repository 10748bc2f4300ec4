// Lookit's PCX loader: header check, run-length decoding through a 1024-byte read window, plane
// conversion for 16-colour pictures, the bottom-up pixel block, the bitmap information with its
// colour table, the logical palette and the bitmap made from all of them.
#include "programs/viewer/pcx_dib.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "codec/rle.h"
#include "platform/win/bwcc.h"

namespace lookit {

namespace {

// The file's layout is the format core's; the viewer reads it with the Windows file calls.
constexpr uint8_t kPcxSignature = pcxkit::kPcxManufacturer;
constexpr int32_t kImageOffset = pcxkit::kPcxFileHeaderSize;  // the encoded picture follows
constexpr int32_t kTrailerSize = pcxkit::kPcxTrailerSize;
constexpr uint8_t kTrailerMarker = pcxkit::kPcxPaletteMarker;
constexpr int kTrailerColors = 256;
constexpr int kHeaderColors = 16;
constexpr int kPlanes16 = 4;
constexpr int kPixelsPerPlaneByte = 8;

constexpr uint32_t kInfoHeaderSize = sizeof(win::BITMAPINFOHEADER);  // 40
constexpr int kRgbQuadSize = sizeof(win::RGBQUAD);                   // 4
constexpr win::WORD kPaletteVersion = 0x300;
constexpr int kLogPaletteHeader = 4;  // palVersion and palNumEntries before the entries

bool Is256ColorKind(const TPcxDibHeader& h) { return h.BitsPerPixel() == 8 && h.NPlanes() == 1; }
bool Is16ColorKind(const TPcxDibHeader& h) {
    return h.BitsPerPixel() == 1 && h.NPlanes() == kPlanes16;
}

// The colour table of an information block: entry i as blue, green, red, reserved.
uint8_t* ColorTable(std::vector<uint8_t>& info) { return info.data() + kInfoHeaderSize; }
const uint8_t* ColorTable(const std::vector<uint8_t>& info) {
    return info.data() + kInfoHeaderSize;
}

void PutQuad(uint8_t* table, int i, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* quad = table + kRgbQuadSize * i;
    quad[0] = blue;
    quad[1] = green;
    quad[2] = red;
    quad[3] = 0;
}

}  // namespace

const char* ErrorText = "";
ErrorBoxFn ErrorBox = win::BWCCMessageBox;

void ShowError(win::HWND window) {
    ErrorBox(window, ErrorText, kErrorCaption, win::MB_OK | win::MB_ICONEXCLAMATION);
}

int32_t AlignRow(int32_t n) { return ((n + 3) / 4) * 4; }

// ---------------------------------------------------------------------------------------------
// The file

TPcxDibFile::~TPcxDibFile() {
    Header.reset();
    if (FileHandle != win::HFILE_ERROR) {
        win::_lclose(FileHandle);
    }
}

bool TPcxDibFile::Init(const char* fileName) {
    ErrorText = kUnableToOpen;
    if (!fileName) {
        return false;
    }
    FileHandle = win::_lopen(fileName, win::OF_READ);
    if (FileHandle == win::HFILE_ERROR) {
        return false;
    }

    ErrorText = kFileReadError;
    Header = ReadHeaderBlock();
    if (!Header) {
        return false;  // the destructor closes the file
    }

    ErrorText = kNotPcx;
    return Header->Manufacturer() == kPcxSignature;
}

std::unique_ptr<TPcxDibHeader> TPcxDibFile::ReadHeaderBlock() {
    auto block = std::make_unique<TPcxDibHeader>();
    if (win::_llseek(FileHandle, 0, win::SEEK_FROM_START) == win::HFILE_ERROR) {
        return nullptr;
    }
    if (win::_lread(FileHandle, block->Bytes.data(), TPcxDibHeader::kSize) < TPcxDibHeader::kSize) {
        return nullptr;
    }
    return block;
}

void TPcxDibFile::MakeBitmap(win::HBITMAP& bitmap, win::HPALETTE& palette) {
    ErrorText = kFileReadError;
    std::unique_ptr<TDibDecoder> decoder;
    if (Is256ColorKind(*Header)) {
        decoder = MakeObject<TDib256Decoder>(FileHandle, Header.get());
    } else if (Is16ColorKind(*Header)) {
        decoder = MakeObject<TDib16Decoder>(FileHandle, Header.get());
    } else {
        ErrorText = kNotPcx;
        return;
    }
    if (!decoder) {
        return;
    }

    ErrorText = kDibCreationError;
    win::HBITMAP made = decoder->MakeDib(palette);
    if (made) {
        bitmap = made;
    }
}

// ---------------------------------------------------------------------------------------------
// The decoder both kinds share

TDibDecoder::~TDibDecoder() = default;

bool TDibDecoder::Init(win::HFILE fileHandle, const TPcxDibHeader* header) {
    if (!header) {
        return false;
    }
    FileHandle = fileHandle;
    Header = header;
    win::_llseek(FileHandle, kImageOffset, win::SEEK_FROM_START);
    Palette = 0;
    BufPos = 0;
    BufLen = 0;
    AtEnd = false;
    PlaneBytes = header->BytesPerLine();
    Width = int32_t{header->XMax()} - header->XMin() + 1;
    Height = int32_t{header->YMax()} - header->YMin() + 1;
    return true;
}

int32_t TDibDecoder::LineBytes() const {
    // A hostile header may give a negative segment length: such a line has no bytes at all.
    return std::max<int32_t>(0, int32_t{Header->NPlanes()} * PlaneBytes);
}

std::vector<uint8_t> TDibDecoder::NewLineBuffer(int32_t rowBytes) const {
    int32_t converted = kPlanes16 * std::max<int32_t>(0, PlaneBytes);
    int32_t size = std::max({LineBytes(), rowBytes, converted});
    return std::vector<uint8_t>(static_cast<size_t>(size), 0);
}

bool TDibDecoder::FillReadBuf() {
    win::LONG got = win::_lread(FileHandle, ReadBuf.data(), kReadBufSize);
    BufPos = 0;
    BufLen = got > 0 ? got : 0;
    if (BufLen == 0) {
        AtEnd = true;
    }
    return BufLen > 0;
}

// ReadBuf as the codec's byte source: the window is ReadBuf from BufPos to the end of the data
// the last fill brought; a refill reads the next 1024 bytes of the file, and none once it has
// given out.
struct TDibDecoder::FileSource {
    TDibDecoder& decoder;
    uint8_t* const base;
    const uint8_t* cur;
    const uint8_t* end;

    explicit FileSource(TDibDecoder& d)
        : decoder(d),
          base(d.ReadBuf.data()),
          cur(base + d.BufPos),
          end(base + std::max<int32_t>(d.BufLen, d.BufPos)) {}
    ~FileSource() { decoder.BufPos = static_cast<uint16_t>(cur - base); }

    bool Refill() {
        const bool more = !decoder.AtEnd && decoder.FillReadBuf();
        cur = base;
        end = base + decoder.BufLen;
        return more;
    }
};

void TDibDecoder::UnpackLine(std::vector<uint8_t>& line) {
    const auto count = static_cast<size_t>(LineBytes());
    if (line.size() < count) {
        line.resize(count);
    }
    // The codec's decoder with the format's rules: a run never carries into the next line, and
    // a file that ends early leaves the rest of its picture blank rather than showing what an
    // earlier line left in the buffer.
    FileSource source(*this);
    pcxkit::rle::DecodeLine(source, std::span<uint8_t>(line.data(), count), count);
}

void TDibDecoder::ReadRows(win::HGLOBAL bits, int32_t rowBytes,
                           void (*convert)(TDibDecoder&, std::vector<uint8_t>&)) {
    auto* block = static_cast<uint8_t*>(win::GlobalLock(bits));
    if (!block) {
        return;
    }
    std::vector<uint8_t> line = NewLineBuffer(rowBytes);
    if (win::_llseek(FileHandle, kImageOffset, win::SEEK_FROM_START) != win::HFILE_ERROR) {
        BufPos = 0;
        BufLen = 0;
        AtEnd = false;
        // Rows are counted in 16 bits: a picture of more than 32768 lines decodes nothing and
        // stays in colour 0.
        for (int16_t row = static_cast<int16_t>(Height - 1); row >= 0; --row) {
            UnpackLine(line);
            if (convert) {
                convert(*this, line);
            }
            std::memcpy(block + static_cast<size_t>(row) * static_cast<size_t>(rowBytes),
                        line.data(), static_cast<size_t>(rowBytes));
        }
    }
    win::GlobalUnlock(bits);
}

std::vector<uint8_t> TDibDecoder::NewBitmapInfo(int bitCount, int entries,
                                                uint16_t& infoSize) const {
    infoSize = static_cast<uint16_t>(kInfoHeaderSize + kRgbQuadSize * entries);
    std::vector<uint8_t> info(infoSize, 0);
    win::BITMAPINFOHEADER h{};
    h.biSize = kInfoHeaderSize;
    h.biWidth = Width;
    h.biHeight = Height;  // positive: rows bottom up
    h.biPlanes = 1;
    h.biBitCount = static_cast<win::WORD>(bitCount);
    h.biCompression = win::BI_RGB;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    h.biClrUsed = static_cast<win::DWORD>(entries);
    h.biClrImportant = 0;
    std::memcpy(info.data(), &h, sizeof h);
    return info;
}

void TDibDecoder::MakePaletteOf(const std::vector<uint8_t>& info, int entries) {
    if (Palette != 0) {
        win::DeleteObject(Palette);
        Palette = 0;
    }
    std::vector<uint8_t> block(kLogPaletteHeader + sizeof(win::PALETTEENTRY) * entries);
    win::WORD version = kPaletteVersion;
    win::WORD count = static_cast<win::WORD>(entries);
    std::memcpy(block.data(), &version, 2);
    std::memcpy(block.data() + 2, &count, 2);
    const uint8_t* table = ColorTable(info);
    for (int i = 0; i < entries; ++i) {
        const uint8_t* quad = table + kRgbQuadSize * i;
        uint8_t* entry = block.data() + kLogPaletteHeader + sizeof(win::PALETTEENTRY) * i;
        entry[0] = quad[2];  // red
        entry[1] = quad[1];  // green
        entry[2] = quad[0];  // blue
        entry[3] = 0;        // flags
    }
    Palette = win::CreatePalette(reinterpret_cast<const win::LOGPALETTE*>(block.data()));
}

win::HBITMAP TDibDecoder::MakeDib(win::HPALETTE& palette) {
    const int32_t rowBytes = RowBytes();
    // An empty or inverted picture has nothing a bitmap could be made of.
    if (Width <= 0 || Height <= 0) {
        return 0;
    }
    const uint64_t size = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(Height);
    if (size > UINT32_MAX) {
        return 0;
    }

    win::GlobalCompact(static_cast<win::DWORD>(size));
    win::HGLOBAL block =
        win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, static_cast<win::DWORD>(size));
    if (!block) {
        return 0;
    }

    ReadImage(block, rowBytes);
    uint16_t infoSize = 0;
    std::vector<uint8_t> info = BuildBitmapInfo(infoSize);
    MakePalette(info);

    win::HDC dc = win::GetDC(0);
    const void* bits = win::GlobalLock(block);
    win::HPALETTE old = win::SelectPalette(dc, Palette, win::FALSE);
    win::UnrealizeObject(Palette);
    win::RealizePalette(dc);

    const auto* bitmapInfo = reinterpret_cast<const win::BITMAPINFO*>(info.data());
    win::HBITMAP result = win::CreateDIBitmap(dc, &bitmapInfo->bmiHeader, win::CBM_INIT, bits,
                                              bitmapInfo, win::DIB_RGB_COLORS);

    win::SelectPalette(dc, old, win::FALSE);
    win::ReleaseDC(0, dc);
    win::GlobalUnlock(block);
    win::GlobalFree(block);

    palette = Palette;
    return result;
}

// ---------------------------------------------------------------------------------------------
// 256 colours: one byte per pixel, the colours in the trailer

int32_t TDib256Decoder::RowBytes() const { return AlignRow(Width); }

void TDib256Decoder::ReadImage(win::HGLOBAL bits, int32_t rowBytes) {
    ReadRows(bits, rowBytes, nullptr);
}

std::unique_ptr<TPcxDibPalette> TDib256Decoder::ReadTrailerPalette() {
    if (win::_llseek(FileHandle, -kTrailerSize, win::SEEK_FROM_END) == win::HFILE_ERROR) {
        return nullptr;
    }
    uint8_t marker = 0;
    if (win::_lread(FileHandle, &marker, 1) != 1 || marker != kTrailerMarker) {
        return nullptr;
    }
    auto colors = std::make_unique<TPcxDibPalette>();
    if (win::_lread(FileHandle, colors->data(), kPcxPaletteBytes) != kPcxPaletteBytes) {
        return nullptr;
    }
    return colors;
}

std::vector<uint8_t> TDib256Decoder::BuildBitmapInfo(uint16_t& infoSize) {
    std::vector<uint8_t> info = NewBitmapInfo(8, kTrailerColors, infoSize);
    uint8_t* table = ColorTable(info);
    if (auto p = ReadTrailerPalette()) {
        for (int i = 0; i < kTrailerColors; ++i) {
            PutQuad(table, i, (*p)[3 * i], (*p)[3 * i + 1], (*p)[3 * i + 2]);
        }
    } else {
        // No trailer: a gray ramp, so that the picture's shapes can still be seen.
        for (int i = 0; i < kTrailerColors; ++i) {
            auto v = static_cast<uint8_t>(i);
            PutQuad(table, i, v, v, v);
        }
    }
    return info;
}

void TDib256Decoder::MakePalette(const std::vector<uint8_t>& info) {
    MakePaletteOf(info, kTrailerColors);
}

// ---------------------------------------------------------------------------------------------
// 16 colours: four bit planes, the colours in the header

int32_t TDib16Decoder::RowBytes() const { return AlignRow((Width + 1) / 2); }

void TDib16Decoder::ReadImage(win::HGLOBAL bits, int32_t rowBytes) {
    // A header may give lines thousands of bytes longer than the picture is wide; converting
    // what no row shows would cost far more than the whole bitmap.
    ReadRows(bits, rowBytes, [](TDibDecoder& self, std::vector<uint8_t>& line) {
        static_cast<TDib16Decoder&>(self).ConvertPlanes(line, self.RowBytes());
    });
}

std::unique_ptr<TPcxDibPalette> TDib16Decoder::ReadTrailerPalette() { return nullptr; }

std::vector<uint8_t> TDib16Decoder::BuildBitmapInfo(uint16_t& infoSize) {
    std::vector<uint8_t> info = NewBitmapInfo(4, kHeaderColors, infoSize);
    uint8_t* table = ColorTable(info);
    for (int i = 0; i < kHeaderColors; ++i) {
        const uint8_t* rgb = Header->ColorMap(i);
        PutQuad(table, i, rgb[0], rgb[1], rgb[2]);
    }
    return info;
}

void TDib16Decoder::MakePalette(const std::vector<uint8_t>& info) {
    MakePaletteOf(info, kHeaderColors);
}

void TDib16Decoder::ConvertPlanes(std::vector<uint8_t>& source, int32_t shownBytes) {
    if (PlaneBytes <= 0 || shownBytes <= 0) {
        return;
    }
    const size_t planeBytes = static_cast<size_t>(PlaneBytes);
    if (source.size() < kPlanes16 * planeBytes) {
        source.resize(kPlanes16 * planeBytes, 0);
    }
    // Each plane byte becomes kPlanes16 converted bytes.
    const size_t converted =
        std::min(planeBytes, (static_cast<size_t>(shownBytes) + kPlanes16 - 1) / kPlanes16);
    std::vector<uint8_t> packed(kPlanes16 * converted, 0);
    for (size_t j = 0; j < converted; ++j) {
        uint8_t p[kPlanes16];
        for (int k = 0; k < kPlanes16; ++k) {
            p[k] = source[j + k * planeBytes];
        }
        // Eight pixels of one plane byte become four bytes of two pixels each.
        for (int m = 0; m < kPixelsPerPlaneByte / 2; ++m) {
            int highBit = 7 - 2 * m;
            int lowBit = 6 - 2 * m;
            uint8_t high = 0, low = 0;
            for (int k = 0; k < kPlanes16; ++k) {
                high |= static_cast<uint8_t>(((p[k] >> highBit) & 1) << k);
                low |= static_cast<uint8_t>(((p[k] >> lowBit) & 1) << k);
            }
            packed[4 * j + m] = static_cast<uint8_t>((high << 4) | low);
        }
    }
    std::copy(packed.begin(), packed.end(), source.begin());
}

}  // namespace lookit
