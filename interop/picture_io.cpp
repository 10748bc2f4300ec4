/*
 * Turns PCX and DCX bytes into pixel buffers and back for callers that hold data in memory, and
 * passes whole-file work to the tool's own functions. ReadShape can answer from the first bytes
 * alone, while Decode picks a page, measures it, checks it against the limit and then unpacks its
 * rows. The ToRgba functions take the Picture that Decode filled and convert or shrink it into the
 * caller's buffer. Encode goes the other way, reducing the pixels before it fits them to a PCX
 * kind. Large pictures are split by rows over several threads, each writing only its own rows.
 */
#include "interop/picture_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "codec/dcx.h"
#include "codec/pcx_encoder.h"
#include "codec/rle_stream.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"
#include "tools/pcx/png_reader.h"
#include "tools/pcx/row_pipeline.h"

namespace pcxkit::interop {
namespace {

// Returns false in each case, so a check can report and leave in one statement; a null `error`
// drops the text.
bool Fail(std::string* error, std::string why) {
    if (error) {
        *error = std::move(why);
    }
    return false;
}

std::string TooLarge(uint64_t width, uint64_t height, uint64_t maxPixels) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " = " +
           std::to_string(width * height) + " pixels, more than the " + std::to_string(maxPixels) +
           " allowed";
}

// The bytes of page `page` (from 1), or false with *error.
bool PageBytes(std::span<const uint8_t> file, size_t page, std::span<const uint8_t>& bytes,
               std::string* error) {
    // Checked first because the page table is indexed with page - 1, which would wrap for 0.
    if (page == 0) {
        return Fail(error, "pages are counted from 1");
    }
    // Without the DCX magic the whole input counts as page 1.
    if (!IsDcx(file)) {
        if (page != 1) {
            return Fail(error, "it has no page " + std::to_string(page) + ", only 1 page");
        }
        bytes = file;
        return true;
    }
    std::vector<DcxPage> pages;
    if (!ReadDcxPages(file, pages, error)) {
        return false;
    }
    if (page > pages.size()) {
        return Fail(error, "it has no page " + std::to_string(page) + ", only " +
                               std::to_string(pages.size()) +
                               (pages.size() == 1 ? " page" : " pages"));
    }
    // A view into `file`, not a copy: the caller's data must outlive the use of `bytes`.
    bytes = file.subspan(pages[page - 1].offset, pages[page - 1].size);
    return true;
}

// Pictures of fewer pixels than this are done on the calling thread alone.
constexpr uint64_t kPixelsForThreads = uint64_t{1} << 20;

// Runs work(from, to) over rows 0 to `rows`, in parts on several threads for a large picture.
template <typename Work>
void OnThreads(int rows, uint64_t pixels, const Work& work) {
    // hardware_concurrency() may return 0, which the outer max turns into 1; 8 is the ceiling. A
    // 1024 x 1024 picture is the smallest square one to reach the threshold.
    const unsigned threads = pixels < kPixelsForThreads
                                 ? 1u
                                 : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    // With fewer rows than threads some parts would be empty, so a very wide picture of 4 rows on
    // 8 threads is done here whole.
    if (threads == 1 || rows < int(threads)) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
        // Each part ends where the next begins, so no row is missed or done twice: 10 rows on 4
        // threads give 0-2, 2-5, 5-7 and 7-10, the end excluded. The 64-bit product keeps rows * t
        // from overflowing.
        const int from = int(int64_t(rows) * t / threads);
        const int to = int(int64_t(rows) * (t + 1) / threads);
        try {
            // `work` is held by reference and the bounds by value: the loop's bounds are gone
            // after each turn, while `work` lives until the joins below.
            pool.emplace_back([&work, from, to] { work(from, to); });
        } catch (const std::system_error&) {
            work(from, to);  // no thread to be had: this one does the part
        }
    }
    // The calling thread takes the first part itself, after the others have been started, so that
    // all run side by side.
    work(0, int(int64_t(rows) / threads));
    for (std::thread& t : pool) {
        t.join();
    }
}

