#include "tools/pcx/row_pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pcxtool {
namespace {

// The run-length stream can only be decoded in order, but what follows for each row (planes to
// pixels, indices to colours) and the writing can go on beside it: the calling thread decodes
// chunks of lines, and encoder threads each take a chunk, encode its rows piece by piece of the
// output and write each piece at its place.
//
// Writing into the page cache costs about as much as the decoding, and ext4 lets one write into
// a file at a time: most of a write is the kernel setting up the file's pages, under that lock.
// Each encoder still copies from a piece in its own core's cache and encodes while another
// writes, which beat one writer thread fed by the encoders, and a lock of our own in front of
// the kernel's (a sleeping writer is slower to wake than a spinning one). What makes the writes
// cheap is their shape: whole pieces of the file at offsets that are a multiple of their size,
// which the page cache keeps in large folios; rows written straight after a header of a few
// bytes cost twice as much.
//
// Pieces of 256 KB measured faster than 128 KB and no slower than 512 KB or 1 MB.
constexpr uint64_t kPieceBytes = uint64_t{256} << 10;
constexpr size_t kChunkLineBytes = size_t{256} << 10;  // decoded lines a chunk holds at least
// Below this much output the threads cost more than they save.
constexpr size_t kParallelBytes = size_t{4} << 20;
std::atomic<size_t> parallelBytes{kParallelBytes};
// The writes into one file take turns in the kernel; past this many encoders they only wait.
constexpr unsigned kMaxEncoders = 4;

bool WriteInOrder(pcxkit::PcxRowReader& rows, const pcxkit::PcxPicture& p, bool damaged,
                  RowSink& sink) {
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
    return true;
}

uint64_t AlignDown(uint64_t offset, uint64_t unit) { return offset - offset % unit; }

// A chunk's part of the output starts at the piece boundary before its first row, so the rows
// of the chunk before it that fall into that piece are encoded again from that chunk's lines,
// which stay in their slot until both chunks are encoded.
class RowPipeline {
public:
    RowPipeline(pcxkit::PcxRowReader& rows, const pcxkit::PcxPicture& p, bool damaged,
                RowSink& sink, unsigned encoders)
        : rows_(rows),
          p_(p),
          damaged_(damaged),
          sink_(sink),
          encoders_(encoders),
          rowBytes_(sink.EncodedRowBytes()),
          rowsAt_(sink.EncodedRowsAt()),
          lineBytes_(p.RowBytes()) {
        const auto height = static_cast<size_t>(p.height);
        // A chunk reaches past a whole piece, so the rows a piece starts with lie at most in the
        // chunk before.
        const size_t leastRows = kPieceBytes / rowBytes_ + 2;
        chunkRows_ =
            static_cast<int>(std::min(std::max(kChunkLineBytes / lineBytes_, leastRows), height));
        chunkCount_ = (p.height + chunkRows_ - 1) / chunkRows_;
        // More slots than encoders, which EncodeChunks relies on, and enough that the decoder
        // seldom waits.
        slots_.resize(std::min<size_t>(encoders + 2, static_cast<size_t>(chunkCount_)));
        for (Slot& s : slots_) {
            s.lines.reset(new uint8_t[static_cast<size_t>(chunkRows_) * lineBytes_]);
            s.known.resize(static_cast<size_t>(chunkRows_));
        }
    }

    // False when writing failed, or with *started false when the threads could not be started
    // (no row was taken then).
    bool Run(bool* started) {
        std::vector<std::thread> threads;
        *started = true;
        try {
            for (unsigned i = 0; i < encoders_; ++i) {
                threads.emplace_back([this] { EncodeChunks(); });
            }
        } catch (const std::system_error&) {
            *started = false;
            Stop();
        }
        if (*started) {
            DecodeChunks();
        }
        for (std::thread& t : threads) {
            t.join();
        }
        return *started && !failed_;
    }

private:
    enum class State { Free, Decoded, Encoding };
    struct Slot {
        State state = State::Free;
        int users = 0;  // encoders yet to finish with its lines: its own chunk's and the next's
        std::unique_ptr<uint8_t[]> lines;  // filled before it is read: no need to clear it
        std::vector<int> known;
    };

    Slot& SlotOf(int chunk) { return slots_[static_cast<size_t>(chunk) % slots_.size()]; }
    int RowsOf(int chunk) const { return std::min(chunkRows_, p_.height - chunk * chunkRows_); }
    const uint8_t* Line(int row) {
        return SlotOf(row / chunkRows_).lines.get() + (row % chunkRows_) * lineBytes_;
    }
    int Known(int row) { return SlotOf(row / chunkRows_).known[row % chunkRows_]; }
    static uint64_t PieceOf(uint64_t offset) { return offset / kPieceBytes; }

    // Where the part of the output that chunk c encodes begins: at the piece boundary before its
    // first row, the first chunk's right after the header.
    uint64_t PartBegin(int c) const {
        const uint64_t first = rowsAt_ + uint64_t(c) * chunkRows_ * rowBytes_;
        return c == 0 ? first : std::max(AlignDown(first, kPieceBytes), rowsAt_);
    }
    uint64_t PartEnd(int c) const {
        return c + 1 == chunkCount_ ? rowsAt_ + uint64_t(p_.height) * rowBytes_ : PartBegin(c + 1);
    }

