#include "tools/pcx/files.h"

#include "common/file_replace.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>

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

// What the inputs held in memory at once may take together, however many are read side by
// side: one input at the limit, and the last read that finds it is too large.
constexpr size_t kBudgetBytes = kMaxInputBytes + kReadChunk;

// The bytes of memory the inputs are read into, shared by every thread. An input of known size
// waits, holding nothing, until its whole size is free. One of unknown size (a pipe, a device)
// takes its room a read at a time, so it may wait while holding some: only one such input is
// read at a time, and it waits only for inputs that are being converted and will give their
// room back, so no two readers ever wait for each other.
struct Budget {
    std::mutex mutex;
    std::condition_variable freed;
    size_t free = kBudgetBytes;
    std::mutex unknownSize;  // held while an input of unknown size is read

    void Take(size_t n) {
        std::unique_lock lock(mutex);
        freed.wait(lock, [&] { return free >= n; });
        free -= n;
    }
    bool TryTake(size_t n) {
        std::lock_guard lock(mutex);
        if (free < n) {
            return false;
        }
        free -= n;
        return true;
    }
    void Give(size_t n) {
        if (n == 0) {
            return;
        }
        {
            std::lock_guard lock(mutex);
            free += n;
        }
        freed.notify_all();
    }
};

Budget& InputBudget() {
    static Budget* budget = new Budget;  // never destroyed: inputs may outlive static objects
    return *budget;
}

// Reads straight into the growing buffer, so each byte is copied once; `expected` (the size a
// regular file says it has, 0 when unknown) lets the first read take the whole file and keeps a
// small file's buffer small. A file that grows or shrinks while it is read is still read to its
// real end.
static bool ReadFd(int fd, size_t expected, InputBytes& bytes, std::string* error) {
    bytes.Clear();
    Budget& budget = InputBudget();
    std::unique_lock<std::mutex> unknown(budget.unknownSize, std::defer_lock);
    if (expected == 0) {
        unknown.lock();
    }
    // Room in the budget for the input to hold `total` bytes.
    const auto hold = [&](size_t total) {
        if (bytes.Budgeted() >= total) {
            return true;
        }
        const size_t more = total - bytes.Budgeted();
        if (unknown.owns_lock() || bytes.Budgeted() == 0) {
            budget.Take(more);
        } else if (!budget.TryTake(more)) {
            // A file of known size that grew while it was read, with the room taken: waiting
            // here could wait for a reader that waits for this one.
            return false;
        }
        bytes.AddBudgeted(more);
        return true;
    };
    // One byte more than expected, so the read that finds the end needs no larger buffer.
    if (!hold(expected + 1) || !bytes.Reserve(expected > 0 ? expected + 1 : kReadChunk)) {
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
        const size_t room = std::min(bytes.Capacity() - bytes.size(), kReadChunk);
        const size_t want =
            expected > 0 && bytes.size() < expected + 1 ? expected + 1 - bytes.size() : room;
        if (!hold(bytes.size() + want)) {
            return NoMemory(error);
        }
        ssize_t got = ::read(fd, bytes.Room(), std::min(want, bytes.Capacity() - bytes.size()));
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
    bytes.KeepBudgetedToSize();
    return true;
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
    FreeBuffer();
    buffer_ = std::exchange(other.buffer_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
    budgeted_ = std::exchange(other.budgeted_, 0);
    return *this;
}

void InputBytes::Clear() {
    size_ = 0;
    KeepBudgetedToSize();
}

// The buffer is an anonymous mapping that grows in place or moves without a copy: growing never
// holds the old and the new buffer at once, and only the pages a read fills take memory, so an
// input refused at the limit has cost no more than the limit and one read.
constexpr size_t kHugePageInput = size_t{4} << 20;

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
    // A large input in pages of 2 MB (where the kernel has them for the asking) is read in
    // about a third of the time: most of reading a file from the page cache is the faults of
    // the first touch of every 4 KB page.
    if (capacity >= kHugePageInput) {
        ::madvise(at, capacity, MADV_HUGEPAGE);
    }
    buffer_ = static_cast<uint8_t*>(at);
    capacity_ = capacity;
    return true;
}

size_t InputBytes::Budgeted() const { return budgeted_; }

void InputBytes::AddBudgeted(size_t n) { budgeted_ += n; }

void InputBytes::KeepBudgetedToSize() {
    if (budgeted_ > size_) {
        InputBudget().Give(budgeted_ - size_);
        budgeted_ = size_;
    }
}

void InputBytes::FreeBuffer() {
    InputBudget().Give(budgeted_);
    budgeted_ = 0;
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
#ifdef PCX_TOOL_TEST_HOOKS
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

// Whether the limit leaves room for `size` bytes at once, as claiming their space would.
bool AllowanceHolds(int64_t size) {
    const int64_t left = outputAllowance.load();
    if (left >= 0 && left < size) {
        errno = outputFault;
        return false;
    }
    return true;
}
#else
bool TakeAllowance(size_t*) { return true; }
void ReturnAllowance(size_t) {}
bool AllowanceHolds(int64_t) { return true; }
#endif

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

// The finished file copied into the target in place (see pcxkit::files::CopyInPlace), through
// the writes every output takes.
bool CopyInto(int from, int to) {
    struct stat st {};
    if (::fstat(from, &st) != 0 || !AllowanceHolds(st.st_size)) {
        return false;
    }
    return pcxkit::files::CopyInPlace(from, to, WriteAllAt);
}

// The temporary files the tool has made and not yet put in place or dropped, so that a signal
// that stops the tool can take them away. The signals are taken by a thread of their own rather
// than a handler, so the clean-up may lock and allocate: it holds `mutex` from then on, which
// keeps every other thread from making or renaming a temporary while the tool ends.
struct Registry {
    std::mutex mutex;
    std::set<std::string> temporaries;
    // Held shared while a result is copied into an old file, and by the clean-up to wait for
    // such copies to end: an output is never left half old and half new.
    std::shared_mutex copying;
};
Registry registry;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

int MakeTemporary(std::string& name) {
    std::lock_guard lock(registry.mutex);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        registry.temporaries.insert(name);
    }
    return fd;
}

bool PutInPlace(const std::string& temp, const std::string& target) {
    std::lock_guard lock(registry.mutex);
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        return false;
    }
    registry.temporaries.erase(temp);
    return true;
}

