#include "tools/pcx/row_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "tools/pcx/work_pool.h"

namespace pcxtool {
namespace {

namespace rle = pcxkit::rle;

// A large picture's output is cut into parts of a few pieces each, taken in order by whichever
// thread is free; the thread decodes the rows the part needs, encodes them and writes each piece
// at its place. The run-length stream can be entered where a part's first row begins from a map
// of the stream, made on the threads too; a thread that takes the part after its last one just
// decodes on. The first thread begins with the first part at once and goes on from part to
// part while the others make the map, so the writing starts before the map is done.
//
// Writing into the page cache costs about as much as decoding, and ext4 lets one write into a
// file at a time: most of a write is the kernel setting up the file's pages, under that lock.
// Each thread still copies from a piece in its own core's cache and decodes and encodes while
// another writes, which beat one writer thread fed by the others (the pieces reach it from other
// cores' caches) and a lock of our own in front of the kernel's. What makes the writes cheap is
// their shape: whole pieces of the file at offsets that are a multiple of their size, which the
// page cache keeps in large folios; rows written straight after a header of a few bytes cost
// twice as much.
//
// Pieces of 256 KB measured faster than 128 KB and no slower than 512 KB or 1 MB.
constexpr uint64_t kPieceBytes = uint64_t{256} << 10;
// Enough parts that the threads finish together, few enough that entering the stream (from
// half a map spacing before the part on average) and the rows two parts share cost little.
constexpr uint64_t kPartsPerThread = 12;
constexpr uint64_t kMaxPartPieces = 8;
// Points every 16 KB of a large stream; a small one (as tests and fuzzing make) gets more, so
// that its parts are entered from points inside it.
constexpr size_t kMaxSpacing = size_t{16} << 10;
constexpr size_t kMinSpacing = 16;
constexpr size_t kPointsWanted = 1024;
// Each thread maps a run of stretches this long: threads that fault in the input's pages
// side by side are slowed down by sharing page tables, which cover 2 MB each.
constexpr size_t kMapRunBytes = size_t{512} << 10;
// Below this much output the threads cost more than they save.
constexpr size_t kParallelBytes = size_t{4} << 20;
std::atomic<size_t> parallelBytes{kParallelBytes};
// Threads that map the stream. The writes into one file take turns in the kernel: past four
// writers they only wait, and each write costs more.
constexpr unsigned kMaxThreads = 8;
constexpr unsigned kMaxWriters = 4;

unsigned Threads() { return std::min(UsableProcessors(), kMaxThreads); }

bool WriteInOrder(std::span<const uint8_t> file, const pcxkit::PcxPicture& p, bool damaged,
                  RowSink& sink, rle::StreamExtent* extent) {
    pcxkit::PcxRowReader rows(file, p);
    std::vector<uint8_t> rgba(damaged ? static_cast<size_t>(p.width) * pcxkit::kRgbaBytes : 0);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = rows.Next();
        if (damaged) {
            pcxkit::RowToRgba(row, p.kind->format, p.palette, p.width, rows.KnownPixels(),
                              rgba.data());
            row = rgba.data();
        }
        if (!sink.Row(row)) {
            return false;
        }
    }
    if (extent) {
        *extent = rows.Extent();
    }
    return true;
}

// Stretch k of a map of the stream runs from the first place in [k * spacing, (k + 1) * spacing)
// where a run begins for certain to the first such place after it, or to the end of the data.
// Bytes of 0C0h or more hold no such place: a stretch of nothing else is covered by the stretch
// before it, and the search in it ends with the spacing, so no byte is searched twice. Gives the
// stretch's first byte and the positions it covers; none (bytes past the data) when it has none.
rle::StreamExtent MapStretch(std::span<const uint8_t> data, size_t spacing, size_t k) {
    if (data.empty()) {
        return {0, 0};
    }
    const size_t from = k * spacing;
    const size_t until = std::min(from + spacing, data.size()) - 1;
    const size_t begin = rle::RunStartIn(data, from, until);
    if (begin > until) {
        return {data.size() + 1, 0};
    }
    return {begin, rle::CoverToRunStart(data, begin, from + spacing).positions};
}

size_t StretchCount(std::span<const uint8_t> data, size_t spacing) {
    return std::max<size_t>((data.size() + spacing - 1) / spacing, 1);
}

// The stretches one job maps, from `first` on: a run of them kMapRunBytes long, which it
// returns the length of.
size_t StretchesPerJob(size_t spacing) { return std::max<size_t>(kMapRunBytes / spacing, 1); }

size_t MapStretches(std::span<const uint8_t> data, size_t spacing, size_t first,
                    std::vector<rle::StreamExtent>& stretches) {
    const size_t last = std::min(first + StretchesPerJob(spacing), stretches.size());
    for (size_t k = first; k < last; ++k) {
        stretches[k] = MapStretch(data, spacing, k);
    }
    return last - first;
}

size_t SpacingFor(std::span<const uint8_t> data) {
    return std::clamp(data.size() / kPointsWanted, kMinSpacing, kMaxSpacing);
}

StreamMap Gather(std::span<const uint8_t> data, const std::vector<rle::StreamExtent>& stretches) {
    StreamMap map;
    for (const rle::StreamExtent& s : stretches) {
        if (s.bytes <= data.size()) {
            map.points.push_back({s.bytes, map.covered});
            map.covered += s.positions;
        }
    }
    return map;
}

// One large picture's output written in parts on several threads, as the top of this file says.
class RowPipeline {
public:
    RowPipeline(std::span<const uint8_t> file, const pcxkit::PcxPicture& p, bool damaged,
                RowSink& sink, unsigned threads)
        : file_(file),
          data_(pcxkit::PcxData(file, p)),
          p_(p),
          damaged_(damaged),
          sink_(sink),
          threads_(threads),
          rowBytes_(sink.EncodedRowBytes()),
          rowsAt_(sink.EncodedRowsAt()),
          end_(rowsAt_ + uint64_t(p.height) * rowBytes_),
          firstPiece_(rowsAt_ / kPieceBytes),
          spacing_(SpacingFor(data_)),
          stretches_(p.compressed ? StretchCount(data_, spacing_) : 0),
          mapped_(!p.compressed) {
        const uint64_t pieces = (end_ + kPieceBytes - 1) / kPieceBytes - firstPiece_;
        partPieces_ =
            std::clamp<uint64_t>(pieces / (uint64_t{threads} * kPartsPerThread), 1, kMaxPartPieces);
        parts_ = (pieces + partPieces_ - 1) / partPieces_;
    }

