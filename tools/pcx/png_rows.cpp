#include "tools/pcx/png_rows.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/png_format.h"

namespace pcxtool {
namespace {

constexpr size_t kSignatureBytes = sizeof pcxkit::png::kSignature;
// The ring holds this much, or kMinRingRows rows of a wide picture: enough that the inflater
// seldom waits for the caller, few enough to stay in the larger caches.
constexpr size_t kRingBytes = size_t{1} << 20;
constexpr size_t kMinRingRows = 16;
// The inflater tells the caller of its rows this often, and stops to see whether the caller has
// made room.
constexpr size_t kStepBytes = size_t{64} << 10;

using pcxkit::png::Be32;
using pcxkit::png::Unfilter;

}  // namespace

void PngRowStream::InflaterDeleter::operator()(inflate_state* state) const { delete state; }

PngRowStream::PngRowStream() = default;

PngRowStream::~PngRowStream() { Reap(); }

bool PngRowStream::Begin(std::span<const uint8_t> png, size_t rowBytes, size_t bytesPerPixel,
                         int height) {
    png_ = png;
    at_ = kSignatureBytes;
    stride_ = rowBytes + 1;
    bytesPerPixel_ = bytesPerPixel;
    height_ = height;
    total_ = stride_ * size_t(height);
    const size_t rows = std::min(std::max(kRingBytes / stride_, kMinRingRows), size_t(height));
    ringBytes_ = rows * stride_;
    try {
        // Not cleared: the inflater fills every byte before it is read.
        ring_ = std::make_unique_for_overwrite<uint8_t[]>(ringBytes_);
        zeros_.assign(rowBytes, 0);
        inflater_.reset(new inflate_state);
    } catch (const std::bad_alloc&) {
        return false;
    }
    isal_inflate_init(inflater_.get());
    inflater_->crc_flag = ISAL_ZLIB;
    if (UsableProcessors() > 1) {
        WorkPool::Shared().Reserve(1);
    }
    Keep();
    return true;
}

const uint8_t* PngRowStream::Next() {
    if (next_ >= height_) {
        return nullptr;
    }
    const size_t need = size_t(next_ + 1) * stride_;
    while (produced_.load(std::memory_order_acquire) < need) {
        // The run in hand ends soon, as the ring fills; or this thread does it, when no thread
        // of the pool has begun it yet.
        Reap();
        if (produced_.load(std::memory_order_acquire) >= need) {
            break;
        }
        if (failed_.load(std::memory_order_acquire)) {
            return nullptr;
        }
        Keep(true);
    }
    uint8_t* row = ring_.get() + (size_t(next_) * stride_) % ringBytes_;
    const uint8_t* up =
        next_ == 0 ? zeros_.data() : ring_.get() + (size_t(next_ - 1) * stride_) % ringBytes_ + 1;
    if (!Unfilter(row, up, stride_ - 1, bytesPerPixel_)) {
        failed_.store(true, std::memory_order_release);
        return nullptr;
    }
    released_.store(size_t(next_) * stride_, std::memory_order_release);
    ++next_;
    Keep();
    return row + 1;
}

void PngRowStream::Reap() {
    if (running_) {
        task_.Wait();
        running_ = false;
    }
}

void PngRowStream::Keep(bool needed) {
    if (running_ && !stopped_.load(std::memory_order_acquire)) {
        return;
    }
    Reap();
    const size_t produced = produced_.load(std::memory_order_acquire);
    const size_t held = produced - released_.load(std::memory_order_relaxed);
    // Started again only once half the ring is free, so that a run does some work; but always
    // when the caller waits for a row.
    if (produced == total_ || failed_.load(std::memory_order_acquire) ||
        (!needed && held > ringBytes_ / 2)) {
        return;
    }
    stopped_.store(false, std::memory_order_relaxed);
    running_ = true;
    task_.Start([this]() noexcept {
        Produce();
        stopped_.store(true, std::memory_order_release);
    });
}

void PngRowStream::Produce() noexcept {
    size_t produced = produced_.load(std::memory_order_relaxed);
    while (produced < total_) {
        const size_t free = ringBytes_ - (produced - released_.load(std::memory_order_acquire));
        if (free == 0) {
            return;
        }
        const size_t at = produced % ringBytes_;
        const size_t size = std::min({free, ringBytes_ - at, kStepBytes, total_ - produced});
        if (!Inflate(ring_.get() + at, size)) {
            failed_.store(true, std::memory_order_release);
            return;
        }
        produced += size;
        produced_.store(produced, std::memory_order_release);
    }
}

bool PngRowStream::Inflate(uint8_t* out, size_t size) {
    inflate_state& z = *inflater_;
    z.next_out = out;
    z.avail_out = static_cast<uint32_t>(size);
    while (z.avail_out > 0) {
        if (z.block_state == ISAL_BLOCK_FINISH) {
            return false;  // the stream ended before the rows did
        }
        // Without more data the inflater may still hold decoded bytes to give.
        if (z.avail_in == 0) {
            NextChunk();
        }
        const uint32_t in = z.avail_in, room = z.avail_out;
        const int status = isal_inflate(&z);
        if (status < 0 || status == ISAL_NEED_DICT ||
            (z.avail_in == in && z.avail_out == room && z.block_state != ISAL_BLOCK_FINISH)) {
            return false;  // damaged, or a stream that would go nowhere
        }
    }
    return true;
}

bool PngRowStream::NextChunk() {
    while (!dataEnded_ && at_ + 12 <= png_.size()) {
        const size_t length = Be32(&png_[at_]);
        const uint8_t* type = &png_[at_ + 4];
        if (length > png_.size() - at_ - 12) {
            break;
        }
        at_ += 12 + length;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (libdeflate_crc32(0, type, length + 4) != Be32(type + 4 + length)) {
                break;
            }
            inData_ = true;
            if (length > 0) {
                inflater_->next_in = const_cast<uint8_t*>(type + 4);
                inflater_->avail_in = static_cast<uint32_t>(length);
                return true;
            }
        } else if (inData_) {
            break;  // the data have ended
        }
    }
    dataEnded_ = true;
    return false;
}

}  // namespace pcxtool