void DropTemporary(const std::string& temp) {
    std::lock_guard lock(registry.mutex);
    ::unlink(temp.c_str());
    registry.temporaries.erase(temp);
}

[[noreturn]] void StopBy(int signal) {
    registry.copying.lock();
    registry.mutex.lock();
    for (const std::string& temp : registry.temporaries) {
        ::unlink(temp.c_str());
    }
    std::fflush(stderr);
    // With the default action the signal ends the whole process, and whoever started the tool
    // sees it ended by that signal.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // only should the signal somehow not end the process
}

}  // namespace

void RemoveTemporariesOnSignals() {
    sigset_t caught;
    sigemptyset(&caught);
    for (int signal : kStopSignals) {
        struct sigaction now {};
        // A signal the tool was started with ignored (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
            sigaddset(&caught, signal);
        }
    }
    // Blocked in this thread, the signals are blocked in every thread it starts later: they
    // wait for the one that takes them.
    if (::pthread_sigmask(SIG_BLOCK, &caught, nullptr) != 0) {
        return;
    }
    std::thread([caught] {
        int signal = 0;
        while (::sigwait(&caught, &signal) != 0) {
        }
        StopBy(signal);
    }).detach();
}

bool IdentifyFile(const std::string& path, FileId* id) {
    struct stat st {};
    if ((path == kStdName ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st)) != 0) {
        return false;
    }
    id->device = static_cast<uint64_t>(st.st_dev);
    id->inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

std::vector<NamedFile> IdentifyFiles(const std::vector<std::string>& paths) {
    std::vector<NamedFile> files;
    for (const std::string& path : paths) {
        NamedFile file{InputName(path), {}};
        if (IdentifyFile(path, &file.id)) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

#ifdef PCX_TOOL_TEST_HOOKS
void FailOutputWritesAfter(int64_t bytes, int error) {
    outputAllowance.store(bytes < 0 ? -1 : bytes);
    outputFault = error;
}
#endif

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
    const int fd = MakeTemporary(name);
    if (fd < 0) {
        return Fail(error,
                    "it cannot be written: no file can be made beside it: " + SystemReason());
    }
    temp_ = name;
    ownsFd_ = true;
    target_ = target;
    if (old == nullptr) {
        ::fchmod(fd, CreationMode());
    } else if (kind_ == Kind::Replace &&
               !pcxkit::files::CarryAttributes(target.c_str(), *old, fd)) {
        // A new file without the old one's owner or access list would widen or narrow who may
        // read the picture: the result goes into the old file instead, which keeps them.
        kind_ = Kind::CopyInto;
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
        bool copied = false;
        if (from >= 0 && to >= 0) {
            // A signal that would stop the tool half-way waits for the copy to end.
            std::shared_lock whole(registry.copying);
            copied = CopyInto(from, to);
        }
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
    if (!PutInPlace(temp_, target_)) {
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
        DropTemporary(temp_);
        temp_.clear();
    }
    kind_ = Kind::None;
}

}  // namespace pcxtool