// The rows of a measured, complete picture into `out`, rows of rowBytes bytes. A large
// run-length encoded picture is mapped first (the tool's map of places its stream can be
// decoded from), so that parts of it decode on several threads at once.
void DecodeRows(std::span<const uint8_t> bytes, const PcxPicture& p, uint8_t* out,
                size_t rowBytes) {
    pcxtool::StreamMap map;
    const bool parts = p.compressed && p.Pixels() >= kPixelsForThreads;
    if (parts) {
        // Built before any thread starts; the parts then only read it.
        map = pcxtool::MapStream(PcxData(bytes, p), size_t{1} << 18, 8);
    }
    // Each call has its own reader and line buffers, so parts running together share just the
    // input, the map and `out`, where their rows do not overlap.
    const auto work = [&](int from, int to) {
        PcxRowReader rows(bytes, p);
        if (from > 0) {
            // Run lengths cannot be entered at an arbitrary row, so the reader is given a mapped
            // point before the row's place in the decoded stream, which is `from` times the
            // decoded row size.
            rows.StartAt(from, rle::PointBefore(map.points, uint64_t(from) * p.RowBytes()));
        }
        std::vector<uint8_t> line(p.RowBytes());
        std::vector<uint8_t> pixels(rowBytes);
        for (int y = from; y < to; ++y) {
            rows.DecodeLine(line);
            // The row to copy is wherever the returned pointer says, which need not be the
            // `pixels` buffer handed in.
            const uint8_t* row = PcxRowReader::LinePixels(p, line.data(), pixels.data());
            std::memcpy(out + size_t(y) * rowBytes, row, rowBytes);
        }
    };
    if (parts) {
        OnThreads(p.height, p.Pixels(), work);
    } else {
        work(0, p.height);
    }
}

}  // namespace

// The bytes are left uninitialised. A size of 0 still takes one byte, so a null pointer means
// failure alone; after a failure the size is 0 and the earlier buffer is gone.
bool Bytes::Allocate(size_t size) {
    data_.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    size_ = data_ ? size : 0;
    return bool(data_);
}

uint64_t DefaultMaxPixels() { return pcxtool::kDefaultMaxPngPixels; }
size_t MaxInputBytes() { return pcxtool::kMaxInputBytes; }

bool CountPages(std::span<const uint8_t> file, size_t* count, std::string* error) {
    if (!IsDcx(file)) {
        *count = 1;
        return true;
    }
    std::vector<DcxPage> pages;
    // On failure *count keeps the value it had.
    if (!ReadDcxPages(file, pages, error)) {
        return false;
    }
    *count = pages.size();
    return true;
}

// Has three outcomes: true with the shape filled; false with *more set, when further bytes may
// settle it; false with *more clear, when the file is refused for good. `more` must not be null,
// though `error` may be.
bool ReadShape(std::span<const uint8_t> file, uint64_t maxPixels, Shape& shape, std::string* error,
               bool* more) {
    *more = false;
    size_t at = 0;
    static constexpr uint8_t kMagic[] = {0xB1, 0x68, 0xDE, 0x3A, 0, 0, 0, 0};
    // Compares only as many magic bytes as have come, so a lone B1 already asks for more instead
    // of being judged as a PCX header. Empty input passes on to the header check, which asks for
    // more too.
    if (!file.empty() && file.size() < kDcxMagicSize + kDcxOffsetSize &&
        std::equal(file.begin(), file.begin() + std::min(file.size(), kDcxMagicSize), kMagic)) {
        *more = true;  // the start of a DCX file, before where its first page is
        return Fail(error, "the DCX page table is not all there");
    }
    if (IsDcx(file)) {
        // The first page's offset, little-endian: bytes 04 10 00 00 give 4 + 16 * 256 = 4100.
        at = size_t(file[4]) | size_t(file[5]) << 8 | size_t(file[6]) << 16 | size_t(file[7]) << 24;
        // An offset this small, 0 included, points into the magic or the table's first entry.
        // ReadDcxPages judges the table, and its refusal is final since *more is still false.
        if (at < kDcxMagicSize + kDcxOffsetSize) {
            std::vector<DcxPage> pages;
            if (!ReadDcxPages(file, pages, error)) {
                return false;
            }
        }
    }
    // The size is tested first, so the subtraction cannot wrap. For a page at 4100 the data must
    // reach 4100 plus the header's size.
    if (file.size() < kPcxFileHeaderSize || at > file.size() - kPcxFileHeaderSize) {
        *more = true;
        return Fail(error, "the header is not all there");
    }
    // Only the header is looked at: the data given so far may not hold the picture yet.
    PcxPicture p;
    if (!ReadPcx(file.subspan(at, kPcxFileHeaderSize), p, error, PcxExtent::Assumed)) {
        return false;
    }
    if (p.Pixels() > maxPixels) {
        return Fail(error, TooLarge(uint64_t(p.width), uint64_t(p.height), maxPixels));
    }
    shape.width = p.width;
    shape.height = p.height;
    shape.format = p.kind->format;
    return true;
}

