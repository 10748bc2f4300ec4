#include "toolkit/pcx/pcx_reader.h"

#include <cstring>
#include <utility>

#include "codec/palette.h"

namespace pcxkit {

namespace {

// Accepted pairs of bits per pixel and planes, in the order they are tested.
struct TPixelFormat {
    uint8_t BitsPerPixel;
    uint8_t Planes;
    uint8_t Kind;
};
constexpr TPixelFormat kPixelFormats[] = {
    {1, 4, kKindPlanar16},
    {8, 1, kKind256},
    {1, 3, kKindPlanar16},
};

bool Classify(const TPcxHeader& header, uint8_t& kind) {
    for (const TPixelFormat& format : kPixelFormats) {
        if (header.BitsPerPixel == format.BitsPerPixel && header.NPlanes == format.Planes) {
            kind = format.Kind;
            return true;
        }
    }
    return false;
}

void ToDacComponents(uint8_t* components, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        components[i] = FileToDac(components[i]);
    }
}

}  // namespace

bool TPcxReader::Init(std::string_view Name, TVgaScreen* screen) {
    const std::string_view name = CutPcxName(Name);
    if (!TPcxFile::Init(name, screen)) {
        return false;
    }
    // A file that cannot be opened is a setup failure: the caller sees a nonzero status and no
    // object, rather than pcxOk standing beside a failure.
    PcxStatus = pcxSetupFailed;
    PicFile.Reset();
    if (dos::IOResult() != 0) {
        ReleaseFile();
        return false;
    }
    PcxStatus = pcxNotPcx;
    ReadHeader();
    if (Header->Manufacturer != kPcxManufacturer) {
        ReleaseFile();
        return false;
    }
    PcxStatus = pcxBadFormat;
    if (Header->Encoding != kPcxEncodingRle || !Classify(*Header, Kind)) {
        ReleaseFile();
        return false;
    }
    ReadPalette();
    EdgeMask = 0;
    PcxStatus = pcxOk;
    return true;
}

TPcxReader::~TPcxReader() {
    Lines.reset();  // a swap-file list deletes its file
    Placement.reset();
}

void TPcxReader::ReadHeader() {
    std::memset(Header.get(), 0, sizeof(TPcxHeader));
    PicFile.Seek(0);
    PicFile.BlockRead(Header->Bytes(), kPcxHeaderSize);
    dos::IOResult();  // a short header is judged on the bytes that were there
}

void TPcxReader::ReadPalette() {
    if (Layout == kLayoutPlanar) {
        Screen->SetDefault16Palette();
    }
    Has256Palette = 0;
    const int32_t size = PicFile.FileSize();
    uint8_t marker = 0;
    uint32_t got = 0;
    if (size >= static_cast<int32_t>(kPcxTrailerSize)) {
        PicFile.Seek(size - static_cast<int32_t>(kPcxTrailerSize));
        PicFile.BlockRead(&marker, 1, &got);
    }
    if (got == 1 && marker == kPcxPaletteMarker) {
        Has256Palette = 1;
        PicFile.BlockRead(Palette.get(), kPcxPaletteSize);
        ToDacComponents(Palette.get(), kPaletteBytes);
    } else {
        std::memcpy(Palette.get(), Header->ColorMap, kPcxColorMapSize);
        ToDacComponents(Palette.get(), kPcxColorMapSize);
    }
    dos::IOResult();
}

void TPcxReader::Display(Owner<TPlacement> placement) {
    PcxStatus = pcxBadScreen;
    Placement = std::move(placement);
    if (!Placement) {
        PcxStatus = pcxBadSource;
        return;
    }
    if (!CheckPlacement()) {
        return;
    }
    if (Layout == kLayoutPacked) {
        DrawPacked();
    } else {
        DrawPlanar();
    }
    // A swap file that could not be read back ended the walk early: the picture is not all shown.
    PcxStatus = Lines && Lines->Failed() ? pcxSwapRead : pcxOk;
}

bool TPcxReader::CheckPlacement() {
    TPlacement& p = *Placement;
    PcxStatus = pcxBadSource;
    if (p.X1 > PicMaxX()) {
        return false;
    }
    if (p.X2 > PicMaxX()) {
        p.X2 = PicMaxX();
    }
    if (p.Y1 > PicMaxY()) {
        return false;
    }
    if (p.Y2 > PicMaxY()) {
        p.Y2 = PicMaxY();
    }
    PcxStatus = pcxOffScreen;
    if (p.DestX > ScreenMaxX() || p.DestY > ScreenMaxY()) {
        return false;
    }
    if (p.DestX < 0) {
        p.DestX = 0;
    }
    if (p.DestY < 0) {
        p.DestY = 0;
    }
    PcxStatus = pcxOk;
    return true;
}

int16_t TPcxReader::PicMaxX() const { return Header->XMax; }

int16_t TPcxReader::PicMaxY() const { return Header->YMax; }

}  // namespace pcxkit
