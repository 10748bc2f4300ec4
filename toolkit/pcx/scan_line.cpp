/*
 * Takes a zeroed heap block for each line and gives it back on destruction.
 */
#include "toolkit/pcx/scan_line.h"

#include <cstring>

#include "platform/dos/dos.h"

namespace pcxkit {

bool TScanLine::Init(int16_t size) {
    if (size < 0) {
        return false;
    }
    Data = static_cast<uint8_t*>(dos::GetMem(static_cast<uint32_t>(size)));
    if (Data == nullptr) {
        return false;
    }
    // Must keep this value while Data is held, since the destructor passes it to FreeMem as the
    // block's length.
    Size = size;
    std::memset(Data, 0, static_cast<std::size_t>(size));
    NextLine = nullptr;
    PrevLine = nullptr;
    return true;
}

TScanLine::~TScanLine() {
    dos::FreeMem(Data, static_cast<uint32_t>(Size));
    Data = nullptr;
    Size = 0;
    NextLine = nullptr;
    PrevLine = nullptr;
}

}  // namespace pcxkit
