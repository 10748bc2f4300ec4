#include "tools/pcx/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pcxtool {
namespace {

constexpr const char* kStdName = "-";
constexpr size_t kReadChunk = 1 << 16;
constexpr size_t kOutputBuffer = 1 << 20;
constexpr const char* kTempSuffix = ".XXXXXX";

static bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

static std::string SystemReason() { return std::strerror(errno); }

static bool ReadStream(std::FILE* file, std::vector<uint8_t>& bytes, std::string* error) {
    bytes.clear();
    uint8_t chunk[kReadChunk];
    while (true) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got > 0) {
            if (bytes.size() + got > kMaxInputBytes) {
                return Fail(error, "the input is larger than 1 GB, more than pcx reads");
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file)) return Fail(error, "it cannot be read: " + SystemReason());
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

bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
    if (path == kStdName) return ReadStream(stdin, bytes, error);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return Fail(error, "it is a directory, not a file");
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Fail(error, "it cannot be opened: " + SystemReason());
    bool ok = ReadStream(file, bytes, error);
    std::fclose(file);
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
