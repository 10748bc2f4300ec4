// The rows of a PNG that needs no transformation (not interlaced, samples of at most 8 bits),
// inflated on a thread of the pool while the caller unfilters and takes the ones before.
//
// Inflating is a PNG's one serial step and most of reading it: zlib, which libpng uses, takes
// about twice as long as ISA-L's inflater, which also streams, so a picture of any size is read
// through a ring of a few megabytes rather than held whole. The rows are not checked beyond what
// inflating and unfiltering them need: whatever is wrong with the data (a bad chunk checksum, a
// damaged stream, too few rows, a filter PNG does not have) makes Next give nothing, and the
// caller has libpng read the PNG, which says what is wrong in its words.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tools/pcx/work_pool.h"

struct inflate_state;

namespace pcxtool {

class PngRowStream {
public:
    PngRowStream();
    PngRowStream(const PngRowStream&) = delete;
    PngRowStream& operator=(const PngRowStream&) = delete;
    // Waits until the pool's thread has stopped inflating.
    ~PngRowStream();

    // Starts on the data of `png` (the whole file, which must outlive the stream): `height` rows
    // of rowBytes bytes each beside their filter byte, whose filters take bytesPerPixel bytes as
    // a pixel (1 for fewer than 8 bits a pixel). False when there is no memory for the ring.
    bool Begin(std::span<const uint8_t> png, size_t rowBytes, size_t bytesPerPixel, int height);

    // The next row, unfiltered, valid until the next call; nullptr once the data fail.
    const uint8_t* Next();

    // The rows Next has given.
    int Given() const { return next_; }

private:
    struct InflaterDeleter {
        void operator()(inflate_state* state) const;
    };

    // Inflates rows into the ring until it is full, the rows are all there or the data fail.
    // Runs on the pool, one run at a time, beside the caller's Next.
    void Produce() noexcept;
    bool Inflate(uint8_t* out, size_t size);
    // Gives the inflater the next IDAT chunk's data; false when there is none more or it is
    // damaged.
    bool NextChunk();
    // Has the pool inflate on while there is room in the ring (any room, when a row is needed).
    void Keep(bool needed = false);
    void Reap();

    std::span<const uint8_t> png_;
    size_t at_ = 0;  // in png_: the next chunk
    bool inData_ = false;
    bool dataEnded_ = false;  // or they are damaged: no chunk is taken after that
    std::unique_ptr<inflate_state, InflaterDeleter> inflater_;

    size_t stride_ = 0;  // a row with its filter byte
    size_t bytesPerPixel_ = 1;
    int height_ = 0;
    size_t total_ = 0;  // of every row
    size_t ringBytes_ = 0;
    std::unique_ptr<uint8_t[]> ring_;
    std::vector<uint8_t> zeros_;  // the row above the first
    int next_ = 0;

    // Bytes of rows inflated, and bytes the inflater may write over again (every row before the
    // last one given, which the next row's filter reads). Producing and taking rows meet here.
    std::atomic<size_t> produced_{0};
    std::atomic<size_t> released_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> stopped_{true};  // the last run of Produce has returned
    bool running_ = false;             // a run has been started and not reaped
    WorkPool::Task task_;
};

}  // namespace pcxtool
