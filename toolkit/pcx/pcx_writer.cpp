#include "toolkit/pcx/pcx_writer.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "codec/palette.h"
#include "codec/rle.h"

namespace pcxkit {

namespace {

// Header values the writer stores.
constexpr uint8_t kPlanarBitsPerPixel = 1;
constexpr uint8_t kPackedBitsPerPixel = 8;
constexpr uint8_t kPlanarPlanes = 4;
constexpr uint8_t kPackedPlanes = 1;
constexpr int16_t kColorMapEntries = 16;

void ToFileComponents(uint8_t* components, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        components[i] = DacToFile(components[i]);
    }
}

}  // namespace

bool TPcxWriter::Init(std::string_view Name, TVgaScreen* screen) {
    const std::string_view name = CutPcxName(Name);
    if (!TPcxFile::Init(name, screen)) {
        return false;
    }
    PicFile.Rewrite();
    if (dos::IOResult() != 0) {
        // The base constructor left pcxOk; a file that cannot be created is its setup failing.
        PcxStatus = pcxSetupFailed;
        ReleaseFile();
        return false;
    }
    return true;
}

TPcxWriter::~TPcxWriter() {
    Region.reset();
    Screen = nullptr;
}

void TPcxWriter::Save(Owner<TBox> region) {
    Region = std::move(region);
    if (!Region) {
        PcxStatus = pcxBadSource;
        return;
    }
    DetectLayout();
    if (!CheckRegion()) {
        return;
    }
    FillHeader();
    WriteHeader();
    WriteImage();
    if (Layout == kLayoutPacked) {
        WritePalette();
    }
}

bool TPcxWriter::CheckRegion() {
    TBox& r = *Region;
    PcxStatus = pcxOffScreen;
    if (r.X2 > ScreenMaxX()) {
        r.X2 = ScreenMaxX();
    }
    if (r.Y2 > ScreenMaxY()) {
        r.Y2 = ScreenMaxY();
    }
    // The screen has no pixels left of column 0 or above row 0: a region reaching there would
    // capture the memory before the screen, and a wide enough one overflows BytesPerLine.
    if (r.X1 < 0) {
        r.X1 = 0;
    }
    if (r.Y1 < 0) {
        r.Y1 = 0;
    }
    PcxStatus = pcxBadSource;
    if (r.X1 >= r.X2 || r.Y1 >= r.Y2) {
        return false;
    }
    PcxStatus = pcxOk;
    return true;
}

uint8_t TPcxWriter::PlaneCount() { return Layout == kLayoutPlanar ? kPlanarPlanes : kPackedPlanes; }

uint8_t TPcxWriter::BitsPerPixel() {
    return Layout == kLayoutPlanar ? kPlanarBitsPerPixel : kPackedBitsPerPixel;
}

int16_t TPcxWriter::BytesPerLine() {
    const int32_t width = int32_t{Region->X2} - Region->X1 + 1;
    if (Layout == kLayoutPlanar) {
        return static_cast<int16_t>((width + kPixelsPerByte - 1) / kPixelsPerByte);
    }
    return static_cast<int16_t>(width);
}

void TPcxWriter::FillHeader() {
    TPcxHeader& h = *Header;
    std::memset(&h, 0, sizeof(h));
    h.Manufacturer = kPcxManufacturer;
    h.Version = kPcxVersion;
    h.Encoding = kPcxEncodingRle;
    h.BitsPerPixel = BitsPerPixel();
    h.XMin = 0;
    h.YMin = 0;
    h.XMax = static_cast<int16_t>(Region->X2 - Region->X1);
    h.YMax = static_cast<int16_t>(Region->Y2 - Region->Y1);
    h.HDpi = static_cast<int16_t>(ScreenMaxX() + 1);
    h.VDpi = static_cast<int16_t>(ScreenMaxY() + 1);
    Screen->ReadColorBlock(0, kColorMapEntries, h.ColorMap);
    ToFileComponents(h.ColorMap, kPcxColorMapSize);
    h.Reserved = 0;
    h.NPlanes = PlaneCount();
    h.BytesPerLine = BytesPerLine();
    h.PaletteInfo = static_cast<int16_t>(kPcxPaletteInfo);
}

void TPcxWriter::WriteHeader() {
    static constexpr uint8_t kFiller[kPcxHeaderFillerSize] = {};
    PicFile.BlockWrite(Header->Bytes(), kPcxHeaderSize);
    PicFile.BlockWrite(kFiller, kPcxHeaderFillerSize);
}

void TPcxWriter::WriteImage() {
    if (Layout == kLayoutPlanar) {
        CapturePlanar();
    } else {
        CapturePacked();
    }
}

void TPcxWriter::WritePalette() {
    Screen->ReadColorBlock(0, kDacRegisters, Palette.get());
    ToFileComponents(Palette.get(), kPaletteBytes);
    const uint8_t marker = kPcxPaletteMarker;
    PicFile.BlockWrite(&marker, 1);
    PicFile.BlockWrite(Palette.get(), kPcxPaletteSize);
}

void TPcxWriter::EncodeLine(const TScanLine& Line) {
    if (Line.Size <= 0) {
        return;
    }
    const std::span<const uint8_t> segment(Line.Data, static_cast<std::size_t>(Line.Size));
    encoded_.resize(rle::MaxEncodedSize(segment.size()));
    const std::size_t bytes = rle::EncodeSegment(segment, std::span<uint8_t>(encoded_));
    PicFile.BlockWrite(encoded_.data(), static_cast<uint32_t>(bytes));
}

int TPcxWriter::PutRun(uint8_t Value, int Count) {
    uint8_t run[rle::kMaxRunBytes];
    const int bytes = rle::EmitRun(Value, Count, run);
    if (bytes > 0) {
        PicFile.BlockWrite(run, static_cast<uint32_t>(bytes));
    }
    return bytes;
}

}  // namespace pcxkit
