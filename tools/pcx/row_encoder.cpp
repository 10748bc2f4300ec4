#include "tools/pcx/row_encoder.h"

#include <algorithm>

#include "codec/planes.h"

namespace pcxtool {
namespace {

// A batch of about this many bytes of pixels: large enough that handing it over costs nothing
// beside encoding it, small enough that the batches in flight stay well under a megabyte.
constexpr size_t kBatchBytes = size_t{128} << 10;
constexpr int kMaxBatchRows = 64;
// The decoding of the PNG on the calling thread is the slower half; more encoders than this
// would only wait for it.
constexpr size_t kMaxWorkers = 3;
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
    if (height > 2 * batchRows_) {
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        workers = std::min(kMaxWorkers, std::max<size_t>(cores - 1, 1));
    }
    for (size_t w = 0; w < std::max<size_t>(workers, 1); ++w) {
        encoders_.push_back(encoder);
        spread_.emplace_back(form.packedBits != 0 ? size_t(form.width) : 0);
    }
    ring_.resize(workers == 0 ? 1 : workers * kSlotsPerWorker + kSpareSlots);
    for (size_t w = 0; w < workers; ++w) {
        threads_.emplace_back([this, w] { Work(w); });
    }
}

RowEncoder::~RowEncoder() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        refused_ = true;  // nothing more reaches the receiver, which may be gone
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
}

RowBatch& RowEncoder::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    RowBatch& batch = ring_[nextFree_];
    changed_.wait(lock, [&] { return !batch.queued; });
    if (!batch.pixels) {
        batch.pixels.reset(new uint8_t[form_.rowBytes * size_t(batchRows_)]);
    }
    batch.rows = batch.pixels.get();
    batch.stride = form_.rowBytes;
    return batch;
}

void RowEncoder::Submit(RowBatch& batch, int first, int count) {
    batch.first = first;
    batch.count = count;
    std::unique_lock<std::mutex> lock(mutex_);
    batch.queued = true;
    ++submitted_;
    const auto slot = static_cast<size_t>(&batch - ring_.data());
    nextFree_ = (nextFree_ + 1) % ring_.size();
    if (threads_.empty()) {
        lock.unlock();
        if (!Refused()) {
            Encode(batch, 0);
        }
        lock.lock();
        batch.done = true;
        DeliverReady(lock);
        return;
    }
    queue_.push_back(slot);
    lock.unlock();
    work_.notify_one();
}

bool RowEncoder::Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return delivered_ == submitted_; });
    return !refused_;
}

bool RowEncoder::Refused() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return refused_;
}

void RowEncoder::Work(size_t worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        work_.wait(lock, [&] { return stopping_ || queueHead_ < queue_.size(); });
        if (queueHead_ == queue_.size()) {
            return;
        }
        RowBatch& batch = ring_[queue_[queueHead_++]];
        const bool wanted = !refused_;
        lock.unlock();
        if (wanted) {
            Encode(batch, worker);
        }
        lock.lock();
        batch.done = true;
        DeliverReady(lock);
    }
}

void RowEncoder::Encode(RowBatch& batch, size_t worker) {
    pcxkit::PcxEncoder& encoder = encoders_[worker];
    if (!batch.output) {
        batch.output.reset(new uint8_t[encoder.MaxRowBytes() * size_t(batchRows_)]);
    }
    uint8_t* const out = batch.output.get();
    const size_t pixels = form_.indexed ? size_t(form_.width) : form_.rowBytes;
    size_t size = 0;
    uint8_t highest = 0;
    batch.badRow = -1;
    for (int i = 0; i < batch.count; ++i) {
        const uint8_t* row = batch.rows + size_t(i) * batch.stride;
        if (form_.packedBits != 0) {
            pcxkit::planes::ChunkyToPixels(row, form_.packedBits, spread_[worker]);
            row = spread_[worker].data();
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
    while (ring_[nextDeliver_].done) {
        RowBatch& batch = ring_[nextDeliver_];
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
