// Load and the decoder: every scan line of the file decoded once, through one 1024-byte read
// buffer, into a line list in memory or in the swap file, in the form the screen layout needs.
#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "codec/planes.h"
#include "codec/rle.h"
#include "toolkit/pcx/disk_line_list.h"
#include "toolkit/pcx/pcx_reader.h"

namespace pcxkit {

namespace {

// The longest line a TScanLine can hold: its Size is a signed 16-bit count.
constexpr int32_t kMaxLineBytes = std::numeric_limits<int16_t>::max();
constexpr uint8_t kLeftmostPixel = 0x80;

// Differences of header coordinates wrap as the 16-bit arithmetic they are.
int16_t Wrap16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::span<uint8_t> Bytes(TScanLine& line) {
    return {line.Data, static_cast<std::size_t>(std::max<int16_t>(line.Size, 0))};
}

std::span<const uint8_t> Bytes(const TScanLine& line) {
    return {line.Data, static_cast<std::size_t>(std::max<int16_t>(line.Size, 0))};
}

}  // namespace

// ReadBuf as the codec's byte source: the window is ReadBuf from BufPos to the end of the data
// read into it; a refill reads the next block of the file. It counts the bytes the decoder
// took, so a line can tell whether any of its data were in the file.
struct TPcxReader::FileSource {
    TPcxReader& reader;
    uint8_t* const base;
    const uint8_t* cur;
    const uint8_t* end;
    const uint8_t* start;     // where the decoder began in the current window
    std::size_t earlier = 0;  // bytes taken from windows before it

    explicit FileSource(TPcxReader& r)
        : reader(r),
          base(r.ReadBuf.data()),
          cur(base + r.BufPos),
          end(base + r.BufEnd_),
          start(cur) {}
    ~FileSource() { reader.BufPos = static_cast<int16_t>(cur - base); }

