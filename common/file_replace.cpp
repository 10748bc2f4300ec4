/*
 * Handles both ways of giving an existing file new content. One copies the bytes through an open
 * descriptor into the old file, so its inode and whatever hangs on it stay; the other dresses a
 * fresh file with the old one's owner, then mode, then extended attributes, before it is renamed.
 * Failures come back as false, with errno telling the cause, so cleanup before reading errno must
 * not disturb it.
 */
#include "common/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#if __has_include(<sys/xattr.h>)
#include <sys/xattr.h>
#define PCXKIT_HAS_XATTR 1
#else
#define PCXKIT_HAS_XATTR 0
#endif

namespace pcxkit::files {
namespace {

constexpr size_t kCopyBlock = size_t{1} << 20;
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kUserPrefix = "user.";

#if PCXKIT_HAS_XATTR
// The names of the file's extended attributes; an empty list where the file system has none.
bool AttributeNames(const char* path, std::vector<std::string>* names) {
    names->clear();
    std::vector<char> list;
    while (true) {
        const ssize_t size = ::listxattr(path, nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP;
        }
        // The spare byte keeps the buffer from being empty: a size of zero would make the second
        // call another size query instead of a read.
        list.resize(static_cast<size_t>(size) + 1);
        const ssize_t got = ::listxattr(path, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) {  // ERANGE: an attribute was added between the two calls
            return false;
        }
    }
    // Names lie end to end, each closed by a NUL: for "user.a" and "user.bc" the list has 15 bytes
    // and `at` goes 0, 7, 15.
    for (size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty()) {
            names->push_back(name);
        }
    }
    return true;
}

bool CopyAttribute(const char* path, const std::string& name, int fresh) {
    std::vector<char> value;
    while (true) {
        const ssize_t size = ::getxattr(path, name.c_str(), nullptr, 0);
        if (size < 0) {
            return errno == ENODATA;  // removed meanwhile: nothing to carry
        }
        value.resize(static_cast<size_t>(size) + 1);
        const ssize_t got = ::getxattr(path, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return errno == ENODATA;
        }
    }
    // Flags of 0 create the attribute or replace it, so an access list the new file got from its
    // folder is overwritten.
    return ::fsetxattr(fresh, name.c_str(), value.data(), value.size(), 0) == 0;
}
#endif

}  // namespace

// A write may store only part: if 4 of 10 bytes go in, the next round writes 6 at offset + 4.
bool WriteAllAt(int fd, const uint8_t* data, size_t size, uint64_t offset) {
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = EIO;  // a file that takes nothing would otherwise be asked forever
            }
            return false;
        }
        data += put;
        size -= static_cast<size_t>(put);
        offset += static_cast<uint64_t>(put);
    }
    return true;
}

bool CopyInPlace(int from, int to, const WriteAt& write) {
    struct stat st {};
    if (::fstat(from, &st) != 0) {
        return false;
    }
    // KEEP_SIZE reserves blocks without changing the visible length. Errors other than lack of
    // space or quota are passed over, since the copy can work without a reservation.
    if (st.st_size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        return false;
    }
    std::vector<uint8_t> block(kCopyBlock);
    uint64_t at = 0;
    while (true) {
        const ssize_t n = ::pread(from, block.data(), block.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        if (!write(to, block.data(), static_cast<size_t>(n), at)) {
            return false;
        }
        at += static_cast<uint64_t>(n);
    }
    // Cutting comes last, when `at` holds the bytes really copied: 3 MiB overwritten by 1 MiB
    // loses its old tail here. The flush follows so that it covers the new length too.
    return ::ftruncate(to, static_cast<off_t>(at)) == 0 && ::fsync(to) == 0;
}

bool CarryAttributes(const char* old, const struct stat& oldStatus, int fresh) {
    struct stat now {};
    if (::fstat(fresh, &now) != 0) {
        return false;
    }
    // The owner first: a change of owner clears the set-user and set-group bits.
    if ((now.st_uid != oldStatus.st_uid || now.st_gid != oldStatus.st_gid) &&
        ::fchown(fresh, oldStatus.st_uid, oldStatus.st_gid) != 0) {
        return false;
    }
    // The mask drops the file type and keeps the permission, set-user, set-group and sticky bits.
    if (::fchmod(fresh, oldStatus.st_mode & 07777) != 0) {
        return false;
    }
#if PCXKIT_HAS_XATTR
    std::vector<std::string> names;
    if (!AttributeNames(old, &names)) {
        return false;
    }
    bool oldHasAcl = false;
    for (const std::string& name : names) {
        const bool acl = name == kAccessAcl;
        oldHasAcl = oldHasAcl || acl;
        // Attributes of other namespaces are skipped without failing.
        if ((acl || name.rfind(kUserPrefix, 0) == 0) && !CopyAttribute(old, name, fresh)) {
            return false;
        }
    }
    // A folder's default list is given to every file made in it; the old file had none of its
    // own, so the new one must not have one either.
    if (!oldHasAcl && ::fremovexattr(fresh, kAccessAcl) != 0 && errno != ENODATA &&
        errno != ENOTSUP) {
        return false;
    }
    // Set again because the access list and the group bits are tied together while a list exists.
    if (!oldHasAcl && ::fchmod(fresh, oldStatus.st_mode & 07777) != 0) {
        return false;
    }
#else
    (void)old;
#endif
    return true;
}

}  // namespace pcxkit::files
