// DOS names and host paths. The program's current host directory is the root of drive C:, so
// COLOR256.PCX expands to C:\COLOR256.PCX however deep the host directory lies: full names stay
// within the 79 characters the toolkit keeps, and a program never reaches above its directory
// (".." at the root stays at the root, as in DOS). DOS names are case-blind, the host's are not:
// a component spelled exactly as an existing entry is that entry, and only when none is spelled
// so is it matched case-insensitively; a new name keeps its spelling.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/path.h"

namespace dos {
namespace {

constexpr char kDrive[] = "C:";
constexpr char kDosSeparator = '\\';

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (IsSeparator(c)) {
            if (!part.empty()) {
                parts.push_back(part);
                part.clear();
            }
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

// Drops "." and resolves ".." against what came before; ".." at the root stays at the root.
std::vector<std::string> Normalise(const std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (const std::string& part : parts) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (!out.empty()) {
                out.pop_back();
            }
            continue;
        }
        out.push_back(part);
    }
    return out;
}

std::string CurrentHostDirectory() {
    // getcwd with no buffer allocates one as long as the path needs.
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return ".";
    }
    std::string path(cwd);
    std::free(cwd);
    return path;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The entry of dir that DOS would see under name: the exact spelling when it exists, else the
// entry equal to it ignoring case (the lowest in byte order when several are, so the choice does
// not depend on the order the host lists them in), else name itself.
std::string MatchEntry(const std::string& dir, const std::string& name) {
    struct stat st {};
    const std::string exact = (dir == "/" ? "" : dir) + "/" + name;
    if (lstat(exact.c_str(), &st) == 0) {
        return name;
    }
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return name;
    }
    std::string found;
    while (const dirent* entry = readdir(d)) {
        if (SameIgnoringCase(entry->d_name, name) && (found.empty() || entry->d_name < found)) {
            found = entry->d_name;
        }
    }
    closedir(d);
    return found.empty() ? name : found;
}

// The normalised components of a DOS name below the root of drive C:. The current directory is
// the root, so a relative name and one starting at the root name the same file.
std::vector<std::string> AbsoluteComponents(std::string_view name) {
    if (HasDrive(name)) {
        name.remove_prefix(2);
    }
    return Normalise(SplitComponents(name));
}

}  // namespace

std::string FExpand(std::string_view name) {
    std::string out = kDrive;
    const std::vector<std::string> parts = AbsoluteComponents(name);
    if (parts.empty()) {
        out += kDosSeparator;
    }
    for (const std::string& part : parts) {
        out += kDosSeparator;
        for (char c : part) {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

std::string HostPath(std::string_view dosName) {
    std::string path = CurrentHostDirectory();
    for (const std::string& part : AbsoluteComponents(dosName)) {
        path = (path == "/" ? "" : path) + "/" + MatchEntry(path, part);
    }
    return path;
}

bool HostDirectoryOf(const std::string& hostPath, std::string* dir) {
    const std::size_t slash = hostPath.find_last_of('/');
    *dir = (slash == 0 || slash == std::string::npos) ? "/" : hostPath.substr(0, slash);
    struct stat st {};
    return stat(dir->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace dos
