// The in-memory list of a decoded picture's scan lines, top row first. The list owns its lines.
#pragma once

#include <cstdint>

#include "toolkit/object/object.h"
#include "toolkit/pcx/scan_line.h"

namespace pcxkit {

class TLineList : public Object {
public:
    TScanLine* Head = nullptr;
    TScanLine* Tail = nullptr;
    // The line after which Add links the next one, and the line Next returned last.
    TScanLine* Current = nullptr;

    // lineSize is the length of the lines that will be added; the in-memory list ignores it,
    // the swap-file list needs it, and both are created with the same arguments.
    bool Init(int16_t lineSize);
    ~TLineList() override;  // Done: disposes every line reachable from Head

    // Slot 1. The in-memory list takes the line: `line` is empty afterwards. The swap-file list
    // copies its bytes and leaves it with the caller. A null line is ignored.
    virtual void Add(Owner<TScanLine>& line);
    // Slot 2. The first line (nullptr for an empty list); Current is not changed.
    virtual TScanLine* First();
    // Slot 3. The line after `line` (nullptr after the last), which becomes Current. Callers pass
    // the line the previous First or Next returned.
    virtual TScanLine* Next(TScanLine* line);

    // Whether a line could not be stored or read back (only a list kept on disk can fail so);
    // the list then holds less than was added, and a walk of it ends early.
    bool Failed() const { return failed_; }

protected:
    bool failed_ = false;
};

}  // namespace pcxkit
