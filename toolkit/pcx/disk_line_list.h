// A line list kept in a swap file in the current directory, for pictures that do not fit the
// heap. Only the transfer line (Head) is in memory; First and Next refill it from the file.
// The file is the list's own: created under a name nothing else had, and deleted only while that
// name still leads to it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"
#include "toolkit/pcx/line_list.h"

namespace pcxkit {

// The swap file's name for a time of day: minute and second in decimal without leading zeros,
// then "ZEB.$$$" (10:05:07 gives 57ZEB.$$$).
std::string SwapFileName(const dos::Time& time);

class TDiskLineList : public TLineList {
public:
    dos::File SwapFile;

    // Creates the transfer line of lineSize bytes and an empty swap file named from the time of
    // day. The file is created new: when a file (or anything else) already has the name, the
    // names of the following seconds are tried in turn, and what is there stays untouched. Fails,
    // leaving nothing behind, when either cannot be made.
    bool Init(int16_t lineSize);
    ~TDiskLineList() override;  // Done: disposes the transfer line, closes and deletes the file

    // Appends line's Size bytes to the file; the line stays with the caller, unchanged. A write
    // that does not store them all marks the list Failed, and later lines are not written.
    void Add(Owner<TScanLine>& line) override;
    // The transfer line holding the first record (its previous bytes when the file is empty);
    // nullptr, with the list Failed, when the record cannot be read back whole.
    TScanLine* First() override;
    // `line` refilled with the next record, or nullptr at the end of the file, and nullptr with
    // the list Failed when the record cannot be read back whole.
    TScanLine* Next(TScanLine* line) override;

private:
    bool created_ = false;  // the swap file exists and is ours to delete
};

}  // namespace pcxkit
