// The PNG container is written here rather than through libpng: its chunks are few and plain,
// and writing them lets the picture's data be compressed in parts on several cores. A PNG holds
// one zlib stream, but deflate blocks may be joined one after another as long as only the last
// is marked final and each part starts on a byte boundary. libdeflate compresses much faster
// than zlib at the same ratio but cannot flush: every stream it makes ends in a final block.
// So each part but the last is compressed whole by libdeflate, its last block is found (an
// inflate that stops at every block boundary), that block's final bit is cleared, and an empty
// stored block after it brings the part to a byte boundary, as zlib's full flush would. Parts
// share no history: a part is large enough that the matches lost at its start cost a few bytes.
// A picture that fits in one part is compressed whole, which suits the small pictures of a batch.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "tools/pcx/png_writer.h"

#include "common/png_format.h"

#include "tools/pcx/work_pool.h"

namespace pcxtool {
namespace {

// Measured on 4096 x 4096 pictures (bench/peers): libdeflate's level 6 makes files a little
// smaller than Pillow's zlib at its default level, at a fraction of the time; higher levels up
// to 9 gain almost nothing and the slow ones above it cost several times as much.
constexpr int kLevel = 6;
// Dithered 1-bit pictures come out 2.7 % larger than Pillow's zlib makes them at level 6, and
// 0.5 % larger at level 10, which costs little there: their rows are an eighth of 8-bit ones.
constexpr int kOneBitLevel = 10;
// Filtered data a part holds. Smaller parts keep every core busy sooner and the memory in
// flight small; the files come out the same size with parts of 128 KB as with parts of 1 MB.
constexpr size_t kPartBytes = 128 * 1024;
// Each worker holds a part, its chunk and a compressor (about 0.6 MB together); past eight,
// the decoding that feeds them is the bound, not the compression.
constexpr unsigned kMaxWorkers = 8;
// What ending a part adds to its deflate data: at most a byte of bits, and a stored block's
// length and its complement.
constexpr size_t kSeamBytes = 1 + 4;

// Failures that are not the file's, said as what they are rather than as an error number.
constexpr char kNoMemory[] = "there is not enough memory to compress the picture";
constexpr char kCompressFailed[] = "the picture's data could not be compressed";

namespace png = pcxkit::png;
using png::FilterRow;
using png::kChunkFraming;
using png::RowFilter;

// A chunk framed in place, its CRC worked out by libdeflate: far faster than a byte at a time
// over the image data.
size_t FrameChunk(uint8_t* chunk, const char* type, size_t size) {
    return png::FrameChunk(chunk, type, size, [](const uint8_t* bytes, size_t n) {
        return static_cast<uint32_t>(libdeflate_crc32(0, bytes, n));
    });
}

// Turns the raw deflate stream deflated[0, size) into one that continues: its last block loses
// its final bit and is followed by an empty stored block, which ends on a byte boundary. The
// buffer has kSeamBytes of room after size. Returns the new size, or 0 when the stream could
// not be read through (which a stream libdeflate made never is).
size_t ContinueStream(z_stream& z, uint8_t* deflated, size_t size) {
    if (inflateReset(&z) != Z_OK) {
        return 0;
    }
    uint8_t scratch[32 * 1024];
    z.next_in = deflated;
    z.avail_in = static_cast<uInt>(size);
    uint64_t lastBlock = 0;  // in bits from the start
    uint64_t end = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        // Z_BLOCK returns at the end of each block; data_type then has bit 7 set, bit 6 when
        // the block was the final one, and in its low bits how many bits of the last byte read
        // are still unread.
        status = inflate(&z, Z_BLOCK);
        if (status != Z_OK && status != Z_STREAM_END) {
            return 0;
        }
        if (status == Z_OK && (z.data_type & 128) != 0) {
            const uint64_t at = uint64_t{z.total_in} * 8 - static_cast<unsigned>(z.data_type & 7);
            ((z.data_type & 64) != 0 ? end : lastBlock) = at;
        }
    }
    if (end == 0 || (end + 7) / 8 != size ||
        (deflated[lastBlock / 8] >> (lastBlock % 8) & 1) == 0) {
        return 0;
    }
    deflated[lastBlock / 8] &= static_cast<uint8_t>(~(1u << (lastBlock % 8)));
    // The stored block's three header bits (not final, type 0) and the padding after them are
    // zeros; its length 0 and the length's complement follow on the byte boundary.
    if (end % 8 != 0) {
        deflated[end / 8] &= static_cast<uint8_t>((1u << (end % 8)) - 1);
    }
    const size_t aligned = static_cast<size_t>((end + 3 + 7) / 8);
    std::fill(deflated + size, deflated + aligned, uint8_t{0});
    const uint8_t stored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(deflated + aligned, stored, sizeof stored);
    return aligned + sizeof stored;
}

// One worker: a part's rows, filtered and made into an IDAT chunk on one of the pool's threads.
// The writer hands the parts to the workers in turn, so the oldest part in flight is always the
// next worker's and the chunks are written in order without a queue. Each row is filtered
// against the one above it as it was before filtering, so the parts are filtered apart: the
// worker holds the row above its first one.
class Worker {
public:
    Worker(size_t capacity, const RowFilter& form, int level)
        : form_(form),
          raw_(capacity / (form.rowBytes + 1) * form.rowBytes),
          above_(form.rowBytes),
          data_(capacity),
          compressor_(libdeflate_alloc_compressor(level)),
          chunk_(compressor_ == nullptr ? 0
                                        : libdeflate_deflate_compress_bound(compressor_, capacity) +
                                              kSeamBytes + kChunkFraming) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() {
        Wait();
        if (scannerReady_) {
            inflateEnd(&scanner_);
        }
        libdeflate_free_compressor(compressor_);
    }

