// What the browser's C library leaves out and the layers above call on every system.
//
// fallocate claims a file's space ahead of a copy, so that a full disk fails before old content
// is touched. The page's file system lives in memory and has no such call; saying it cannot do
// it (rather than failing to link) lets the callers go on as on a file system without it.
#include <fcntl.h>

#include <cerrno>

extern "C" int fallocate(int /*fd*/, int /*mode*/, off_t /*offset*/, off_t /*length*/) {
    errno = EOPNOTSUPP;
    return -1;
}
