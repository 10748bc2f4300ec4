#include "tools/pcx/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pcxtool {
namespace {

constexpr const char* kStdName = "-";
constexpr size_t kReadChunk = 1 << 20;
constexpr size_t kOutputBuffer = 1 << 20;
constexpr const char* kTempSuffix = ".XXXXXX";

static bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

static std::string SystemReason() { return std::strerror(errno); }

static bool TooLarge(std::string* error) {
    return Fail(error, "the input is larger than 1 GB, more than pcx reads");
}

// Reads straight into the growing buffer, so each byte is copied once; `expected` (the size a
// regular file says it has, 0 when unknown) lets the first read take the whole file and keeps a
// small file's buffer small. A file that grows or
// shrinks while it is read is still read to its real end.
static bool ReadFd(int fd, size_t expected, InputBytes& bytes, std::string* error) {
    bytes.Clear();
    // One byte more than expected, so the read that finds the end needs no larger buffer.
    bytes.Reserve(expected > 0 ? expected + 1 : kReadChunk);
    while (true) {
        if (bytes.size() == bytes.Capacity()) {
            if (bytes.size() > kMaxInputBytes) return TooLarge(error);
            // One byte past the limit is enough to know the input is too large.
            bytes.Reserve(std::min(bytes.Capacity() * 2, kMaxInputBytes + 1));
        }
        ssize_t got = ::read(fd, bytes.Room(), bytes.Capacity() - bytes.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return Fail(error, "it cannot be read: " + SystemReason());
        }
        if (got == 0) break;
        bytes.Grow(static_cast<size_t>(got));
        if (bytes.size() > kMaxInputBytes) return TooLarge(error);
    }
    return true;
}

// The mode a newly created file gets: what the umask leaves of read and write for everyone.
static mode_t CreationMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::string InputName(const std::string& path) { return path == kStdName ? "standard input" : path; }
std::string OutputName(const std::string& path) { return path == kStdName ? "standard output" : path; }

void InputBytes::Reserve(size_t capacity) {
    if (capacity <= capacity_) return;
    auto larger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (size_ > 0) std::memcpy(larger.get(), data_.get(), size_);
    data_ = std::move(larger);
    capacity_ = capacity;
}

bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
    InputBytes read;
    if (!ReadInput(path, read, error)) return false;
    bytes.assign(read.begin(), read.end());
    return true;
}

bool ReadInput(const std::string& path, InputBytes& bytes, std::string* error) {
    if (path == kStdName) return ReadFd(STDIN_FILENO, 0, bytes, error);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return Fail(error, "it is a directory, not a file");
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(error, "it cannot be opened: " + SystemReason());
    size_t expected = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<unsigned long long>(st.st_size) > kMaxInputBytes) {
            ::close(fd);
            return TooLarge(error);
        }
        expected = static_cast<size_t>(st.st_size);
    }
    bool ok = ReadFd(fd, expected, bytes, error);
    ::close(fd);
    return ok;
}

Output::~Output() { Abort(); }

bool Output::Open(const std::string& path, std::string* error) {
    path_ = path;
    if (path == kStdName) {
        isStdout_ = true;
        file_ = stdout;
        return true;
    }
    std::vector<char> name(path.begin(), path.end());
    name.insert(name.end(), kTempSuffix, kTempSuffix + std::strlen(kTempSuffix) + 1);
    int fd = ::mkstemp(name.data());
    if (fd < 0) return Fail(error, "it cannot be created: " + SystemReason());
    temp_ = name.data();
    ::fchmod(fd, CreationMode());
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(temp_.c_str());
        temp_.clear();
        return Fail(error, "it cannot be created: " + SystemReason());
    }
    std::setvbuf(file_, nullptr, _IOFBF, kOutputBuffer);
    return true;
}

bool Output::Write(const void* data, size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file_) == size;
}

bool Output::WriteDirect(const void* data, size_t size) {
    if (size == 0) return true;
    if (std::fflush(file_) != 0) return false;
    const int fd = ::fileno(file_);
    const auto* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;  // a device that takes nothing would otherwise spin here
            return false;
        }
        at += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool Output::Commit(std::string* error) {
    if (!file_) return Fail(error, "it was never opened");
    if (isStdout_) {
        file_ = nullptr;
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            return Fail(error, "writing failed: " + SystemReason());
        }
        return true;
    }
    bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    std::string reason = written ? "" : SystemReason();
    bool closed = std::fclose(file_) == 0;
    if (written && !closed) reason = SystemReason();
    file_ = nullptr;
    if (!written || !closed) {
        Abort();
        return Fail(error, "writing failed: " + reason);
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        reason = SystemReason();
        Abort();
        return Fail(error, "the finished file cannot be put in place: " + reason);
    }
    temp_.clear();
    return true;
}

void Output::Abort() {
    if (file_ && !isStdout_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace pcxtool