    // Null when there was no memory for it.
    libdeflate_compressor* Compressor() const { return compressor_; }
    // Where the writer puts the next row, chunky; `above` is the row before it, when the part
    // starts with it (null above the picture's first row).
    uint8_t* NextRow(const uint8_t* above, int row) {
        if (rows_ == 0) {
            firstRow_ = row;
            if (above != nullptr) {
                std::memcpy(above_.data(), above, form_.rowBytes);
            }
        }
        return raw_.data() + rows_ * form_.rowBytes;
    }
    // The row NextRow gave is in place.
    void Added() {
        ++rows_;
        filled_ += form_.rowBytes + 1;
    }
    // The filtered data: valid once the part was compressed, or after FilterAll.
    uint8_t* Data() { return data_.data(); }
    size_t Filled() const { return filled_; }
    bool Busy() const { return busy_; }
    void FilterAll() {
        const size_t n = form_.rowBytes;
        for (size_t r = 0; r < rows_; ++r) {
            const uint8_t* cur = raw_.data() + r * n;
            const uint8_t* up = r == 0 ? above_.data() : cur - n;
            FilterRow(form_, cur, up, firstRow_ + r == 0, data_.data() + r * (n + 1));
        }
    }

    // Compresses the part filled while the writer goes on; false when the worker could not be
    // set up.
    bool Start(bool last) {
        if (!scannerReady_) {
            if (compressor_ == nullptr || inflateInit2(&scanner_, -15) != Z_OK) {
                return false;
            }
            scannerReady_ = true;
        }
        last_ = last;
        busy_ = true;
        task_.Start([this]() noexcept { ok_ = Compress(); });
        return true;
    }
    // Waits for the part in flight; false when it could not be compressed.
    bool Wait() {
        if (busy_) {
            task_.Wait();
            busy_ = false;
        }
        return ok_;
    }
    // After Wait: the chunk, and the Adler-32 and length of the data it holds.
    const uint8_t* Chunk() const { return chunk_.data(); }
    size_t ChunkSize() const { return chunkSize_; }
    uint32_t Adler() const { return adler_; }
    void Reuse() {
        filled_ = 0;
        rows_ = 0;
    }

private:
    bool Compress() {
        FilterAll();
        adler_ = libdeflate_adler32(1, data_.data(), filled_);
        uint8_t* deflated = chunk_.data() + 8;
        size_t size = libdeflate_deflate_compress(compressor_, data_.data(), filled_, deflated,
                                                  chunk_.size() - kChunkFraming - kSeamBytes);
        if (size > 0 && !last_) {
            size = ContinueStream(scanner_, deflated, size);
        }
        chunkSize_ = size > 0 ? FrameChunk(chunk_.data(), "IDAT", size) : 0;
        return size > 0;
    }

