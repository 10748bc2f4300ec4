// KERNEL's file calls over the host file system. The program sees its files as Windows showed
// them, on drive C: whose root is the directory it was started in, so "C:\\PICS\\A.PCX" and
// "pics\\a.pcx" are the same file however deep that directory lies, and nothing above the root
// can be named. Names are resolved one component at a time against the directory as it really
// is: the exact spelling first, a case-blind match only when there is none.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/win/dos_names.h"
#include "platform/win/kernel/names.h"
#include "platform/win/windows.h"

namespace win {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxOpenFiles = 255;

std::map<HFILE, std::FILE*>& OpenFiles() {
    static std::map<HFILE, std::FILE*> files;
    return files;
}

std::string& CurrentDirectory() {
    static std::string dir;
    return dir;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool SameNoCase(const std::string& a, const std::string& b) { return detail::EqualNoCase(a, b); }

// The entry of dir a DOS program means by name: the one spelled exactly so when it exists, else
// the one equal to it without regard to case (the lowest in byte order when several are, so the
// choice does not hang on the order the host lists them in), else name itself.
std::string MatchEntry(const std::string& dir, const std::string& name) {
    std::error_code ec;
    if (name == "." || name == ".." || fs::exists(fs::symlink_status(fs::path(dir) / name, ec))) {
        return name;
    }
    std::string found;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string candidate = entry.path().filename().string();
        if (SameNoCase(candidate, name) && (found.empty() || candidate < found)) {
            found = candidate;
        }
    }
    return found.empty() ? name : found;
}

std::string Join(const std::string& dir, const std::string& name) {
    return (dir == "/" ? "" : dir) + "/" + name;
}

std::string& DriveRoot() {
    static std::string root;
    return root;
}

std::string StartDirectory() {
    if (!DriveRoot().empty()) {
        return DriveRoot();
    }
    std::error_code ec;
    std::string dir = fs::current_path(ec).string();
    return dir.empty() ? "." : dir;
}

// A host path given as such (from the layer's host side, never from a dialog): each component
// that does not exist as spelled is looked up without regard to case.
std::string ResolveHost(const std::string& path) {
    std::string built = "/";
    for (const auto& part : fs::path(path).relative_path()) {
        built = Join(built, MatchEntry(built, part.string()));
    }
    return built;
}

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
    std::string resolved = ResolveHostPath(path);
    std::error_code ec;
    if (!fs::is_regular_file(resolved, ec)) {
        return HFILE_ERROR;
    }
    const char* how = (mode & 3) == OF_READ ? "rb" : "r+b";
    std::FILE* f = std::fopen(resolved.c_str(), how);
    if (!f) {
        return HFILE_ERROR;
    }
    return Register(f);
}

LONG _lread(HFILE file, void* buffer, LONG count) {
    std::FILE* f = Lookup(file);
    if (!f || count < 0 || (!buffer && count > 0)) {
        return HFILE_ERROR;
    }
    size_t got = std::fread(buffer, 1, static_cast<size_t>(count), f);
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
    std::fclose(it->second);
    OpenFiles().erase(it);
    return 0;
}

std::vector<std::string> DosComponents(const std::string& name) {
    std::string rest = name;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        rest = rest.substr(2);
    }
    std::vector<std::string> parts;
    std::string part;
    auto take = [&parts, &part]() {
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();  // at the root ".." stays at the root, as in DOS
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : rest) {
        if (IsSeparator(c)) {
            take();
        } else {
            part += c;
        }
    }
    take();
    return parts;
}

std::vector<std::string> MatchDosComponents(const std::vector<std::string>& parts) {
    std::vector<std::string> matched;
    std::string dir = StartDirectory();
    for (const std::string& part : parts) {
        matched.push_back(MatchEntry(dir, part));
        dir = Join(dir, matched.back());
    }
    return matched;
}

std::string DosPath(const std::vector<std::string>& parts) {
    std::string out = "C:";
    for (const std::string& part : parts) {
        out += "\\" + part;
    }
    return parts.empty() ? out + "\\" : out;
}

std::string HostPathOfDos(const std::vector<std::string>& parts) {
    std::string path = StartDirectory();
    for (const std::string& part : MatchDosComponents(parts)) {
        path = Join(path, part);
    }
    return path;
}

std::string CurrentDosDirectory() {
    return CurrentDirectory().empty() ? DosPath({}) : CurrentDirectory();
}

void SetCurrentDosDirectory(const std::string& path) { CurrentDirectory() = path; }

void SetDriveRoot(const std::string& hostDirectory) {
    std::error_code ec;
    DriveRoot() = hostDirectory.empty() ? std::string() : fs::absolute(hostDirectory, ec).string();
}

std::string DosPathOfHost(const std::string& hostPath) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(StartDirectory(), ec);
    const fs::path file = fs::weakly_canonical(fs::absolute(hostPath, ec), ec);
    if (ec || root.empty() || file.empty()) {
        return {};
    }
    auto r = root.begin();
    auto f = file.begin();
    for (; r != root.end() && !r->empty(); ++r, ++f) {
        if (f == file.end() || *r != *f) {
            return {};
        }
    }
    std::vector<std::string> parts;
    for (; f != file.end(); ++f) {
        if (!f->empty()) {
            parts.push_back(f->string());
        }
    }
    return parts.empty() ? std::string() : DosPath(parts);
}

std::string ResolveHostPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return ResolveHost(path);
    }
    return HostPathOfDos(DosComponents(path));
}

}  // namespace win