    bool Run(rle::StreamExtent* extent) {
        // As many jobs as threads, each taking parts until none is left: the pool's threads
        // that are not made yet leave their parts to the others.
        WorkPool::Shared().Run(threads_, [this](size_t) noexcept { Work(); });
        if (failed_.load()) {
            return false;
        }
        if (extent) {
            if (!p_.compressed) {
                const uint64_t bytes = std::min<uint64_t>(data_.size(), p_.positions);
                *extent = {static_cast<size_t>(bytes), bytes};
            } else if (Mapped()) {
                *extent = rle::ExtentFrom(data_, map_.points, map_.covered, p_.positions);
            } else {
                *extent = frontExtent_;  // no map: the first thread decoded every row in order
            }
        }
        return true;
    }

private:
    // What one thread works with: its own reader of the stream, room for the rows of a piece,
    // and what it holds of the output past the last part it wrote (part of a row).
    struct Scratch {
        pcxkit::PcxRowReader rows;
        std::vector<uint8_t> line;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> rgba;
        std::vector<uint8_t> out;  // the output from `held` on, `filled` bytes of it
        uint64_t held = 0;
        size_t filled = 0;
        bool entered = false;  // whether it wrote a part yet
        uint64_t last = 0;     // the part it wrote last
    };

    bool Mapped() const { return mapped_.load(std::memory_order_acquire); }
    bool PartsLeft() const { return next_.load() < parts_ && !failed_.load(); }

    void Work() {
        const bool front = !frontTaken_.exchange(true);
        if (!front && !Mapped()) {
            MapTheStream();
            // The others' last stretches take a moment at most.
            while (!Mapped() && PartsLeft()) {
                std::this_thread::yield();
            }
            if (!Mapped()) {
                return;  // the first thread took every part meanwhile
            }
        }
        if (++writers_ > kMaxWriters) {
            return;
        }
        Scratch s{
            pcxkit::PcxRowReader(file_, p_), std::vector<uint8_t>(p_.RowBytes()),
            std::vector<uint8_t>(static_cast<size_t>(p_.width) *
                                 pcxkit::BytesPerPixel(p_.kind->format)),
            std::vector<uint8_t>(damaged_ ? static_cast<size_t>(p_.width) * pcxkit::kRgbaBytes : 0),
            std::vector<uint8_t>((kPieceBytes / rowBytes_ + 2) * rowBytes_ + kEncodeSlack)};
        for (uint64_t part = next_++; part < parts_ && !failed_.load(); part = next_++) {
            if (!WritePart(part, s)) {
                failed_.store(true);
            }
        }
        if (front) {
            frontExtent_ = s.rows.Extent();
        }
    }

    // Stops once every part is taken: a map that no thread will use is left unfinished.
    void MapTheStream() {
        const size_t run = StretchesPerJob(spacing_);
        for (size_t first = nextStretch_.fetch_add(run); first < stretches_.size() && PartsLeft();
             first = nextStretch_.fetch_add(run)) {
            if ((stretchesDone_ += MapStretches(data_, spacing_, first, stretches_)) ==
                stretches_.size()) {
                map_ = Gather(data_, stretches_);
                mapped_.store(true, std::memory_order_release);
            }
        }
    }