    const RowFilter& form_;
    std::vector<uint8_t> raw_;    // the part's rows, chunky
    std::vector<uint8_t> above_;  // the row above the first (zeros above the picture)
    size_t rows_ = 0;
    size_t firstRow_ = 0;
    std::vector<uint8_t> data_;  // the part filtered
    size_t filled_ = 0;
    libdeflate_compressor* compressor_;
    std::vector<uint8_t> chunk_;
    size_t chunkSize_ = 0;
    z_stream scanner_{};
    bool scannerReady_ = false;
    uint32_t adler_ = 1;
    bool last_ = false;
    bool ok_ = true;
    bool busy_ = false;  // the writer's view: started and not yet waited for
    WorkPool::Task task_;
};

}  // namespace

struct PngWriter::State {
    std::FILE* file = nullptr;
    std::string error;  // why it failed, once it did

    int width = 0;
    int height = 0;
    PngFormat format;
    RowFilter filter;
    size_t rowBytes = 0;  // chunky, without the filter byte
    int rowsWritten = 0;
    const uint8_t* lastRow = nullptr;  // chunky, in the worker that has it

    // The workers take the parts in turn; a picture of one part is filtered into the one
    // worker's buffer and compressed there whole, as one zlib stream, on the writer's thread.
    std::vector<std::unique_ptr<Worker>> workers;
    size_t filling = 0;  // the worker whose part the rows go into
    bool sentAny = false;
    uint32_t adler = 1;

    bool Fail(std::string why) {
        if (error.empty()) {
            error = std::move(why);
        }
        return false;
    }

    bool Put(const uint8_t* data, size_t size) {
        if (!error.empty()) {
            return false;
        }
        if (std::fwrite(data, 1, size, file) != size) {
            return Fail(std::string("writing failed: ") + std::strerror(errno));
        }
        return true;
    }

    bool Chunk(const char* type, const uint8_t* data, size_t size) {
        std::vector<uint8_t> chunk(size + kChunkFraming);
        if (size > 0) {
            std::memcpy(chunk.data() + 8, data, size);
        }
        return Put(chunk.data(), FrameChunk(chunk.data(), type, size));
    }

    // Writes the part a worker has in flight, if any, and makes the worker free for the next.
    bool Drain(Worker& w) {
        if (w.Busy()) {
            if (!w.Wait()) {
                return Fail(kCompressFailed);
            }
            const size_t length = w.Filled();
            adler = static_cast<uint32_t>(adler32_combine(adler, w.Adler(), length));
            if (!Put(w.Chunk(), w.ChunkSize())) {
                return false;
            }
        }
        w.Reuse();
        return true;
    }

    // Hands the part being filled to its worker and moves on to the next worker, waiting for the
    // part that one still has.
    bool Send(bool last) {
        if (!sentAny) {
            // The zlib header: deflate with a 32 KB window, compressed at the default level.
            const uint8_t header[2] = {0x78, 0x9C};
            if (!Chunk("IDAT", header, sizeof header)) {
                return false;
            }
            sentAny = true;
        }
        if (!workers[filling]->Start(last)) {
            return Fail(kNoMemory);
        }
        filling = (filling + 1) % workers.size();
        return Drain(*workers[filling]);
    }

    // After the last part was sent: the parts still in flight, oldest first, and the checksum.
    bool DrainAll() {
        for (size_t i = 0; i < workers.size(); ++i) {
            if (!Drain(*workers[(filling + i) % workers.size()])) {
                return false;
            }
        }
        uint8_t trailer[4];
        png::PutBe32(trailer, adler);
        return Chunk("IDAT", trailer, sizeof trailer);
    }

    // The whole picture as one zlib stream: it never filled a part.
    bool CompressWhole() {
        Worker& w = *workers[filling];
        w.FilterAll();
        libdeflate_compressor* c = w.Compressor();
        std::vector<uint8_t> chunk(libdeflate_zlib_compress_bound(c, w.Filled()) + kChunkFraming);
        const size_t size = libdeflate_zlib_compress(c, w.Data(), w.Filled(), chunk.data() + 8,
                                                     chunk.size() - kChunkFraming);
        if (size == 0) {
            return Fail(kCompressFailed);
        }
        return Put(chunk.data(), FrameChunk(chunk.data(), "IDAT", size));
    }

