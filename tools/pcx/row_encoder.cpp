#include "tools/pcx/row_encoder.h"

#include <algorithm>

#include "codec/planes.h"

namespace pcxtool {
namespace {

// A batch of about this many bytes of pixels: large enough that handing it over costs nothing
// beside encoding it, small enough that the batches in flight stay well under a megabyte.
constexpr size_t kBatchBytes = size_t{128} << 10;
constexpr int kMaxBatchRows = 64;
// Rows inflated by zlib on the calling thread come slower than three encoders take them; rows of
// a PNG inflated whole come as fast as they are copied, and eight encoders keep up with them.
constexpr size_t kMaxWorkers = 8;
// Batches waiting or being encoded for each worker, so the reader never waits for a free one.
constexpr size_t kSlotsPerWorker = 2;
constexpr size_t kSpareSlots = 2;

}  // namespace

RowEncoder::RowEncoder(const pcxkit::PcxEncoder& encoder, int height, const RowForm& form,
                       Receiver receive)
    : form_(form), receive_(std::move(receive)) {
    batchRows_ = static_cast<int>(
        std::clamp<size_t>(kBatchBytes / std::max<size_t>(form.rowBytes, 1), 1, kMaxBatchRows));
    batchRows_ = std::max(1, std::min(batchRows_, height));
    size_t workers = 0;
    // A picture of a few batches is done before threads would have started.
    if (height > 2 * batchRows_ && UsableProcessors() > 1) {
        workers = std::min<size_t>(kMaxWorkers, UsableProcessors() - 1);
        WorkPool::Shared().Reserve(static_cast<unsigned>(workers));
    }
    onPool_ = workers > 0;
    const size_t slots = onPool_ ? workers * kSlotsPerWorker + kSpareSlots : 1;
    for (size_t i = 0; i < slots; ++i) {
        ring_.push_back(std::make_unique<Slot>(encoder));
        ring_.back()->spread.resize(form.chunkyBits != 0 ? size_t(form.width) : 0);
    }
}

RowEncoder::~RowEncoder() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        refused_ = true;  // nothing more reaches the receiver, which may be gone
    }
    for (const std::unique_ptr<Slot>& slot : ring_) {
        slot->task.Wait();
    }
}

RowBatch& RowEncoder::Next() {
    Slot& slot = *ring_[nextFree_];
    // Encoded here when no thread of the pool has begun it yet; then received, as the oldest
    // batch in flight, by whichever thread is handing batches on.
    slot.task.Wait();
    std::unique_lock<std::mutex> lock(mutex_);
    RowBatch& batch = slot.batch;
    changed_.wait(lock, [&] { return !batch.queued; });
    // Made here, where running out of memory can be reported, and kept for the slot's next batch.
    batch.pixels.resize(form_.rowBytes * size_t(batchRows_));
    batch.output.resize(slot.encoder.MaxRowBytes() * size_t(batchRows_));
    batch.rows = batch.pixels.data();
    batch.stride = form_.rowBytes;
    return batch;
}

void RowEncoder::Submit(RowBatch& batch, int first, int count) {
    Slot& slot = *ring_[nextFree_];
    batch.first = first;
    batch.count = count;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        batch.queued = true;
        ++submitted_;
        nextFree_ = (nextFree_ + 1) % ring_.size();
    }
    if (onPool_) {
        slot.task.Start([this, &slot]() noexcept { Encoded(slot); });
    } else {
        Encoded(slot);
    }
}

bool RowEncoder::Finish() {
    for (const std::unique_ptr<Slot>& slot : ring_) {
        slot->task.Wait();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return delivered_ == submitted_; });
    return !refused_;
}

bool RowEncoder::Refused() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return refused_;
}

void RowEncoder::Encoded(Slot& slot) noexcept {
    if (!Refused()) {
        Encode(slot);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    slot.batch.done = true;
    DeliverReady(lock);
}

void RowEncoder::Encode(Slot& slot) {
    RowBatch& batch = slot.batch;
    pcxkit::PcxEncoder& encoder = slot.encoder;
    uint8_t* const out = batch.output.data();
    const size_t pixels = form_.indexed ? size_t(form_.width) : form_.rowBytes;
    size_t size = 0;
    uint8_t highest = 0;
    batch.badRow = -1;
    for (int i = 0; i < batch.count; ++i) {
        const uint8_t* row = batch.rows + size_t(i) * batch.stride;
        if (form_.chunkyBits != 0) {
            pcxkit::planes::ChunkyToPixels(row, form_.chunkyBits, slot.spread);
            row = slot.spread.data();
        }
        if (form_.indexed) {
            uint8_t rowHighest = 0;
            for (size_t x = 0; x < pixels; ++x) {
                rowHighest = std::max(rowHighest, row[x]);
            }
            highest = std::max(highest, rowHighest);
            if (rowHighest >= form_.indexLimit && batch.badRow < 0) {
                const uint8_t* bad = std::find_if(row, row + pixels,
                                                  [&](uint8_t v) { return v >= form_.indexLimit; });
                batch.badRow = batch.first + i;
                batch.badColour = *bad;
            }
        }
        size += encoder.EncodeRow(row, out + size);
    }
    batch.highest = highest;
    batch.encoded = out;
    batch.encodedSize = size;
}

// Hands on the batches that are encoded and next in order. One thread does it at a time; the
// others go back to encoding meanwhile.
void RowEncoder::DeliverReady(std::unique_lock<std::mutex>& lock) {
    if (delivering_) {
        return;
    }
    delivering_ = true;
    while (ring_[nextDeliver_]->batch.done) {
        RowBatch& batch = ring_[nextDeliver_]->batch;
        const bool wanted = !refused_;
        lock.unlock();
        const bool taken = !wanted || receive_(batch);
        lock.lock();
        refused_ = refused_ || !taken;
        batch.done = false;
        batch.queued = false;
        nextDeliver_ = (nextDeliver_ + 1) % ring_.size();
        ++delivered_;
        changed_.notify_all();
    }
    delivering_ = false;
}

}  // namespace pcxtool
