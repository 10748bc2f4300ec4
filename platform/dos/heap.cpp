// The DOS heap: real allocations counted against a free figure, so the program sees the same
// MemAvail that decides between decoding into memory and into the swap file.
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/host/settings.h"

namespace dos {
namespace {

struct HeapState {
    bool started = false;
    int64_t freeBytes = 0;
};

HeapState& Heap() {
    static HeapState state;
    if (!state.started) {
        state.started = true;
        state.freeBytes = host::GetSettings().heap;
    }
    return state;
}

}  // namespace

void* GetMem(uint32_t size) {
    HeapState& heap = Heap();
    if (static_cast<int64_t>(size) > heap.freeBytes) {
        return nullptr;
    }
    // A zero-byte block is still a distinct block the caller may give back.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        return nullptr;
    }
    heap.freeBytes -= size;
    return block;
}

void FreeMem(void* block, uint32_t size) {
    if (block == nullptr) {
        return;
    }
    std::free(block);
    Heap().freeBytes += size;
}

int32_t MemAvail() {
    const int64_t freeBytes = Heap().freeBytes;
    if (freeBytes > INT32_MAX) {
        return INT32_MAX;
    }
    return freeBytes < 0 ? 0 : static_cast<int32_t>(freeBytes);
}

void ResetHeap(int32_t freeBytes) {
    HeapState& heap = Heap();
    heap.freeBytes = freeBytes < 0 ? 0 : freeBytes;
}

Block::Block(uint32_t size) : data_(static_cast<uint8_t*>(GetMem(size))) {
    if (data_ != nullptr) {
        size_ = size;
    }
}

Block::~Block() { Reset(); }

Block::Block(Block&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Block& Block::operator=(Block&& other) noexcept {
    if (this != &other) {
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void Block::Reset() {
    if (data_ != nullptr) {
        FreeMem(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
}

void* HeapObject::operator new(std::size_t size) noexcept {
    if (size > UINT32_MAX) {
        return nullptr;
    }
    return GetMem(static_cast<uint32_t>(size));
}

void HeapObject::operator delete(void* block, std::size_t size) noexcept {
    FreeMem(block, static_cast<uint32_t>(size));
}

}  // namespace dos
