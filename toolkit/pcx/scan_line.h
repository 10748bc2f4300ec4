// One line buffer of a decoded picture: Size bytes from the DOS heap, read and written through
// bounds-checked Get and Put, with the links a TLineList threads through it.
#pragma once

#include <cstdint>

#include "toolkit/object/object.h"

namespace pcxkit {

class TScanLine : public Object {
public:
    uint8_t* Data = nullptr;  // exactly Size bytes, owned
    int16_t Size = 0;
    TScanLine* NextLine = nullptr;  // links of the list the line is in; not owning
    TScanLine* PrevLine = nullptr;

    // Takes a zero-filled block of size bytes. Fails (nothing kept) for a negative size or when
    // the heap has no room.
    bool Init(int16_t size);
    ~TScanLine() override;  // Done: gives Data back

    // The byte at index, or 0 for an index outside 0 .. Size - 1.
    uint8_t Get(int16_t index) const { return (index >= 0 && index < Size) ? Data[index] : 0; }
    // Stores value at index; an index outside 0 .. Size - 1 is ignored.
    void Put(int16_t index, uint8_t value) {
        if (index >= 0 && index < Size) {
            Data[index] = value;
        }
    }
    uint8_t* DataPtr() { return Data; }
    const uint8_t* DataPtr() const { return Data; }
};

}  // namespace pcxkit
