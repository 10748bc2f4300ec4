// KERNEL's file calls over the host file system. DOS programs spelled names in any case, so a
// path is resolved one component at a time against the directory as it really is.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/win/internal.h"
#include "platform/win/windows.h"

namespace win {
namespace {

namespace fs = std::filesystem;

// Exclusive bound: Register hands out 5 to 254, so at most 250 files are open at once.
constexpr int kMaxOpenFiles = 255;

// Owns the open streams: an entry lives from Register until _lclose, which closes the stream.
std::map<HFILE, std::FILE*>& OpenFiles() {
    static std::map<HFILE, std::FILE*> files;
    return files;
}

std::string Normalise(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

// The existing host path that matches `path` without regard to case, or `path` itself.
std::string ResolveNoCase(const std::string& path) {
    // With an error code passed in, these file system calls report failure through it instead of
    // throwing, so an unreadable directory just yields no match.
    std::error_code ec;
    if (fs::exists(path, ec)) {
        return path;
    }
    fs::path p(path);
    // A relative path starts from "." so that the first component has a directory to be searched
    // in.
    fs::path built = p.is_absolute() ? p.root_path() : fs::path(".");
    bool relative = !p.is_absolute();
    for (const auto& part : p.relative_path()) {
        std::string name = part.string();
        fs::path candidate = built / part;
        // The directory is scanned only when the name as spelled is absent. Without a match the
        // requested spelling stays, so "PICS/New.pcx" beside a folder "pics" becomes
        // "pics/New.pcx".
        if (!fs::exists(candidate, ec) && name != "." && name != "..") {
            for (const auto& entry : fs::directory_iterator(built, ec)) {
                if (detail::EqualNoCase(entry.path().filename().string(), name)) {
                    candidate = entry.path();
                    break;
                }
            }
        }
        built = candidate;
    }
    std::string result = built.string();
    // Takes off the "./" that the starting point added.
    if (relative && result.rfind("./", 0) == 0) {
        result = result.substr(2);
    }
    return result;
}

// Takes over the stream and gives it the lowest free number, so a closed handle's number is soon
// reused. With the table full it closes the stream itself, and the caller has nothing to clean up.
HFILE Register(std::FILE* f) {
    auto& files = OpenFiles();
    for (HFILE h = 5; h < kMaxOpenFiles; ++h) {
        if (!files.count(h)) {
            files[h] = f;
            return h;
        }
    }
    std::fclose(f);
    return HFILE_ERROR;
}

std::FILE* Lookup(HFILE file) {
    auto it = OpenFiles().find(file);
    return it == OpenFiles().end() ? nullptr : it->second;
}

}  // namespace

HFILE _lopen(LPCSTR path, int mode) {
    if (!path || !*path) {
        return HFILE_ERROR;
    }
    std::string resolved = ResolveNoCase(Normalise(path));
    std::error_code ec;
    // Turns away directories too, which some hosts let fopen open for reading.
    if (!fs::is_regular_file(resolved, ec)) {
        return HFILE_ERROR;
    }
    // Only the low two bits choose the access. Any writing mode gets "r+b", which neither creates
    // nor empties the file.
    const char* how = (mode & 3) == OF_READ ? "rb" : "r+b";
    std::FILE* f = std::fopen(resolved.c_str(), how);
    if (!f) {
        return HFILE_ERROR;
    }
    return Register(f);
}

LONG _lread(HFILE file, void* buffer, LONG count) {
    std::FILE* f = Lookup(file);
    // A negative count must stop here, since the cast to size_t below would make it huge.
    if (!f || count < 0 || (!buffer && count > 0)) {
        return HFILE_ERROR;
    }
    size_t got = std::fread(buffer, 1, static_cast<size_t>(count), f);
    // A short read returns what was read, and end of file returns 0. The error flag is cleared so
    // that it does not mark a later read as failed.
    if (got == 0 && std::ferror(f)) {
        std::clearerr(f);
        return HFILE_ERROR;
    }
    return static_cast<LONG>(got);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    std::FILE* f = Lookup(file);
    if (!f) {
        return HFILE_ERROR;
    }
    int whence = origin == SEEK_FROM_START     ? SEEK_SET
                 : origin == SEEK_FROM_CURRENT ? SEEK_CUR
                 : origin == SEEK_FROM_END     ? SEEK_END
                                               : -1;
    // An unknown origin fails before the stream is moved.
    if (whence < 0) {
        return HFILE_ERROR;
    }
    if (std::fseek(f, offset, whence) != 0) {
        return HFILE_ERROR;
    }
    long pos = std::ftell(f);
    if (pos < 0 || pos > 0x7FFFFFFFL) {
        return HFILE_ERROR;
    }
    return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE file) {
    auto it = OpenFiles().find(file);
    if (it == OpenFiles().end()) {
        return HFILE_ERROR;
    }
    // Close before erasing, because erase invalidates the iterator that holds the stream.
    std::fclose(it->second);
    OpenFiles().erase(it);
    return 0;
}

namespace detail {
std::string ResolveHostPath(const std::string& path) { return ResolveNoCase(Normalise(path)); }
}  // namespace detail

}  // namespace win