// `picture` is filled only after the page is found, complete and within the limit. If the
// allocation then fails, its fields describe the picture but it has no pixels.
bool Decode(std::span<const uint8_t> file, size_t page, uint64_t maxPixels, Picture& picture,
            std::string* error) {
    std::span<const uint8_t> bytes;
    if (!PageBytes(file, page, bytes, error)) {
        return false;
    }
    PcxPicture p;
    if (!ReadPcx(bytes, p, error)) {
        return false;
    }
    if (!p.Complete()) {
        return Fail(error, MissingText(p));
    }
    if (p.Pixels() > maxPixels) {
        return Fail(error, TooLarge(uint64_t(p.width), uint64_t(p.height), maxPixels));
    }
    picture.kind = p.kind;
    picture.kindName = KindName(*p.kind);
    picture.width = p.width;
    picture.height = p.height;
    picture.dpiX = p.dpiX;
    picture.dpiY = p.dpiY;
    picture.palette = p.palette;
    picture.format = p.kind->format;
    // RowBytes() works from the picture's own fields, so they are set before this call.
    const size_t rowBytes = picture.RowBytes();
    if (!picture.pixels.Allocate(rowBytes * size_t(p.height))) {
        return Fail(error, "there is no memory for its pixels");
    }
    DecodeRows(bytes, p, picture.pixels.data(), rowBytes);
    return true;
}

// Rows are packed without gaps, so `rgba` must hold width * height * kRgbaBytes bytes.
void ToRgba(const Picture& picture, uint8_t* rgba) {
    ToRgbaRows(picture, rgba, size_t(picture.width) * kRgbaBytes, true);
}

// `stride` is the distance between row starts in `out` and must be at least one output row long.
void ToRgbaRows(const Picture& picture, uint8_t* out, size_t stride, bool alpha) {
    const size_t rowBytes = picture.RowBytes();
    const size_t width = size_t(picture.width);
    OnThreads(picture.height, uint64_t(width) * uint64_t(picture.height), [&](int from, int to) {
        // Rows are converted to four bytes a pixel. Without alpha they go through this scratch
        // row, since written straight to `out` they would run past a three-byte row; with alpha it
        // stays empty.
        std::vector<uint8_t> rgba(alpha ? 0 : width * kRgbaBytes);
        for (int y = from; y < to; ++y) {
            uint8_t* row = out + size_t(y) * stride;
            uint8_t* into = alpha ? row : rgba.data();
            RowToRgba(picture.pixels.data() + size_t(y) * rowBytes, picture.format, picture.palette,
                      picture.width, picture.width, into);
            if (!alpha) {
                for (size_t x = 0; x < width; ++x) {
                    std::memcpy(row + x * kRgbBytes, into + x * kRgbaBytes, kRgbBytes);
                }
            }
        }
    });
}

