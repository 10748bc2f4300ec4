#include "tools/pcx/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace pcxtool {
namespace {

constexpr const char* kStdName = "-";
constexpr size_t kReadChunk = 1 << 20;
constexpr size_t kOutputBuffer = 1 << 20;
constexpr const char* kTempSuffix = ".XXXXXX";

static bool Fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

static std::string SystemReason() { return std::strerror(errno); }

static bool TooLarge(std::string* error) {
    return Fail(error, "the input is larger than 1 GB, more than pcx reads");
}

// Reads straight into the growing buffer, so each byte is copied once; `expected` (the size a
// regular file says it has, 0 when unknown) lets the first read take the whole file and keeps a
// small file's buffer small. A file that grows or shrinks while it is read is still read to its
// real end.
static bool ReadFd(int fd, size_t expected, InputBytes& bytes, std::string* error) {
    bytes.Clear();
    // One byte more than expected, so the read that finds the end needs no larger buffer.
    bytes.Reserve(expected > 0 ? expected + 1 : kReadChunk);
    while (true) {
        if (bytes.size() == bytes.Capacity()) {
            if (bytes.size() > kMaxInputBytes) {
                return TooLarge(error);
            }
            // One byte past the limit is enough to know the input is too large.
            bytes.Reserve(std::min(bytes.Capacity() * 2, kMaxInputBytes + 1));
        }
        ssize_t got = ::read(fd, bytes.Room(), bytes.Capacity() - bytes.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(error, "it cannot be read: " + SystemReason());
        }
        if (got == 0) {
            break;
        }
        bytes.Grow(static_cast<size_t>(got));
        if (bytes.size() > kMaxInputBytes) {
            return TooLarge(error);
        }
    }
    return true;
}

// A mapped input turns into SIGBUS at the first touch of a page that a truncation of the file
// took away. Each mapping has a slot here; the handler puts zero pages in place of a watched
// mapping, notes that its file shrank and lets the access run again. A bus error anywhere else
// gets the action that was there before.
constexpr int kGuardSlots = 8;

struct MapGuard {
    std::atomic<uintptr_t> begin{0};
    std::atomic<size_t> length{0};
    std::atomic<bool> shrank{false};
};

MapGuard guards[kGuardSlots];
struct sigaction previousBusAction {};
bool busHandlerInstalled = false;

static_assert(std::atomic<uintptr_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the bus error handler may only touch lock-free atomics");

void OnBusError(int signal, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    if (info->si_code > 0) {  // raised by a fault, not sent by kill()
        for (MapGuard& guard : guards) {
            const uintptr_t begin = guard.begin.load();
            const size_t length = guard.length.load();
            if (begin == 0 || at < begin || at - begin >= length) {
                continue;
            }
            void* zeros = ::mmap(reinterpret_cast<void*>(begin), length, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros == MAP_FAILED) {
                break;
            }
            guard.shrank.store(true);
            return;
        }
    }
    ::sigaction(signal, &previousBusAction, nullptr);
    // A fault happens again on return and meets the previous action; a sent signal is sent again.
    if (info->si_code <= 0) {
        ::raise(signal);
    }
}

int TakeGuard(const void* begin, size_t length) {
    if (!busHandlerInstalled) {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGBUS, &action, &previousBusAction) != 0) {
            return -1;
        }
        busHandlerInstalled = true;
    }
    for (int i = 0; i < kGuardSlots; ++i) {
        if (guards[i].begin.load() != 0) {
            continue;
        }
        guards[i].shrank.store(false);
        guards[i].length.store(length);
        guards[i].begin.store(reinterpret_cast<uintptr_t>(begin));
        return i;
    }
    return -1;
}

void ReleaseGuard(int slot) {
    guards[slot].begin.store(0);
    guards[slot].length.store(0);
}

// The mode a newly created file gets: what the umask leaves of read and write for everyone.
static mode_t CreationMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::string InputName(const std::string& path) {
    return path == kStdName ? "standard input" : path;
}
std::string OutputName(const std::string& path) {
    return path == kStdName ? "standard output" : path;
}

InputBytes& InputBytes::operator=(InputBytes&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    Unmap();
    buffer_ = std::move(other.buffer_);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, nullptr);
    guard_ = std::exchange(other.guard_, -1);
    size_ = std::exchange(other.size_, 0);
    return *this;
}

bool InputBytes::Shrank() const { return guard_ >= 0 && guards[guard_].shrank.load(); }

void InputBytes::Clear() {
    Unmap();
    size_ = 0;
}

// A mapping costs no copy of the file and no fresh pages to copy it into: for a picture of many
// megabytes that is most of what reading it costs.
bool InputBytes::Map(int fd, size_t size) {
    if (size == 0) {
        return false;
    }
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (at == MAP_FAILED) {
        return false;
    }
    const int slot = TakeGuard(at, size);
    if (slot < 0) {
        ::munmap(at, size);
        return false;
    }
    Clear();
    mapped_ = static_cast<const uint8_t*>(at);
    guard_ = slot;
    size_ = size;
    return true;
}

void InputBytes::Unmap() {
    if (!mapped_) {
        return;
    }
    ReleaseGuard(guard_);
    ::munmap(const_cast<uint8_t*>(mapped_), size_);
    mapped_ = nullptr;
    guard_ = -1;
    size_ = 0;
}

void InputBytes::Reserve(size_t capacity) {
    if (capacity <= capacity_) {
        return;
    }
    auto larger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (size_ > 0) {
        std::memcpy(larger.get(), buffer_.get(), size_);
    }
    buffer_ = std::move(larger);
    capacity_ = capacity;
}

bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
    InputBytes read;
    if (!ReadInput(path, read, error)) {
        return false;
    }
    bytes.assign(read.begin(), read.end());
    if (read.Shrank()) {
        return Fail(error, kInputShrank);
    }
    return true;
}

bool ReadInput(const std::string& path, InputBytes& bytes, std::string* error) {
    if (path == kStdName) {
        return ReadFd(STDIN_FILENO, 0, bytes, error);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return Fail(error, "it is a directory, not a file");
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(error, "it cannot be opened: " + SystemReason());
    }
    size_t expected = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<unsigned long long>(st.st_size) > kMaxInputBytes) {
            ::close(fd);
            return TooLarge(error);
        }
        expected = static_cast<size_t>(st.st_size);
        if (bytes.Map(fd, expected)) {
            ::close(fd);
            return true;
        }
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
    if (fd < 0) {
        return Fail(error, "it cannot be created: " + SystemReason());
    }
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
    if (size == 0) {
        return true;
    }
    if (std::fflush(file_) != 0) {
        return false;
    }
    const int fd = ::fileno(file_);
    const auto* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = EIO;  // a device that takes nothing would otherwise spin here
            }
            return false;
        }
        at += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool Output::ClaimSpace(uint64_t size) {
    if (!file_ || isStdout_ || size == 0) {
        return true;
    }
    int result;
    do {
        result = ::fallocate(::fileno(file_), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0 || (errno != ENOSPC && errno != EDQUOT);
}

bool Output::Commit(std::string* error) {
    if (!file_) {
        return Fail(error, "it was never opened");
    }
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
    if (written && !closed) {
        reason = SystemReason();
    }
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
    if (file_ && !isStdout_) {
        std::fclose(file_);
    }
    file_ = nullptr;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace pcxtool
