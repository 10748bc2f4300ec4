#include "toolkit/pcx/line_list.h"

namespace pcxkit {

bool TLineList::Init(int16_t /*lineSize*/) {
    Head = nullptr;
    Tail = nullptr;
    Current = nullptr;
    return true;
}

TLineList::~TLineList() {
    Current = Head;
    while (Current != nullptr) {
        TScanLine* const line = Current;
        Current = Current->NextLine;
        delete line;
    }
    Head = nullptr;
    Tail = nullptr;
}

// While a list is being filled Current is its tail, and the line goes after it. A list that
// has been walked has moved Current away from the tail (or off the end); linking after it then
// would cut off the lines behind Current (never disposed) or follow an empty link, so a line
// added to a walked list still goes after the tail.
void TLineList::Add(Owner<TScanLine>& line) {
    if (!line) {
        return;
    }
    TScanLine* const added = line.release();
    if (Head == nullptr) {
        added->PrevLine = nullptr;
        added->NextLine = nullptr;
        Head = added;
        Tail = Head;
    } else {
        Tail->NextLine = added;
        added->PrevLine = Tail;
        added->NextLine = nullptr;
        Tail = added;
    }
    Current = added;
}

TScanLine* TLineList::First() { return Head; }

TScanLine* TLineList::Next(TScanLine* line) {
    if (line == nullptr) {
        return nullptr;
    }
    Current = line->NextLine;
    return Current;
}

}  // namespace pcxkit