// Averages the block of source pixels that falls on each output pixel. Width and height must be
// from 1 up to the picture's own: enlarging would leave blocks with no pixels and a count of 0 to
// divide by.
void ToRgbaScaled(const Picture& picture, int width, int height, uint8_t* out, size_t stride,
                  bool alpha) {
    const size_t rowBytes = picture.RowBytes();
    const size_t sourceWidth = size_t(picture.width);
    const int channels = alpha ? kRgbaBytes : kRgbBytes;
    // Source column x goes to output column x * width / sourceWidth.
    std::vector<int> column(sourceWidth);
    std::vector<uint32_t> columnCount(size_t(width), 0);
    for (size_t x = 0; x < sourceWidth; ++x) {
        // Going from 5 columns to 2, the sources map to 0, 0, 0, 1, 1, so the counts are 3 and 2.
        column[x] = int(uint64_t(x) * uint64_t(width) / sourceWidth);
        ++columnCount[size_t(column[x])];
    }
    // Output rows are what is shared out, but the source's pixels decide on threads, as every one
    // of them is read.
    OnThreads(height, uint64_t(sourceWidth) * uint64_t(picture.height), [&](int from, int to) {
        std::vector<uint8_t> rgba(sourceWidth * kRgbaBytes);
        std::vector<uint64_t> sums(size_t(width) * kRgbaBytes);
        for (int y = from; y < to; ++y) {
            // Going from 5 rows to 2, output row 0 takes source rows 0-1 and row 1 takes rows 2-4.
            // Neighbours share a bound, so each source row is used once.
            const int first = int(int64_t(y) * picture.height / height);
            const int last = int(int64_t(y + 1) * picture.height / height);
            std::fill(sums.begin(), sums.end(), 0);
            for (int sy = first; sy < last; ++sy) {
                RowToRgba(picture.pixels.data() + size_t(sy) * rowBytes, picture.format,
                          picture.palette, picture.width, picture.width, rgba.data());
                for (size_t x = 0; x < sourceWidth; ++x) {
                    uint64_t* sum = &sums[size_t(column[x]) * kRgbaBytes];
                    const uint8_t* pixel = &rgba[x * kRgbaBytes];
                    // Colours are summed as they are, not weighted by alpha; the fourth sum is
                    // kept even when no alpha is written.
                    sum[0] += pixel[0];
                    sum[1] += pixel[1];
                    sum[2] += pixel[2];
                    sum[3] += pixel[3];
                }
            }
            uint8_t* row = out + size_t(y) * stride;
            for (int x = 0; x < width; ++x) {
                const uint64_t count = uint64_t(columnCount[size_t(x)]) * uint64_t(last - first);
                for (int c = 0; c < channels; ++c) {
                    // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10
                    // + 2) / 4 = 3, where plain division gives 2.
                    row[x * channels + c] =
                        uint8_t((sums[size_t(x) * kRgbaBytes + size_t(c)] + count / 2) / count);
                }
            }
        }
    });
}

// `pixels.data` must hold height rows packed without padding. An empty `kindName` lets the
// smallest exact kind be chosen. `file` is assigned only at the end, so a failure leaves it as it
// was.
bool Encode(const Pixels& pixels, const std::string& kindName, uint64_t maxPixels,
            std::vector<uint8_t>& file, std::string* error) {
    // Comes before the limit check, where a negative size cast to unsigned would become a huge
    // number.
    if (pixels.width <= 0 || pixels.height <= 0) {
        return Fail(error, "a picture has at least one row of one pixel");
    }
    if (uint64_t(pixels.width) * uint64_t(pixels.height) > maxPixels) {
        return Fail(error, TooLarge(uint64_t(pixels.width), uint64_t(pixels.height), maxPixels));
    }
    const PcxKind* asked = nullptr;
    if (!kindName.empty()) {
        asked = KindByName(kindName);
        if (!asked) {
            return Fail(error,
                        "the kind is mono, 16, 256, rgb, rgba or BITSxPLANES of a PCX kind, "
                        "not '" +
                            kindName + "'");
        }
    }
    Image image;
    image.format = pixels.format;
    image.width = pixels.width;
    image.height = pixels.height;
    image.dpiX = pixels.dpiX;
    image.dpiY = pixels.dpiY;
    const size_t size = image.RowBytes() * size_t(image.height);
    image.pixels.assign(pixels.data, pixels.data + size);
    if (pixels.format == PixelFormat::Indexed) {
        if (!pixels.palette || pixels.palette->entries <= 0 ||
            pixels.palette->entries > kMaxPaletteEntries) {
            return Fail(error, "indices need a palette of 1 to 256 colours");
        }
        image.palette = *pixels.palette;
        // An index must have a colour: with 16 entries, 15 passes and 16 is refused. Indices take
        // one byte each, so i / width is the row to report: byte 25 at width 10 is in row 2.
        for (size_t i = 0; i < size; ++i) {
            if (image.pixels[i] >= image.palette.entries) {
                return Fail(error, pcxtool::BadIndex(i / size_t(image.width), image.pixels[i],
                                                     image.palette.entries));
            }
        }
    }
    Image reduced = Reduced(std::move(image));
    // Chosen while `reduced` still holds the picture, which the next call moves away.
    const PcxKind& kind = asked ? *asked : SmallestExactKind(reduced);
    Image fitted;
    if (!FitToKind(std::move(reduced), kind, fitted, error)) {
        return false;
    }
    file = EncodePcx(fitted, kind, true);
    return true;
}

