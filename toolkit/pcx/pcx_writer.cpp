/*
 * Saves a screen rectangle as a PCX file, built in a temporary file that replaces the target as
 * the last step. Init must succeed first, since it settles the target name and creates the
 * temporary file. Save then clips the region, writes header, image and, for the packed layout, the
 * palette, and puts the file in place. The capture slots hand their rows to EncodeLine, whose
 * output reaches the file through Put like all other bytes. Put latches failed_, which Save tests
 * after each writing stage.
 */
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

// The temporary file's names: PCX00000.$$$, PCX00001.$$$ and so on, in the output's directory.
constexpr char kTempPrefix[] = "PCX";
constexpr char kTempSuffix[] = ".$$$";
constexpr int kTempNames = 100000;
constexpr int16_t kDosFileExists = 80;

// Keeps the target's drive and directory, so the temporary file lies beside it: C:\PICS\A.PCX with
// n = 7 gives C:\PICS\PCX00007.$$$, and a bare name gets no prefix. n must stay below 100000,
// since a sixth digit would make the unsigned padding count wrap.
std::string TempName(const std::string& target, int n) {
    const std::size_t slash = target.find_last_of("\\:");
    std::string digits = std::to_string(n);
    digits.insert(0, 5 - digits.size(), '0');
    return target.substr(0, slash == std::string::npos ? 0 : slash + 1) + kTempPrefix + digits +
           kTempSuffix;
}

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
    // The base constructor left pcxOk; a file that cannot be made is its setup failing.
    PcxStatus = pcxSetupFailed;
    // Taken now, because Assign in the loop below gives PicFile the temporary name.
    target_ = PicFile.Name();
    if (dos::CheckReplace(target_) != 0) {
        ReleaseFile();
        return false;
    }
    // Created exclusively: a name already taken, by another program's file or by anything else,
    // is passed over and left alone.
    for (int n = 0; n < kTempNames && !temporary_; ++n) {
        PicFile.Assign(TempName(target_, n));
        PicFile.CreateNew();
        const int16_t result = dos::IOResult();
        if (result == 0) {
            temporary_ = true;
        } else if (result != kDosFileExists) {
            // Only a taken name is worth another try; any other error ends the search.
            break;
        }
    }
    if (!temporary_) {
        ReleaseFile();
        return false;
    }
    PcxStatus = pcxOk;
    return true;
}

TPcxWriter::~TPcxWriter() {
    Discard();
    Region.reset();
    Screen = nullptr;
}

void TPcxWriter::Discard() {
    if (temporary_) {
        PicFile.CloseAndErase();
        dos::IOResult();
        temporary_ = false;
    }
}

// After the first failure nothing more is written, so a capture slot may go on calling EncodeLine
// and Save needs just one test per stage.
void TPcxWriter::Put(const void* data, uint32_t count) {
    if (failed_ || count == 0) {
        return;
    }
    uint32_t written = 0;
    PicFile.BlockWrite(data, count, &written);
    if (dos::IOResult() != 0 || written != count) {
        failed_ = true;
    }
}

void TPcxWriter::Save(Owner<TBox> region) {
    Region = std::move(region);
    if (!Region) {
        PcxStatus = pcxBadSource;
        return;
    }
    DetectLayout();
    if (!temporary_ || !CheckRegion()) {
        Discard();
        return;
    }
    FillHeader();
    PcxStatus = pcxHeaderWrite;
    WriteHeader();
    if (failed_) {
        Discard();
        return;
    }
    PcxStatus = pcxImageWrite;
    segments_ = 0;
    WriteImage();
    if (failed_) {
        Discard();
        return;
    }
    // A capture slot that could not get its line buffer stops without a word; the rows it did
    // not hand over would make a file shorter than its header says.
    const int32_t rows = int32_t{Region->Y2} - Region->Y1 + 1;
    // One EncodeLine call is due per row and plane: 200 rows need 800 segments in the planar
    // layout with 4 planes, but 200 in the packed one.
    if (segments_ != rows * (Layout == kLayoutPlanar ? Header->NPlanes : 1)) {
        PcxStatus = pcxNoRoom;
        Discard();
        return;
    }
    if (Layout == kLayoutPacked) {
        PcxStatus = pcxPaletteWrite;
        WritePalette();
        if (failed_) {
            Discard();
            return;
        }
    }
    PcxStatus = pcxFinishWrite;
    PicFile.Close();
    if (dos::IOResult() != 0) {
        Discard();
        return;
    }
    dos::ReplaceFile(PicFile.Name(), target_);
    if (dos::IOResult() != 0) {
        Discard();
        return;
    }
    // Cleared only once the replacement has worked; until then Discard must still delete the
    // temporary file.
    temporary_ = false;
    PcxStatus = pcxOk;
}

// Clips the region in place, so FillHeader and BytesPerLine must run after it. With a largest
// column of 639, columns 600 to 700 become 600 to 639, while a region starting at 700 ends up with
// X1 above X2 and is refused. A region one pixel wide or high is refused too.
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

// Planar rows round up to whole bytes: with eight pixels to a byte, 10 columns take (10 + 7) / 8 =
// 2 bytes.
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
    // The picture's origin is stored as 0, so the maxima are relative to the region: columns 100
    // to 419 give XMax 319.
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
    Put(Header->Bytes(), kPcxHeaderSize);
    Put(kFiller, kPcxHeaderFillerSize);
}

void TPcxWriter::WriteImage() {
    if (Layout == kLayoutPlanar) {
        CapturePlanar();
    } else {
        CapturePacked();
    }
}

// Converts the registers in place, so Palette holds file components rather than DAC values
// afterwards. The marker byte must directly precede the palette.
void TPcxWriter::WritePalette() {
    Screen->ReadColorBlock(0, kDacRegisters, Palette.get());
    ToFileComponents(Palette.get(), kPaletteBytes);
    const uint8_t marker = kPcxPaletteMarker;
    Put(&marker, 1);
    Put(Palette.get(), kPcxPaletteSize);
}

// Counts the segment even when it is empty, because Save compares the number of calls, not bytes.
// The buffer is sized for the worst case, 640 bytes for a 320-byte line, so EncodeSegment cannot
// run out of room.
void TPcxWriter::EncodeLine(const TScanLine& Line) {
    ++segments_;
    if (Line.Size <= 0) {
        return;
    }
    const std::span<const uint8_t> segment(Line.Data, static_cast<std::size_t>(Line.Size));
    encoded_.resize(rle::MaxEncodedSize(segment.size()));
    const std::size_t bytes = rle::EncodeSegment(segment, std::span<uint8_t>(encoded_));
    Put(encoded_.data(), static_cast<uint32_t>(bytes));
}

// A count outside 1 to 63 writes nothing and returns 0. The result is the run's encoded length;
// whether the write succeeded is recorded in failed_.
int TPcxWriter::PutRun(uint8_t Value, int Count) {
    uint8_t run[rle::kMaxRunBytes];
    const int bytes = rle::EmitRun(Value, Count, run);
    if (bytes > 0) {
        Put(run, static_cast<uint32_t>(bytes));
    }
    return bytes;
}

}  // namespace pcxkit
