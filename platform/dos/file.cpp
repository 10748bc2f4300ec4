// Files of record size 1 on the host file system, with DOS error codes in IOResult.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "common/file_replace.h"
#include "platform/dos/dos.h"
#include "platform/dos/path.h"

namespace dos {
namespace {

// DOS error codes.
constexpr int16_t kOk = 0;
constexpr int16_t kFileNotFound = 2;
constexpr int16_t kPathNotFound = 3;
constexpr int16_t kAccessDenied = 5;
constexpr int16_t kFileExists = 80;
constexpr int16_t kReadError = 100;
constexpr int16_t kWriteError = 101;
constexpr int16_t kNotOpen = 103;

constexpr mode_t kNewFileMode = 0644;
// The run time's host-side read-ahead per open file: large enough that reading a picture
// through a 1 KB buffer reaches the host once every 64 KB.
constexpr uint32_t kBufferSize = 64 * 1024;

int16_t gIoResult = kOk;
// What tests let writes still store before they fail as on a full disk; negative: no limit.
int64_t gWriteAllowance = -1;

// Every open File of the program, so that a write through one drops what the others on the
// same host file have read ahead. Never destroyed: a File in static storage may close after it.
std::vector<File*>& OpenFiles() {
    static auto* files = new std::vector<File*>;
    return *files;
}

void SetResult(int16_t code) { gIoResult = code; }

// Maps a failed open or unlink to the DOS code a program expects.
int16_t OpenErrorCode(int error, const std::string& hostPath) {
    if (error == ENOENT || error == ENOTDIR) {
        std::string dir;
        return HostDirectoryOf(hostPath, &dir) ? kFileNotFound : kPathNotFound;
    }
    return kAccessDenied;
}

// Writes count bytes at `at`, as many as the host (and a test's limit) takes; the count stored.
uint32_t WriteAll(int fd, const uint8_t* from, uint32_t count, int64_t at) {
    uint32_t total = 0;
    while (total < count) {
        uint32_t chunk = count - total;
        if (gWriteAllowance >= 0) {
            if (gWriteAllowance == 0) {
                errno = ENOSPC;
                break;
            }
            chunk = static_cast<uint32_t>(std::min<int64_t>(chunk, gWriteAllowance));
        }
        const ssize_t n = ::pwrite(fd, from + total, chunk, static_cast<off_t>(at + total));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (n == 0) {
            break;
        }
        if (gWriteAllowance >= 0) {
            gWriteAllowance -= n;
        }
        total += static_cast<uint32_t>(n);
    }
    return total;
}

// Copies the finished file into the old one in place, through the run time's own writes so that
// a test's limit holds; a limit too small for the whole content fails before anything is
// written, as the claim of its space does on a full disk.
bool CopyInPlace(int from, int to) {
    struct stat st {};
    if (::fstat(from, &st) != 0) {
        return false;
    }
    if (gWriteAllowance >= 0 && gWriteAllowance < st.st_size) {
        errno = ENOSPC;
        return false;
    }
    return pcxkit::files::CopyInPlace(
        from, to, [](int fd, const uint8_t* data, size_t size, uint64_t at) {
            return WriteAll(fd, data, static_cast<uint32_t>(size), static_cast<int64_t>(at)) ==
                   size;
        });
}

}  // namespace

void FailWritesAfter(int64_t bytes) { gWriteAllowance = bytes < 0 ? -1 : bytes; }

int16_t IOResult() {
    const int16_t result = gIoResult;
    gIoResult = kOk;
    return result;
}

File::~File() { CloseHandle(); }

bool File::EnsureBuffer() {
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) uint8_t[kBufferSize]);
    }
    return buffer_ != nullptr;
}

uint32_t File::ReadAt(uint8_t* to, uint32_t count, int64_t at, bool* failed) {
    uint32_t total = 0;
    while (total < count) {
        const ssize_t n = ::pread(fd_, to + total, count - total, static_cast<off_t>(at + total));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *failed = true;
            break;
        }
        if (n == 0) {
            break;
        }
        total += static_cast<uint32_t>(n);
    }
    return total;
}

uint32_t File::WriteAt(const uint8_t* from, uint32_t count, int64_t at) {
    return WriteAll(fd_, from, count, at);
}

bool File::Opened(int fd, const std::string& path, bool created) {
    // Only a regular file is a DOS file; a name that turned out to be something else is let go,
    // and one this call created is taken away again.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (created) {
            ::unlink(path.c_str());
        }
        SetResult(kAccessDenied);
        return false;
    }
    fd_ = fd;
    device_ = static_cast<uint64_t>(st.st_dev);
    inode_ = static_cast<uint64_t>(st.st_ino);
    pos_ = 0;
    bufLen_ = 0;
    OpenFiles().push_back(this);
    SetResult(kOk);
    return true;
}

bool File::CloseHandle() {
    if (fd_ < 0) {
        return true;
    }
    std::vector<File*>& open = OpenFiles();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    // A file system may report a failed write only now; EINTR still closed the descriptor.
    const bool closed = ::close(fd_) == 0 || errno == EINTR;
    fd_ = -1;
    bufLen_ = 0;
    pos_ = 0;
    return closed;
}

void File::Assign(std::string_view name) {
    CloseHandle();
    device_ = 0;
    inode_ = 0;
    name_ = std::string(name);
}

void File::Reset() {
    CloseHandle();
    const std::string path = HostPath(name_);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        SetResult(OpenErrorCode(errno, path));
        return;
    }
    Opened(fd, path, false);
}

void File::Rewrite() {
    CloseHandle();
    const std::string path = HostPath(name_);
    // O_NOFOLLOW: a symbolic link planted under the name is refused, never written through.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
        SetResult(errno == ELOOP ? kAccessDenied : OpenErrorCode(errno, path));
        return;
    }
    Opened(fd, path, false);
}

