#include "tools/pcx/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pcxtool {
namespace {

constexpr const char* kStdName = "-";
constexpr size_t kReadChunk = 1 << 20;
constexpr size_t kOutputBuffer = 1 << 20;

static bool Fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

static std::string SystemReason() { return std::strerror(errno); }

static bool NoMemory(std::string* error) {
    return Fail(error, "there is not enough memory to read it");
}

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
    if (!bytes.Reserve(expected > 0 ? expected + 1 : kReadChunk)) {
        return NoMemory(error);
    }
    while (true) {
        if (bytes.size() == bytes.Capacity()) {
            if (bytes.size() > kMaxInputBytes) {
                return TooLarge(error);
            }
            // One byte past the limit is enough to know the input is too large.
            if (!bytes.Reserve(std::min(bytes.Capacity() * 2, kMaxInputBytes + 1))) {
                return NoMemory(error);
            }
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
//
// Batches map inputs on several threads at once. A slot is claimed by one compare-exchange of
// its owner flag, and its range is written under a sequence count that is odd while the range
// changes: the handler, which may run on any thread at any moment, reads a range only when the
// count was even and unchanged around the read, so it never pairs one mapping's start with
// another's length. The faulting thread's own mapping stays in its slot while it faults, so the
// range it finds stays valid while the handler replaces its pages.
constexpr int kGuardSlots = 64;

struct MapGuard {
    std::atomic<bool> owned{false};
    std::atomic<uint64_t> sequence{0};
    std::atomic<uintptr_t> begin{0};
    std::atomic<size_t> length{0};
    std::atomic<bool> shrank{false};
};

MapGuard guards[kGuardSlots];
struct sigaction previousBusAction {};

static_assert(std::atomic<uintptr_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free &&
                  std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<size_t>::is_always_lock_free,
              "the bus error handler may only touch lock-free atomics");

// The slot's range as one consistent pair; waits out a writer on another thread.
void ReadRange(const MapGuard& guard, uintptr_t* begin, size_t* length) {
    while (true) {
        const uint64_t before = guard.sequence.load(std::memory_order_acquire);
        if (before % 2 == 0) {
            *begin = guard.begin.load(std::memory_order_acquire);
            *length = guard.length.load(std::memory_order_acquire);
            if (guard.sequence.load(std::memory_order_acquire) == before) {
                return;
            }
        }
    }
}

void WriteRange(MapGuard& guard, uintptr_t begin, size_t length) {
    guard.sequence.fetch_add(1, std::memory_order_acq_rel);
    guard.begin.store(begin, std::memory_order_release);
    guard.length.store(length, std::memory_order_release);
    guard.sequence.fetch_add(1, std::memory_order_acq_rel);
}

void OnBusError(int signal, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    if (info->si_code > 0) {  // raised by a fault, not sent by kill()
        for (MapGuard& guard : guards) {
            uintptr_t begin = 0;
            size_t length = 0;
            ReadRange(guard, &begin, &length);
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

bool InstallBusHandler() {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
}

int TakeGuard(const void* begin, size_t length) {
    // Installed once, by whichever thread maps first; the others wait for it.
    static const bool installed = InstallBusHandler();
    if (!installed) {
        return -1;
    }
    for (int i = 0; i < kGuardSlots; ++i) {
        bool expected = false;
        if (!guards[i].owned.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            continue;
        }
        guards[i].shrank.store(false);
        WriteRange(guards[i], reinterpret_cast<uintptr_t>(begin), length);
        return i;
    }
    return -1;
}

void ReleaseGuard(int slot) {
    WriteRange(guards[slot], 0, 0);
    guards[slot].owned.store(false, std::memory_order_release);
}

// The mode a newly created file gets: what the umask leaves of read and write for everyone.
// Reading the umask means setting it, so it is read once, before threads of a batch could see
// it changed for a moment.
static mode_t CreationMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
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
    FreeBuffer();
    buffer_ = std::exchange(other.buffer_, nullptr);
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
// megabytes that is most of what reading it costs. It is not populated here: the threads that
// convert a large picture fault in the parts they read side by side, which takes a fraction of
// the time one thread takes to map all of it first.
bool InputBytes::Map(int fd, size_t size) {
    if (size == 0) {
        return false;
    }
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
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

// The buffer is an anonymous mapping that grows in place or moves without a copy: growing never
// holds the old and the new buffer at once, and only the pages a read fills take memory, so an
// input refused at the limit has cost no more than the limit and one read.
bool InputBytes::Reserve(size_t capacity) {
    if (capacity <= capacity_) {
        return true;
    }
    void* at = buffer_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                  : ::mremap(buffer_, capacity_, capacity, MREMAP_MAYMOVE);
    if (at == MAP_FAILED) {
        return false;
    }
    buffer_ = static_cast<uint8_t*>(at);
    capacity_ = capacity;
    return true;
}

void InputBytes::FreeBuffer() {
    if (buffer_ != nullptr) {
        ::munmap(buffer_, capacity_);
    }
    buffer_ = nullptr;
    capacity_ = 0;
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

namespace {

// The temporary file's name: short, so any name the directory takes for the output leaves room.
constexpr const char* kTempName = ".pcxXXXXXX";
constexpr int kStandardStreams = 3;
// Paths that name an already open descriptor rather than a file of their own.
constexpr const char* kDescriptorPaths[] = {"/dev/fd/", "/proc/", "/dev/stdout", "/dev/stderr"};
constexpr int kMaxLinks = 40;

bool streamMissing[kStandardStreams] = {};
std::atomic<int64_t> outputAllowance{-1};
int outputFault = 0;
std::mutex allowanceMutex;

// Takes up to *size bytes of the tests' limit for one write, setting *size to what it may
// write: false, with errno set as the limit asks, once the limit is used up. An output may be
// written on several threads at once.
bool TakeAllowance(size_t* size) {
    if (outputAllowance.load(std::memory_order_relaxed) < 0) {
        return true;
    }
    std::lock_guard lock(allowanceMutex);
    const int64_t left = outputAllowance.load();
    if (left < 0) {
        return true;
    }
    if (left == 0) {
        errno = outputFault;
        return false;
    }
    *size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(*size), left));
    outputAllowance.store(left - static_cast<int64_t>(*size));
    return true;
}

// Gives back what a write took of the limit and did not write.
void ReturnAllowance(size_t unused) {
    if (unused == 0 || outputAllowance.load(std::memory_order_relaxed) < 0) {
        return;
    }
    std::lock_guard lock(allowanceMutex);
    if (outputAllowance.load() >= 0) {
        outputAllowance.store(outputAllowance.load() + static_cast<int64_t>(unused));
    }
}

// Every byte of every output goes through here, writeOnce(at, size) being one system call, so a
// failed write is always seen and tests can make one fail.
template <typename WriteOnce>
bool WriteAll(const uint8_t* at, size_t size, WriteOnce writeOnce) {
    while (size > 0) {
        size_t chunk = size;
        if (!TakeAllowance(&chunk)) {
            return false;
        }
        const ssize_t put = writeOnce(at, chunk);
        const int error = errno;
        ReturnAllowance(chunk - static_cast<size_t>(std::max<ssize_t>(put, 0)));
        errno = error;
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

bool WriteAllTo(int fd, const uint8_t* at, size_t size) {
    return WriteAll(at, size, [fd](const uint8_t* from, size_t n) { return ::write(fd, from, n); });
}

bool WriteAllAt(int fd, const uint8_t* at, size_t size, uint64_t offset) {
    return WriteAll(at, size, [&](const uint8_t* from, size_t n) {
        const ssize_t put = ::pwrite(fd, from, n, static_cast<off_t>(offset));
        offset += put > 0 ? static_cast<uint64_t>(put) : 0;
        return put;
    });
}

ssize_t StreamWrite(void* cookie, const char* data, size_t size) {
    const int fd = *static_cast<int*>(cookie);
    if (!WriteAllTo(fd, reinterpret_cast<const uint8_t*>(data), size)) {
        return -1;
    }
    return static_cast<ssize_t>(size);
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool NamesADescriptor(const std::string& path) {
    for (const char* prefix : kDescriptorPaths) {
        if (path.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// The path a chain of symbolic links ends in, whether or not something is there yet.
bool FollowLinks(std::string path, std::string* end) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (NamesADescriptor(path) || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *end = path;
            return true;
        }
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            return false;
        }
        std::string next(target.data(), static_cast<size_t>(n));
        path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

// Copies the finished file over the start of the target and cuts the target to its length,
// keeping the target's identity (its inode, links, owner and mode). The space is claimed first,
// so a disk too full for the new content fails before the old content is touched.
bool CopyInto(int from, int to) {
    struct stat st {};
    if (::fstat(from, &st) != 0) {
        return false;
    }
    if (outputAllowance.load() >= 0 && outputAllowance.load() < st.st_size) {
        errno = outputFault;
        return false;
    }
    if (st.st_size > 0 && ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        return false;
    }
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0) {
        return false;
    }
    std::vector<uint8_t> block(kReadChunk);
    while (true) {
        const ssize_t n = ::read(from, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        if (!WriteAllTo(to, block.data(), static_cast<size_t>(n))) {
            return false;
        }
    }
    return ::ftruncate(to, st.st_size) == 0 && ::fsync(to) == 0;
}

}  // namespace

void FailOutputWritesAfter(int64_t bytes, int error) {
    outputAllowance.store(bytes < 0 ? -1 : bytes);
    outputFault = error;
}

bool CheckOutputFolder(const std::string& dir, std::string* error) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Fail(error, "it is not a folder");
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return Fail(error, "the folder cannot be written: " + SystemReason());
    }
    return true;
}

void GuardStandardStreams() {
    for (int fd = 0; fd < kStandardStreams; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        streamMissing[fd] = true;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool FinishStandardOutput(std::string* error) {
    if (streamMissing[STDOUT_FILENO]) {
        errno = EBADF;
        return Fail(error, "writing failed: " + SystemReason());
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        return Fail(error, "writing failed: " + SystemReason());
    }
    return true;
}

Output::~Output() { Abort(); }

bool Output::OpenStream(int fd, std::string* error) {
    fd_ = fd;
    static const cookie_io_functions_t kFunctions = {nullptr, StreamWrite, nullptr, nullptr};
    file_ = ::fopencookie(&fd_, "w", kFunctions);
    if (!file_) {
        return Fail(error, "it cannot be written: " + SystemReason());
    }
    std::setvbuf(file_, nullptr, _IOFBF, kOutputBuffer);
    return true;
}

bool Output::StreamTo(int fd, bool owned, std::string* error) {
    kind_ = Kind::Stream;
    ownsFd_ = owned;
    if (!OpenStream(fd, error)) {
        if (owned) {
            ::close(fd);
        }
        fd_ = -1;
        kind_ = Kind::None;
        return false;
    }
    return true;
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N name one of the tool's own descriptors: the output
// goes into that descriptor where it stands (a file it was opened on is written from its current
// position, as the shell's redirection set it), never into a new file. Any other path of this kind
// is opened as it stands.
bool Output::OpenDescriptor(const std::string& path, std::string* error) {
    int number = -1;
    const std::string self = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (path.rfind(prefix, 0) == 0) {
            number = std::atoi(path.c_str() + std::strlen(prefix));
        }
    }
    if (path.rfind(self, 0) == 0) {
        number = std::atoi(path.c_str() + self.size());
    }
    if (path == "/dev/stdout") {
        number = STDOUT_FILENO;
    } else if (path == "/dev/stderr") {
        number = STDERR_FILENO;
    }
    if (number >= 0) {
        if (number < kStandardStreams && streamMissing[number]) {
            errno = EBADF;
            return Fail(error, "it cannot be written: " + SystemReason());
        }
        if (number == STDOUT_FILENO) {
            std::fflush(stdout);
        }
        const int fd = ::fcntl(number, F_DUPFD_CLOEXEC, kStandardStreams);
        if (fd < 0) {
            return Fail(error, "it cannot be written: " + SystemReason());
        }
        return StreamTo(fd, true, error);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(error, "it cannot be written: " + SystemReason());
    }
    return StreamTo(fd, true, error);
}

bool Output::OpenTemporary(const std::string& target, const struct stat* old, std::string* error) {
    std::string name = DirectoryOf(target) + "/" + kTempName;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return Fail(error,
                    "it cannot be written: no file can be made beside it: " + SystemReason());
    }
    temp_ = name;
    ownsFd_ = true;
    target_ = target;
    if (old == nullptr) {
        ::fchmod(fd, CreationMode());
    } else if (kind_ == Kind::Replace) {
        // The owner first: a change of owner clears the set-user and set-group bits.
        const bool owner = ::fchown(fd, old->st_uid, old->st_gid) == 0;
        ::fchmod(fd, old->st_mode & (owner ? 07777 : 0777));
    }
    if (!OpenStream(fd, error)) {
        Abort();
        return false;
    }
    return true;
}

bool Output::Open(const std::string& path, std::string* error) {
    Abort();
    if (path == kStdName) {
        if (streamMissing[STDOUT_FILENO]) {
            errno = EBADF;
            return Fail(error, "it cannot be written: " + SystemReason());
        }
        std::fflush(stdout);
        return StreamTo(STDOUT_FILENO, false, error);
    }
    std::string target;
    if (!FollowLinks(path, &target)) {
        return Fail(error, "it cannot be created: " + SystemReason());
    }
    if (NamesADescriptor(target)) {
        return OpenDescriptor(target, error);
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        return Fail(error, "it cannot be created: " + SystemReason());
    }
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return Fail(error, "it cannot be written: " + SystemReason());
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A device, FIFO or socket: written as it stands.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return Fail(error, "it cannot be written: " + SystemReason());
        }
        return StreamTo(fd, true, error);
    }
    if (!exists) {
        struct stat dir {};
        if (::stat(DirectoryOf(target).c_str(), &dir) != 0) {
            return Fail(error, "it cannot be created: " + SystemReason());
        }
        if (!S_ISDIR(dir.st_mode)) {
            errno = ENOTDIR;
            return Fail(error, "it cannot be created: " + SystemReason());
        }
        kind_ = Kind::Replace;
        return OpenTemporary(target, nullptr, error);
    }
    // As a redirection would open it, without changing it: refused here, it is refused before
    // any work is done.
    const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) {
        return Fail(error, "it cannot be written: " + SystemReason());
    }
    ::close(probe);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return Fail(error, "it cannot be written: " + SystemReason());
    }
    kind_ = st.st_nlink > 1 ? Kind::CopyInto : Kind::Replace;
    return OpenTemporary(target, &st, error);
}

bool Output::WritesAside(const std::string& path) {
    std::string target;
    if (path == kStdName || !FollowLinks(path, &target) || NamesADescriptor(target)) {
        return false;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        return S_ISREG(st.st_mode);
    }
    return errno == ENOENT;
}

bool Output::Write(const void* data, size_t size) {
    return size == 0 || Written(file_ && std::fwrite(data, 1, size, file_) == size);
}

bool Output::WriteDirect(const void* data, size_t size) {
    if (size == 0) {
        return true;
    }
    if (!file_ || std::fflush(file_) != 0) {
        return Written(false);
    }
    return Written(WriteAllTo(fd_, static_cast<const uint8_t*>(data), size));
}

bool Output::WriteAt(const void* data, size_t size, uint64_t offset) {
    if (!WritesAside()) {
        errno = ESPIPE;
        return Written(false);
    }
    return size == 0 || Written(WriteAllAt(fd_, static_cast<const uint8_t*>(data), size, offset));
}

// A failed write stays failed: Commit then refuses to put a file with a hole in place. The
// first failure is kept, whichever thread had it.
bool Output::Written(bool ok) {
    if (!ok) {
        int none = 0;
        failedErrno_.compare_exchange_strong(none, errno != 0 ? errno : EIO);
    }
    return ok;
}

bool Output::ClaimSpace(uint64_t size) {
    if (!file_ || kind_ == Kind::Stream || size == 0) {
        return true;
    }
    int result;
    do {
        result = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0 || (errno != ENOSPC && errno != EDQUOT);
}

void Output::CloseFile() {
    if (file_) {
        std::fclose(file_);  // the cookie stream; the descriptor is closed apart
        file_ = nullptr;
    }
    if (fd_ >= 0 && ownsFd_) {
        ::close(fd_);
    }
    fd_ = -1;
}

bool Output::Commit(std::string* error) {
    if (!file_) {
        return Fail(error, "it was never opened");
    }
    bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    std::string reason = flushed ? "" : SystemReason();
    if (failedErrno_ != 0) {
        flushed = false;
        reason = std::strerror(failedErrno_.load());
    }
    std::fclose(file_);
    file_ = nullptr;
    bool closed = true;
    if (ownsFd_ && fd_ >= 0) {
        closed = ::close(fd_) == 0 || errno == EINTR;
        if (!closed && reason.empty()) {
            reason = SystemReason();
        }
    }
    fd_ = -1;
    if (!reason.empty() || !closed) {
        Abort();
        return Fail(error, "writing failed: " + reason);
    }
    if (kind_ == Kind::Stream) {
        kind_ = Kind::None;
        return true;
    }
    if (kind_ == Kind::CopyInto) {
        const int from = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
        const int to = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        bool copied = from >= 0 && to >= 0 && CopyInto(from, to);
        reason = copied ? "" : SystemReason();
        if (to >= 0 && ::close(to) != 0 && copied) {
            copied = false;
            reason = SystemReason();
        }
        if (from >= 0) {
            ::close(from);
        }
        Abort();
        return copied || Fail(error, "writing failed: " + reason);
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        reason = SystemReason();
        Abort();
        return Fail(error, "the finished file cannot be put in place: " + reason);
    }
    temp_.clear();
    kind_ = Kind::None;
    return true;
}

void Output::Abort() {
    CloseFile();
    failedErrno_ = 0;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    kind_ = Kind::None;
}

}  // namespace pcxtool
