// KERNEL's global memory: an emulated global heap with a limit of its own, so an oversized
// request fails with 0 the way it did on a 16 MB machine instead of taking the real one's.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/win/kernel/handles.h"
#include "platform/win/kernel/memory.h"
#include "platform/win/windows.h"

namespace win {
namespace {

struct GlobalBlock {
    uint8_t* data = nullptr;
    DWORD size = 0;
    int locks = 0;
};

struct GlobalHeap {
    std::map<HGLOBAL, GlobalBlock> blocks;
    DWORD inUse = 0;
    DWORD limit = kDefaultGlobalMemoryLimit;
};

GlobalHeap& Heap() {
    static GlobalHeap heap;
    return heap;
}

// What is left under the limit; nothing when the limit was lowered below what is in use.
DWORD Free(const GlobalHeap& heap) {
    return heap.inUse >= heap.limit ? 0 : heap.limit - heap.inUse;
}

GlobalBlock* Find(HGLOBAL mem) {
    auto it = Heap().blocks.find(mem);
    return it == Heap().blocks.end() ? nullptr : &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    GlobalHeap& heap = Heap();
    if (bytes == 0 || bytes > Free(heap)) {
        return 0;
    }
    void* data = (flags & GMEM_ZEROINIT) ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!data) {
        return 0;
    }
    HGLOBAL h = detail::AllocHandle();
    if (!h) {
        std::free(data);
        return 0;
    }
    heap.blocks[h] = GlobalBlock{static_cast<uint8_t*>(data), bytes, 0};
    heap.inUse += bytes;
    return h;
}

void* GlobalLock(HGLOBAL mem) {
    GlobalBlock* b = Find(mem);
    if (!b) {
        return nullptr;
    }
    ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    GlobalBlock* b = Find(mem);
    if (!b || b->locks == 0) {
        return FALSE;
    }
    --b->locks;
    return b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    auto it = Heap().blocks.find(mem);
    if (it == Heap().blocks.end()) {
        return mem;
    }
    Heap().inUse -= it->second.size;
    std::free(it->second.data);
    Heap().blocks.erase(it);
    detail::FreeHandle(mem);
    return 0;
}

DWORD GlobalSize(HGLOBAL mem) {
    GlobalBlock* b = Find(mem);
    return b ? b->size : 0;
}

DWORD GlobalCompact(DWORD /*minFree*/) { return Free(Heap()); }

int LiveGlobalBlocks() { return static_cast<int>(Heap().blocks.size()); }
DWORD GlobalMemoryInUse() { return Heap().inUse; }
void SetGlobalMemoryLimit(DWORD bytes) { Heap().limit = bytes; }
DWORD GlobalMemoryLimit() { return Heap().limit; }

namespace detail {
// Bytes from p to the end of the global block holding it; -1 when p lies in no block (memory
// of the program's own, whose size the caller vouches for).
int64_t GlobalBytesFrom(const void* p) {
    auto* q = static_cast<const uint8_t*>(p);
    for (const auto& [h, b] : Heap().blocks) {
        if (q >= b.data && q < b.data + b.size) {
            return static_cast<int64_t>(b.data + b.size - q);
        }
    }
    return -1;
}
bool ChargeGlobal(DWORD bytes) {
    GlobalHeap& heap = Heap();
    if (bytes > Free(heap)) {
        return false;
    }
    heap.inUse += bytes;
    return true;
}
void ReleaseGlobal(DWORD bytes) { Heap().inUse -= std::min(bytes, Heap().inUse); }
}  // namespace detail

}  // namespace win