    void Stop() {
        std::lock_guard lock(mutex_);
        failed_ = true;
        freed_.notify_all();
        decoded_.notify_all();
    }

    void DecodeChunks() {
        for (int c = 0; c < chunkCount_; ++c) {
            Slot& slot = SlotOf(c);
            {
                std::unique_lock lock(mutex_);
                freed_.wait(lock, [&] { return failed_ || slot.state == State::Free; });
                if (failed_) {
                    return;
                }
            }
            for (int r = 0; r < RowsOf(c); ++r) {
                slot.known[r] = rows_.DecodeLine(
                    std::span<uint8_t>(slot.lines.get() + r * lineBytes_, lineBytes_));
            }
            std::lock_guard lock(mutex_);
            slot.state = State::Decoded;
            slot.users = c + 1 == chunkCount_ ? 1 : 2;
            decoded_.notify_one();
        }
    }

    void Release(Slot& slot) {
        if (--slot.users == 0) {
            slot.state = State::Free;
            freed_.notify_one();
        }
    }

    // The encoders take the chunks in order, each the next one once it is decoded. The slot of
    // the next chunk, found decoded, holds that chunk and not one before it in the same slot:
    // that one was taken (and marked so) before, since the decoder cannot run more slots ahead
    // than there are, and there are more than encoders.
    void EncodeChunks() {
        std::vector<uint8_t> pixels(static_cast<size_t>(p_.width) *
                                    pcxkit::BytesPerPixel(p_.kind->format));
        std::vector<uint8_t> rgba(damaged_ ? static_cast<size_t>(p_.width) * pcxkit::kRgbaBytes
                                           : 0);
        // A piece's bytes with the rest of the rows it starts and ends inside.
        std::vector<uint8_t> piece((kPieceBytes / rowBytes_ + 2) * rowBytes_ + kEncodeSlack);
        while (true) {
            int c;
            {
                std::unique_lock lock(mutex_);
                decoded_.wait(lock, [&] {
                    return failed_ || next_ == chunkCount_ || SlotOf(next_).state == State::Decoded;
                });
                if (failed_ || next_ == chunkCount_) {
                    decoded_.notify_one();  // so the next encoder ends too
                    return;
                }
                c = next_++;
                SlotOf(c).state = State::Encoding;
                if (next_ == chunkCount_ || SlotOf(next_).state == State::Decoded) {
                    decoded_.notify_one();
                }
            }
            const uint64_t end = PartEnd(c);
            for (uint64_t at = PartBegin(c); at < end;) {
                const uint64_t number = PieceOf(at);
                const uint64_t pieceEnd = std::min((number + 1) * kPieceBytes, end);
                const auto first = static_cast<int>((at - rowsAt_) / rowBytes_);
                const auto last = static_cast<int>((pieceEnd - rowsAt_ - 1) / rowBytes_);
                for (int r = first; r <= last; ++r) {
                    const uint8_t* row =
                        pcxkit::PcxRowReader::LinePixels(p_, Line(r), pixels.data());
                    if (damaged_) {
                        pcxkit::RowToRgba(row, p_.kind->format, p_.palette, p_.width, Known(r),
                                          rgba.data());
                        row = rgba.data();
                    }
                    sink_.Encode(row, piece.data() + (r - first) * rowBytes_);
                }
                const size_t skip = static_cast<size_t>(at - rowsAt_ - uint64_t(first) * rowBytes_);
                if (!sink_.PutAt(piece.data() + skip, static_cast<size_t>(pieceEnd - at), at)) {
                    Stop();
                    return;
                }
                at = pieceEnd;
            }
            std::lock_guard lock(mutex_);
            Release(SlotOf(c));
            if (c > 0) {
                Release(SlotOf(c - 1));
            }
        }
    }

    pcxkit::PcxRowReader& rows_;
    const pcxkit::PcxPicture& p_;
    const bool damaged_;
    RowSink& sink_;
    const unsigned encoders_;
    const size_t rowBytes_;
    const uint64_t rowsAt_;
    const size_t lineBytes_;
    int chunkRows_ = 1;
    int chunkCount_ = 0;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable freed_;    // the decoder waits for a free slot
    std::condition_variable decoded_;  // the encoders wait for the next chunk
    int next_ = 0;                     // the next chunk to encode
    bool failed_ = false;
};

}  // namespace

bool WriteRows(pcxkit::PcxRowReader& rows, const pcxkit::PcxPicture& p, bool damaged,
               RowSink& sink) {
    const size_t encoded = sink.EncodedRowBytes();
    const unsigned cores = std::thread::hardware_concurrency();
    if (encoded == 0 || cores < 2 ||
        encoded * static_cast<size_t>(p.height) < parallelBytes.load()) {
        return WriteInOrder(rows, p, damaged, sink);
    }
    RowPipeline pipeline(rows, p, damaged, sink, std::clamp(cores - 1, 1u, kMaxEncoders));
    bool started = false;
    const bool written = pipeline.Run(&started);
    return started ? written : WriteInOrder(rows, p, damaged, sink);
}

void ParallelRowsFrom(size_t bytes) { parallelBytes.store(bytes); }

}  // namespace pcxtool