    bool WritePart(uint64_t part, Scratch& s) {
        const uint64_t firstPiece = firstPiece_ + part * partPieces_;
        const uint64_t begin = std::max(firstPiece * kPieceBytes, rowsAt_);
        const uint64_t end = std::min((firstPiece + partPieces_) * kPieceBytes, end_);
        if (!s.entered || part != s.last + 1) {
            const int row = static_cast<int>((begin - rowsAt_) / rowBytes_);
            // Only the first part is taken before the map is made.
            const uint64_t position = uint64_t(row) * p_.RowBytes();
            s.rows.StartAt(row, row == 0 || !p_.compressed
                                    ? rle::StreamPoint{}
                                    : rle::PointBefore(map_.points, position));
            s.held = rowsAt_ + uint64_t(row) * rowBytes_;
            s.filled = 0;
        }
        s.entered = true;
        s.last = part;
        for (uint64_t at = begin; at < end;) {
            const uint64_t pieceEnd = std::min((at / kPieceBytes + 1) * kPieceBytes, end);
            while (s.held + s.filled < pieceEnd) {
                const int known = s.rows.DecodeLine(s.line);
                const uint8_t* pixels =
                    pcxkit::PcxRowReader::LinePixels(p_, s.line.data(), s.pixels.data());
                if (damaged_) {
                    pcxkit::RowToRgba(pixels, p_.kind->format, p_.palette, p_.width, known,
                                      s.rgba.data());
                    pixels = s.rgba.data();
                }
                sink_.Encode(pixels, s.out.data() + s.filled);
                s.filled += rowBytes_;
            }
            const auto from = static_cast<size_t>(at - s.held);
            if (!sink_.PutAt(s.out.data() + from, static_cast<size_t>(pieceEnd - at), at)) {
                return false;
            }
            // Keep the bytes of the last row that belong to the next piece.
            const auto done = static_cast<size_t>(pieceEnd - s.held);
            std::memmove(s.out.data(), s.out.data() + done, s.filled - done);
            s.filled -= done;
            s.held = pieceEnd;
            at = pieceEnd;
        }
        return true;
    }

    const std::span<const uint8_t> file_;
    const std::span<const uint8_t> data_;
    const pcxkit::PcxPicture& p_;
    const bool damaged_;
    RowSink& sink_;
    const unsigned threads_;
    const size_t rowBytes_;
    const uint64_t rowsAt_;
    const uint64_t end_;
    const uint64_t firstPiece_;
    const size_t spacing_;
    uint64_t partPieces_ = 1;
    uint64_t parts_ = 0;
    std::atomic<uint64_t> next_{0};  // the next part to take
    std::atomic<bool> failed_{false};
    std::atomic<bool> frontTaken_{false};
    std::atomic<unsigned> writers_{0};
    rle::StreamExtent frontExtent_;
    std::vector<rle::StreamExtent> stretches_;
    std::atomic<size_t> nextStretch_{0};
    std::atomic<size_t> stretchesDone_{0};
    StreamMap map_;
    std::atomic<bool> mapped_;
};

}  // namespace

StreamMap MapStream(std::span<const uint8_t> data, size_t spacing, unsigned threads) {
    std::vector<rle::StreamExtent> stretches(StretchCount(data, spacing));
    const size_t run = StretchesPerJob(spacing);
    WorkPool::Shared().Reserve(threads - 1);
    WorkPool::Shared().Run((stretches.size() + run - 1) / run, [&](size_t job) noexcept {
        MapStretches(data, spacing, job * run, stretches);
    });
    return Gather(data, stretches);
}

void PrepareRows(const pcxkit::PcxPicture& p) {
    if (p.positions >= parallelBytes.load() && Threads() > 1) {
        WorkPool::Shared().Reserve(Threads() - 1);
    }
}

bool WriteRows(std::span<const uint8_t> file, const pcxkit::PcxPicture& p, bool damaged,
               RowSink& sink, rle::StreamExtent* extent) {
    const size_t encoded = sink.EncodedRowBytes();
    const unsigned threads = Threads();
    if (encoded == 0 || threads < 2 ||
        encoded * static_cast<size_t>(p.height) < parallelBytes.load()) {
        return WriteInOrder(file, p, damaged, sink, extent);
    }
    WorkPool::Shared().Reserve(threads - 1);
    RowPipeline pipeline(file, p, damaged, sink, threads);
    return pipeline.Run(extent);
}

void ParallelRowsFrom(size_t bytes) { parallelBytes.store(bytes); }

}  // namespace pcxtool
