// Putting a finished file in the place of an old one without losing what the old one carried:
// its owner, group, mode, access control list and user attributes, and, for a file of several
// names, its identity. The pcx tool and the DOS run time replace files the same way.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pcxkit::files {

// Writes all `size` bytes at `offset` of the open file `fd`; false, with errno set, when it
// could not. A layer that counts or limits its writes passes its own.
using WriteAt = std::function<bool(int fd, const uint8_t* data, size_t size, uint64_t offset)>;

// The plain form: pwrite until every byte is stored.
bool WriteAllAt(int fd, const uint8_t* data, size_t size, uint64_t offset);

// Copies the whole of the open file `from` over the start of the open file `to` and cuts `to`
// to that length, then flushes it to the disk. The file `to` keeps its identity: every other
// name it has shows the new content, and its owner, mode and attributes stay. The space is
// claimed first, so a disk too full for the new content fails before the old content is
// touched. False, with errno set, on failure.
bool CopyInPlace(int from, int to, const WriteAt& write = WriteAllAt);

// Gives the open new file `fresh`, which is to be renamed over the file at `old` (whose status
// is `oldStatus`), what the old file has: owner and group, permission bits, access control list
// and `user.` attributes. False, with errno set, when any of it could not be given (an owner
// this process may not set, a file system without room for an attribute): the caller then
// writes into the old file in place instead, which keeps all of it.
bool CarryAttributes(const char* old, const struct stat& oldStatus, int fresh);

}  // namespace pcxkit::files