// Has no failure result: whatever goes wrong is put in `error` and handed on to the report.
std::string InfoJson(const std::string& name, std::span<const uint8_t> file) {
    pcxtool::PcxInput input;
    std::string error;
    if (file.size() > pcxtool::kMaxInputBytes) {
        error = "the input is larger than 1 GB, more than pcx reads";
    } else if (input.bytes.Reserve(file.size())) {
        // Room() may be written only after Reserve() has succeeded, and Grow() then counts the
        // copied bytes as held. The pages are read from this copy, not from the caller's span.
        std::copy(file.begin(), file.end(), input.bytes.Room());
        input.bytes.Grow(file.size());
        const std::span<const uint8_t> all(input.bytes.data(), input.bytes.size());
        input.dcx = IsDcx(all);
        if (input.dcx) {
            ReadDcxPages(all, input.pages, &error);
        } else {
            input.pages = {{0, input.bytes.size()}};
        }
    } else {
        error = "there is no memory to read it";
    }
    return pcxtool::InfoJson(name, input, error);
}

std::string InfoJsonOfFile(const std::string& path) {
    pcxtool::PcxInput input;
    std::string error;
    // The result is not tested because `error` carries a failure into the report.
    pcxtool::LoadPcxInput(path, input, &error);
    return pcxtool::InfoJson(pcxtool::InputName(path), input, error);
}

// Reports are appended to `lines`, which must not be null, as "file: text". An unknown command
// adds a line of its own and returns the usage status.
int RunConversion(const std::string& command, const std::string& in, const std::string& out,
                  bool allPages, std::vector<std::string>* lines) {
    const pcxtool::ReportSink sink = [&](const std::string& file, const std::string& text) {
        lines->push_back(file + ": " + text);
    };
    pcxtool::SetThreadReportSink(&sink);
    pcxtool::Options options;
    options.allPages = allPages;
    int status = pcxtool::kExitUsage;
    if (command == "topng") {
        status = pcxtool::RunToPng(in, out, options);
    } else if (command == "frompng") {
        status = pcxtool::RunFromPng(in, out, options);
    } else {
        lines->push_back(command + ": no such conversion");
    }
    // The sink is a local object registered by address, so it must be taken out before this
    // function returns.
    pcxtool::SetThreadReportSink(nullptr);
    return status;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
    return pcxtool::ReadInput(path, bytes, error);
}

// Only a true result from Commit means the file was written; a failed write ends in Abort and
// never reaches it.
bool WriteFile(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
    pcxtool::Output output;
    if (!output.Open(path, error)) {
        return false;
    }
    if (!output.Write(bytes.data(), bytes.size())) {
        output.Abort();
        return Fail(error, std::string("writing failed: ") + std::strerror(errno));
    }
    return output.Commit(error);
}

}  // namespace pcxkit::interop
