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
constexpr int16_t kReadError = 100;
constexpr int16_t kWriteError = 101;
constexpr int16_t kNotOpen = 103;

constexpr mode_t kNewFileMode = 0644;
// The run time's host-side read-ahead per open file: large enough that reading a picture
// through a 1 KB buffer reaches the host once every 64 KB.
constexpr uint32_t kBufferSize = 64 * 1024;

int16_t gIoResult = kOk;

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

}  // namespace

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
    uint32_t total = 0;
    while (total < count) {
        const ssize_t n =
            ::pwrite(fd_, from + total, count - total, static_cast<off_t>(at + total));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (n == 0) {
            break;
        }
        total += static_cast<uint32_t>(n);
    }
    return total;
}

void File::Opened(int fd, uint64_t device, uint64_t inode) {
    fd_ = fd;
    device_ = device;
    inode_ = inode;
    pos_ = 0;
    bufLen_ = 0;
    OpenFiles().push_back(this);
}

void File::CloseHandle() {
    if (fd_ < 0) {
        return;
    }
    std::vector<File*>& open = OpenFiles();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    ::close(fd_);
    fd_ = -1;
    bufLen_ = 0;
    pos_ = 0;
}

void File::Assign(std::string_view name) {
    CloseHandle();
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
    CloseHandle();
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

}  // namespace dos
