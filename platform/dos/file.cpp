// Files of record size 1 on the host file system, with DOS error codes in IOResult.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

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
constexpr size_t kCopyBlock = 64 * 1024;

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

// Copies the whole of `from` over the start of the open file `to` and cuts `to` to that length:
// the file keeps its identity, so every other name it has shows the new content.
// The space is claimed first, so that a disk too full for the new content fails before the old
// content is touched.
bool CopyInPlace(int from, int to) {
    struct stat st {};
    if (fstat(from, &st) != 0) {
        return false;
    }
    if (gWriteAllowance >= 0 && gWriteAllowance < st.st_size) {
        return false;
    }
    if (st.st_size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        return false;
    }
    std::vector<uint8_t> block(kCopyBlock);
    int64_t at = 0;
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
        if (WriteAll(to, block.data(), static_cast<uint32_t>(n), at) != static_cast<uint32_t>(n)) {
            return false;
        }
        at += n;
    }
    return ::ftruncate(to, static_cast<off_t>(at)) == 0 && ::fsync(to) == 0;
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

void File::Opened(int fd, uint64_t device, uint64_t inode) {
    fd_ = fd;
    device_ = device;
    inode_ = inode;
    pos_ = 0;
    bufLen_ = 0;
    OpenFiles().push_back(this);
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
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SetResult(kAccessDenied);
        return;
    }
    Opened(fd, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    SetResult(kOk);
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
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        SetResult(kAccessDenied);
        return;
    }
    Opened(fd, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    SetResult(kOk);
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
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        SetResult(kAccessDenied);
        return;
    }
    Opened(fd, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    SetResult(kOk);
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
        ::chmod(source.c_str(), old.st_mode & 0777);
        if (old.st_nlink > 1) {
            // A rename would give this one name a new file and leave the other names on the
            // old one: the new content is copied into the file itself instead.
            const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
            const int out = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool copied = in >= 0 && out >= 0 && CopyInPlace(in, out);
            const bool closed = (out < 0 || ::close(out) == 0) && copied;
            if (in >= 0) {
                ::close(in);
            }
            if (!closed) {
                SetResult(kWriteError);
                return;
            }
            ::unlink(source.c_str());
            return;
        }
    }
    if (::rename(source.c_str(), target.c_str()) != 0) {
        SetResult(errno == ENOSPC || errno == EDQUOT ? kWriteError : kAccessDenied);
    }
}

}  // namespace dos