    bool Refill() {
        earlier += static_cast<std::size_t>(cur - start);
        const bool more = reader.RefillReadBuf();
        cur = base;
        start = base;
        end = base + reader.BufEnd_;
        return more;
    }
    std::size_t Taken() const { return earlier + static_cast<std::size_t>(cur - start); }
};

uint16_t TPcxReader::FileBytesPerLine() const { return Header->BytesPerLine.Unsigned(); }

int32_t TPcxReader::EncodedLineLength() const {
    const int32_t bpl = FileBytesPerLine();
    return Kind == kKindPlanar16 ? Header->NPlanes * bpl : bpl;
}

int32_t TPcxReader::ListLineLength() const {
    const int32_t bpl = FileBytesPerLine();
    if (Layout == kLayoutPlanar) {
        // Three-plane pictures get an empty fourth plane, so every planar line has the four
        // segments the planar draw copies.
        return Kind == kKindPlanar16 ? kScreenPlanes * bpl : (bpl / kPixelsPerByte) * kScreenPlanes;
    }
    return Kind == kKindPlanar16 ? kPixelsPerByte * bpl : bpl;
}

int32_t TPcxReader::PictureSize() const {
    // The loader decodes rows 0 to YMax whatever YMin says, so the estimate never counts fewer.
    const int64_t rows =
        std::max<int64_t>(int64_t{Header->YMax} - Header->YMin + 1, int64_t{Header->YMax} + 1);
    return Clamp32(rows * kLineObjectAllowance * Header->NPlanes + rows * ListLineLength());
}

int32_t TPcxReader::DecodedRows() const {
    // Rows 0 to YMax, whatever YMin says.
    return Header ? std::max<int32_t>(int32_t{Header->YMax} + 1, 0) : 0;
}

bool TPcxReader::LinesFit() const {
    return ListLineLength() <= kMaxLineBytes && EncodedLineLength() <= kMaxLineBytes;
}

bool TPcxReader::MemoryHasRoom() const {
    return int64_t{dos::MemAvail()} - kLoadReserve >= PictureSize();
}

bool TPcxReader::DiskHasRoom() const { return dos::DiskFree() - kLoadReserve >= PictureSize(); }

void TPcxReader::Load(bool useDisk) {
    DetectLayout();
    UseDisk = useDisk ? 1 : 0;
    PcxStatus = pcxNoRoom;
    Lines.reset();
    RewindDecoder();
    // A line that a 16-bit scan line cannot hold has no room anywhere.
    if (!LinesFit()) {
        Shortfall_ = TLoadShortfall::LinesTooLong;
        return;
    }
    Shortfall_ = TLoadShortfall::NoRoom;
    if (!UseDisk && !MemoryHasRoom()) {
        UseDisk = 1;
    }
    if (UseDisk && !DiskHasRoom()) {
        return;
    }
    PcxStatus = pcxOk;
    ReadBuf = dos::Block(kReadBufSize);
    if (!ReadBuf) {
        PcxStatus = pcxNoRoom;
        return;
    }
    Shortfall_ = TLoadShortfall::None;
    RewindDecoder();
    RunLoaderSlot();
    // The estimate allows for the line objects but the heap can still run short; the swap file
    // then takes the picture, as it would have had the estimate been larger.
    if (LoadFailed_ && !UseDisk && DiskHasRoom()) {
        AbandonLoad();
        UseDisk = 1;
        RewindDecoder();
        RunLoaderSlot();
    }
    if (LoadFailed_) {
        AbandonLoad();
        PcxStatus = pcxNoRoom;
        Shortfall_ = SwapFailed_ ? TLoadShortfall::SwapFile : TLoadShortfall::NoRoom;
        DataRows_ = -1;
    }
    ReadBuf.Reset();
}

void TPcxReader::RunLoaderSlot() {
    if (Layout == kLayoutPlanar) {
        LoadPlanar();
    } else {
        LoadPacked();
    }
}

void TPcxReader::RewindDecoder() {
    BufPos = 0;
    BufEnd_ = 0;
    OutOfData_ = false;
    LoadFailed_ = false;
    SwapFailed_ = false;
    RowsDecoded_ = 0;
    DataRows_ = -1;
    DataTaken_ = 0;
    // A 256-colour file's data end where the trailer the reader took its palette from begins.
    DataBytes_ = -1;
    if (Kind == kKind256 && Has256Palette && PicFile.IsOpen()) {
        DataBytes_ =
            std::max<int64_t>(int64_t{PicFile.FileSize()} - static_cast<int64_t>(kPcxTrailerSize) -
                                  static_cast<int64_t>(kPcxFileHeaderSize),
                              0);
    }
}

void TPcxReader::AbandonLoad() { Lines.reset(); }

bool TPcxReader::RefillReadBuf() {
    BufPos = 0;
    BufEnd_ = 0;
    if (OutOfData_) {
        return false;
    }
    uint32_t got = 0;
    PicFile.BlockRead(ReadBuf.data(), kReadBufSize, &got);
    dos::IOResult();
    BufEnd_ = static_cast<uint16_t>(std::min<uint32_t>(got, kReadBufSize));
    OutOfData_ = BufEnd_ == 0;
    return !OutOfData_;
}

bool TPcxReader::StartList(int32_t lineLength) {
    const auto length = static_cast<int16_t>(lineLength);
    if (UseDisk) {
        Lines = Make<TDiskLineList>(length);
    } else {
        Lines = Make<TLineList>(length);
    }
    // No list (the swap file could not be created, or no heap for the list object): Load
    // reports pcxNoRoom with Lines empty.
    LoadFailed_ = !Lines;
    SwapFailed_ = LoadFailed_ && UseDisk;
    return !LoadFailed_;
}

void TPcxReader::LoadPacked() {
    PicFile.Seek(kPcxFileHeaderSize);
    if (!StartList(ListLineLength())) {
        return;
    }
    LoadRows(Kind == kKindPlanar16 ? RowForm::PlanarToPacked : RowForm::AsDecoded);
}

void TPcxReader::LoadPlanar() {
    PicFile.Seek(kPcxFileHeaderSize);
    if (Kind == kKindPlanar16) {
        const int16_t r =
            static_cast<int16_t>(Wrap16(Header->XMax - Header->XMin) % kPixelsPerByte);
        for (int i = 0; i <= r; ++i) {
            EdgeMask = static_cast<uint8_t>(EdgeMask | (kLeftmostPixel >> i));
        }
        if (!StartList(ListLineLength())) {
            return;
        }
        LoadRows(RowForm::AsDecoded);
    } else if (Kind == kKind256) {
        if (!StartList(ListLineLength())) {
            return;
        }
        LoadRows(RowForm::PackedToPlanar);
    } else {
        PcxStatus = pcxBadKind;
    }
}

void TPcxReader::LoadRows(RowForm form) {
    const auto listLength = static_cast<int16_t>(ListLineLength());
    Owner<TScanLine> work;
    if (form != RowForm::AsDecoded) {
        work = Make<TScanLine>(static_cast<int16_t>(EncodedLineLength()));
        if (!work) {
            LoadFailed_ = true;
            return;
        }
    }
    // On disk one transfer line carries every row to the swap file.
    Owner<TScanLine> transfer;
    if (UseDisk) {
        transfer = Make<TScanLine>(listLength);
        if (!transfer) {
            LoadFailed_ = true;
            return;
        }
    }
    const int32_t rows = int32_t{Header->YMax} + 1;
    for (int32_t row = 0; row < rows; ++row) {
        Owner<TScanLine> fresh;
        if (!UseDisk) {
            fresh = Make<TScanLine>(listLength);
            if (!fresh) {
                LoadFailed_ = true;
                return;
            }
        }
        Owner<TScanLine>& line = UseDisk ? transfer : fresh;
        switch (form) {
            case RowForm::AsDecoded:
                DecodeLine(*line);
                break;
            case RowForm::PlanarToPacked:
                DecodeLine(*work);
                PlanarToPacked(*work, *line);
                break;
            case RowForm::PackedToPlanar:
                DecodeLine(*work);
                std::fill_n(line->Data, line->Size, uint8_t{0});
                PackedToPlanar(*work, *line);
                break;
        }
        Lines->Add(line);
        // A swap file that could not take the row: the picture has no room on disk either.
        if (Lines->Failed()) {
            LoadFailed_ = true;
            SwapFailed_ = true;
            return;
        }
    }
}

void TPcxReader::DecodeLine(TScanLine& Line) {
    if (!ReadBuf) {
        return;  // only Load has a read buffer
    }
    const bool hadData = !OutOfData_;
    std::size_t taken = 0;
    {
        FileSource source(*this);
        rle::DecodeLine(source, Bytes(Line),
                        static_cast<std::size_t>(std::max<int32_t>(EncodedLineLength(), 0)));
        taken = source.Taken();
    }
    // The data ran out in this row, or it took bytes of the palette trailer (which are decoded
    // as the rest of the picture, as ever): the row counts as one with data if it got any byte
    // of them.
    const int64_t before = DataTaken_;
    DataTaken_ += static_cast<int64_t>(taken);
    if (DataRows_ < 0) {
        if (hadData && OutOfData_) {
            DataRows_ = RowsDecoded_ + (taken > 0 ? 1 : 0);
        } else if (DataBytes_ >= 0 && DataTaken_ > DataBytes_) {
            DataRows_ = RowsDecoded_ + (before < DataBytes_ ? 1 : 0);
        }
    }
    ++RowsDecoded_;
    if (Kind == kKindPlanar16 && EdgeMask != 0) {
        const int32_t bpl = FileBytesPerLine();
        for (int32_t p = 1; p <= kScreenPlanes; ++p) {
            const int32_t i = bpl * p - 1;
            if (i >= 0 && i < Line.Size) {
                Line.Data[i] = static_cast<uint8_t>(Line.Data[i] & EdgeMask);
            }
        }
    }
}

void TPcxReader::PlanarToPacked(const TScanLine& Src, TScanLine& Dst) const {
    planes::PlanarToPacked(Bytes(Src), FileBytesPerLine(), Bytes(Dst));
}

void TPcxReader::PackedToPlanar(const TScanLine& Src, TScanLine& Dst) const {
    planes::PackedToPlanar(Bytes(Src), Bytes(Dst));
}

}  // namespace pcxkit
