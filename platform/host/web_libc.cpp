// What the browser's C library leaves out and the layers above call on every system.
//
// fallocate claims a file's space ahead of a copy, so that a full disk fails before old content
// is touched; the extended attributes carry a replaced file's access lists and user attributes
// to the new one. The page's file system lives in memory and has neither. Saying it cannot do
// them (rather than failing to link) lets the callers go on as on a file system without them.
#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

extern "C" int fallocate(int /*fd*/, int /*mode*/, off_t /*offset*/, off_t /*length*/) {
    errno = EOPNOTSUPP;
    return -1;
}

extern "C" ssize_t listxattr(const char* /*path*/, char* /*list*/, size_t /*size*/) {
    errno = ENOTSUP;
    return -1;
}

extern "C" ssize_t getxattr(const char* /*path*/, const char* /*name*/, void* /*value*/,
                            size_t /*size*/) {
    errno = ENOTSUP;
    return -1;
}

extern "C" int fsetxattr(int /*fd*/, const char* /*name*/, const void* /*value*/, size_t /*size*/,
                         int /*flags*/) {
    errno = ENOTSUP;
    return -1;
}

extern "C" int fremovexattr(int /*fd*/, const char* /*name*/) {
    errno = ENOTSUP;
    return -1;
}
