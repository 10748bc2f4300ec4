// Two-phase construction of the toolkit's object types.
//
// A toolkit constructor (`Init`) may fail, and it calls virtual slots of the object under
// construction that must reach the overrides of the type being created. A C++ constructor
// cannot do that, so every type has a trivial C++ constructor and an ordinary `Init` member that
// returns whether it succeeded; `Make` allocates on the DOS heap, runs `Init`, and hands back the
// owning pointer, or none after `Init` has released what it took.
#pragma once

#include <memory>
#include <utility>

#include "platform/dos/dos.h"

namespace pcxkit {

// Every toolkit object lives on the DOS heap, so its size counts against MemAvail as the
// decoded picture's lines do.
struct Object : dos::HeapObject {
    virtual ~Object() = default;  // `Done`
};

template <typename T>
using Owner = std::unique_ptr<T>;

// Allocates a T, calls its Init with the arguments, and returns it; nullptr when the heap has no
// room or Init failed. A failing Init must leave nothing allocated but the object itself, which
// is given back here.
template <typename T, typename... Args>
Owner<T> Make(Args&&... args) {
    Owner<T> object(new T());
    if (!object || !object->Init(std::forward<Args>(args)...)) {
        return nullptr;
    }
    return object;
}

}  // namespace pcxkit