    // The row at the picture's depth: indices of fewer than 8 bits share bytes, leftmost in the
    // high bits.
    void Pack(const uint8_t* row, uint8_t* out) const {
        const int depth = format.bitDepth;
        if (format.colour != PngColour::Indexed || depth == 8) {
            std::memcpy(out, row, rowBytes);
            return;
        }
        png::PackIndices(row, static_cast<size_t>(width), depth, out);
    }
};

PngWriter::PngWriter() = default;

PngWriter::~PngWriter() = default;

bool PngWriter::Begin(std::FILE* file, int width, int height, const PngFormat& format,
                      const std::vector<uint8_t>& palette) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.file = file;
    s.width = width;
    s.height = height;
    s.format = format;
    int channels = 1;
    switch (format.colour) {
        case PngColour::Rgb:
            channels = 3;
            break;
        case PngColour::Rgba:
            channels = 4;
            break;
        case PngColour::GrayAlpha:
            channels = 2;
            break;
        default:
            break;
    }
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(channels) *
                        static_cast<size_t>(format.bitDepth);
    s.rowBytes = (bits + 7) / 8;
    s.filter.rowBytes = s.rowBytes;
    s.filter.bytesPerPixel =
        std::max<size_t>(1, static_cast<size_t>(channels * format.bitDepth) / 8);
    s.filter.adaptive = format.colour != PngColour::Indexed && format.bitDepth >= 8;
    // A part is sent once it holds kPartBytes, so it holds less than one row more; a picture
    // smaller than that is one part on one worker, which the writer compresses itself.
    const size_t total = (s.rowBytes + 1) * static_cast<size_t>(height);
    const size_t capacity = std::min(total, kPartBytes + s.rowBytes + 1);
    const size_t parts = (total + kPartBytes - 1) / kPartBytes;
    const size_t workers =
        capacity == total
            ? 1
            : std::clamp<size_t>(UsableProcessors(), 2, std::min<size_t>(kMaxWorkers, parts));
    if (workers > 1) {
        WorkPool::Shared().Reserve(static_cast<unsigned>(workers - 1));
    }
    for (size_t i = 0; i < workers; ++i) {
        s.workers.push_back(std::make_unique<Worker>(capacity, s.filter,
                                                     format.bitDepth == 1 ? kOneBitLevel : kLevel));
        if (s.workers.back()->Compressor() == nullptr) {
            error_ = kNoMemory;
            return false;
        }
    }

    uint8_t ihdr[13];
    png::WriteHeader(ihdr, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                     format.bitDepth, static_cast<int>(format.colour));
    bool ok = s.Put(png::kSignature, sizeof png::kSignature) && s.Chunk("IHDR", ihdr, sizeof ihdr);
    if (ok && format.colour == PngColour::Indexed) {
        const size_t entries = std::min<size_t>(palette.size() / 3, png::kMaxPaletteEntries);
        ok = s.Chunk("PLTE", palette.data(), entries * 3);
    }
    if (ok && format.dpiX > 0 && format.dpiY > 0) {
        uint8_t phys[9];
        png::WriteResolution(phys, format.dpiX, format.dpiY);
        ok = s.Chunk("pHYs", phys, sizeof phys);
    }
    if (!ok) {
        error_ = s.error;
    }
    return ok;
}

bool PngWriter::WriteRow(const uint8_t* row) {
    if (!error_.empty()) {
        return false;
    }
    State& s = *state_;
    Worker& w = *s.workers[s.filling];
    uint8_t* chunky = w.NextRow(s.lastRow, s.rowsWritten);
    s.Pack(row, chunky);
    w.Added();
    s.lastRow = chunky;
    ++s.rowsWritten;
    const bool last = s.rowsWritten == s.height;
    // The last row is sent by Finish, which knows whether the picture was one part.
    if (!last && w.Filled() >= kPartBytes && !s.Send(false)) {
        error_ = s.error;
        return false;
    }
    return true;
}

bool PngWriter::Finish() {
    if (!error_.empty()) {
        return false;
    }
    State& s = *state_;
    if (s.rowsWritten != s.height) {
        error_ = "the PNG could not be made: it was given too few rows";
        return false;
    }
    bool ok = s.sentAny ? s.Send(true) && s.DrainAll() : s.CompressWhole();
    ok = ok && s.Chunk("IEND", nullptr, 0);
    if (!ok) {
        error_ = s.error;
    }
    return ok;
}

}  // namespace pcxtool
