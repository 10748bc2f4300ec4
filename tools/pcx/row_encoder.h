// The rows of a PCX picture encoded on the pool's threads while the next ones are still being
// read: runs never cross a plane segment, so every row encodes alone. Rows go in as batches, in
// order; the encoded batches come out in the same order, to a single receiver.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "codec/pcx_encoder.h"
#include "tools/pcx/work_pool.h"

namespace pcxtool {

// Some rows of the picture, and what encoding them found.
struct RowBatch {
    int first = 0;  // the row the batch starts at
    int count = 0;
    // The rows, `stride` bytes apart: the batch's own buffer (Rows()) or a held picture's.
    const uint8_t* rows = nullptr;
    size_t stride = 0;

    // Found while encoding.
    const uint8_t* encoded = nullptr;
    size_t encodedSize = 0;
    int highest = 0;    // of an indexed picture: the highest colour index
    int badRow = -1;    // the first row with an index past the palette, or -1
    int badColour = 0;  // that index

    // Room for `count` decoded rows of the batch's own.
    uint8_t* Row(int i) { return pixels.data() + size_t(i) * stride; }

    std::vector<uint8_t> pixels;
    std::vector<uint8_t> output;
    bool queued = false;
    bool done = false;
};

// What the rows handed to a RowEncoder are.
struct RowForm {
    int width = 0;
    size_t rowBytes = 0;  // of one row as handed over
    bool indexed = false;
    // Of an indexed picture: chunky pixels of 1, 2 or 4 bits as in a PNG (the
    // leftmost in the top bits), which are spread to a byte each before encoding; 0 for a
    // byte a pixel.
    int chunkyBits = 0;
    // Of an indexed picture: indices from this one on are past its palette.
    int indexLimit = pcxkit::kMaxPaletteEntries;
};

class RowEncoder {
public:
    // Hands each encoded batch, in order, to receive; once it returns false the rest are
    // encoded no more.
    using Receiver = std::function<bool(const RowBatch&)>;
    RowEncoder(const pcxkit::PcxEncoder& encoder, int height, const RowForm& form,
               Receiver receive);
    RowEncoder(const RowEncoder&) = delete;
    RowEncoder& operator=(const RowEncoder&) = delete;
    ~RowEncoder();

    // The rows a batch holds.
    int BatchRows() const { return batchRows_; }
    // The next batch to fill, once one is free; its rows are the caller's to set (Row(i), or
    // rows and stride of a held picture).
    RowBatch& Next();
    // Encodes the batch Next gave, starting at row `first`.
    void Submit(RowBatch& batch, int first, int count);
    // Waits until every submitted batch has been received; false when the receiver refused one.
    bool Finish();
    // Whether the receiver refused a batch: what follows is wasted.
    bool Refused();

private:
    // A place in the ring of batches in flight, with what encoding it takes.
    struct Slot {
        explicit Slot(const pcxkit::PcxEncoder& e) : encoder(e) {}
        RowBatch batch;
        pcxkit::PcxEncoder encoder;   // each has its own scratch line
        std::vector<uint8_t> spread;  // a chunky row a byte a pixel
        WorkPool::Task task;          // encodes the batch on the pool
    };

    void Encoded(Slot& slot) noexcept;
    void Encode(Slot& slot);
    void DeliverReady(std::unique_lock<std::mutex>& lock);

    const RowForm form_;
    int batchRows_ = 1;
    Receiver receive_;
    bool onPool_ = false;  // false: each batch is encoded as it is submitted
    std::vector<std::unique_ptr<Slot>> ring_;
    size_t nextFree_ = 0;     // the ring slot Next hands out
    size_t nextDeliver_ = 0;  // the ring slot received next
    size_t submitted_ = 0;
    size_t delivered_ = 0;
    bool delivering_ = false;
    bool refused_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;  // a slot came free or a batch was received
};

}  // namespace pcxtool