void File::CreateNew() {
    CloseHandle();
    const std::string path = HostPath(name_);
    // O_EXCL: whatever has the name (a file, a link, even a dangling one) stays as it is.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
        SetResult(errno == EEXIST ? kFileExists : OpenErrorCode(errno, path));
        return;
    }
    Opened(fd, path, true);
}

void File::BlockRead(void* buffer, uint32_t count, uint32_t* got) {
    if (got != nullptr) {
        *got = 0;
    }
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    bool failed = false;
    while (total < count && !failed) {
        if (InReadAhead(pos_)) {
            const auto offset = static_cast<uint32_t>(pos_ - bufStart_);
            const uint32_t n = std::min(count - total, bufLen_ - offset);
            std::memcpy(out + total, buffer_.get() + offset, n);
            total += n;
            pos_ += n;
            continue;
        }
        const uint32_t wanted = count - total;
        if (wanted >= kBufferSize || !EnsureBuffer()) {
            // A large read gains nothing from passing through the buffer.
            const uint32_t n = ReadAt(out + total, wanted, pos_, &failed);
            total += n;
            pos_ += n;
            break;
        }
        bufStart_ = pos_;
        bufLen_ = ReadAt(buffer_.get(), kBufferSize, pos_, &failed);
        if (bufLen_ == 0) {
            break;
        }
    }
    if (failed) {
        SetResult(kReadError);
    }
    if (got != nullptr) {
        *got = total;
    } else if (total < count) {
        // Without a count to report, a short read is an error, as DOS programs expect.
        SetResult(kReadError);
    }
}

void File::BlockWrite(const void* buffer, uint32_t count, uint32_t* written) {
    if (written != nullptr) {
        *written = 0;
    }
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return;
    }
    for (File* file : OpenFiles()) {
        if (file->device_ == device_ && file->inode_ == inode_) {
            file->bufLen_ = 0;  // what was read ahead may be about to change
        }
    }
    const uint32_t total = WriteAt(static_cast<const uint8_t*>(buffer), count, pos_);
    pos_ += total;
    if (written != nullptr) {
        *written = total;
    }
    if (total < count) {
        SetResult(kWriteError);
    }
}

void File::Seek(int32_t position) {
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return;
    }
    if (position < 0) {
        SetResult(kReadError);
        return;
    }
    // A program that seeks reads what the file holds now, not what was read ahead of it.
    bufLen_ = 0;
    pos_ = position;
}

int32_t File::FilePos() {
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return 0;
    }
    return pos_ > INT32_MAX ? INT32_MAX : static_cast<int32_t>(pos_);
}

int32_t File::FileSize() {
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return 0;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        return 0;
    }
    return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

bool File::Eof() {
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return true;
    }
    // Inside bytes already read ahead the file goes on: no need to ask the host.
    if (InReadAhead(pos_)) {
        return false;
    }
    return FilePos() >= FileSize();
}

void File::Close() {
    if (fd_ < 0) {
        SetResult(kNotOpen);
        return;
    }
    if (!CloseHandle()) {
        SetResult(kWriteError);
    }
}

void File::CloseAndErase() {
    if (fd_ < 0 && inode_ == 0) {
        SetResult(kNotOpen);
        return;
    }
    const std::string path = HostPath(name_);
    struct stat named {};
    const bool ours = lstat(path.c_str(), &named) == 0 &&
                      static_cast<uint64_t>(named.st_dev) == device_ &&
                      static_cast<uint64_t>(named.st_ino) == inode_;
    CloseHandle();
    if (!ours) {
        SetResult(kAccessDenied);
        return;
    }
    if (::unlink(path.c_str()) != 0) {
        SetResult(OpenErrorCode(errno, path));
    }
}

bool File::IsOpen() const { return fd_ >= 0; }

const std::string& File::Name() const { return name_; }

void Erase(std::string_view name) {
    const std::string path = HostPath(name);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetResult(kAccessDenied);
        return;
    }
    if (::unlink(path.c_str()) != 0) {
        SetResult(OpenErrorCode(errno, path));
    }
}

int16_t CheckReplace(std::string_view name) {
    const std::string path = HostPath(name);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        std::string dir;
        return errno == ENOENT && HostDirectoryOf(path, &dir) ? kOk : kPathNotFound;
    }
    // A link is refused as Rewrite refuses it; a file without write permission is read-only
    // to DOS even for a host user who could override that.
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(path.c_str(), W_OK) != 0) {
        return kAccessDenied;
    }
    return kOk;
}

void ReplaceFile(std::string_view from, std::string_view to) {
    const int16_t check = CheckReplace(to);
    if (check != kOk) {
        SetResult(check);
        return;
    }
    const std::string source = HostPath(from);
    const std::string target = HostPath(to);
    struct stat old {};
    if (lstat(target.c_str(), &old) == 0) {
        // A rename would give this one name a new file and leave the other names on the old
        // one; and a new file that cannot be given the old one's owner, mode, access list and
        // attributes would lose them. In either case the new content is copied into the file.
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            SetResult(kAccessDenied);
            return;
        }
        if (old.st_nlink > 1 || !pcxkit::files::CarryAttributes(target.c_str(), old, in)) {
            const int out = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool copied = out >= 0 && CopyInPlace(in, out);
            const bool closed = (out < 0 || ::close(out) == 0) && copied;
            ::close(in);
            if (!closed) {
                SetResult(kWriteError);
                return;
            }
            ::unlink(source.c_str());
            return;
        }
        ::close(in);
    }
    if (::rename(source.c_str(), target.c_str()) != 0) {
        SetResult(errno == ENOSPC || errno == EDQUOT ? kWriteError : kAccessDenied);
    }
}

}  // namespace dos
