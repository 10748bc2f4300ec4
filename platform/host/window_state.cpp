// The window's remembered place; see window_state.h.
#include "platform/host/window_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace host {
namespace {

// Beyond any desktop: a larger figure is a damaged file.
constexpr int kMaxCoordinate = 1 << 16;
constexpr int kMinSize = 1;
// The file holds one short line; anything longer is not ours.
constexpr size_t kMaxFileBytes = 64;

static bool InRange(long v, long lo, long hi) { return v >= lo && v <= hi; }

}  // namespace

std::string WindowStatePath(const std::string& title,
                            const std::function<const char*(const char*)>& lookup) {
    std::string name;
    for (unsigned char c : title) {
        // Works byte by byte: "My App 2" becomes "my_app_2", so titles that differ only in case or
        // punctuation share one file. The unsigned char matters, since isalnum is undefined for
        // negative values.
        name += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '_';
    }
    if (name.empty()) {
        name = "window";
    }
    std::filesystem::path dir;
    const char* state = lookup("XDG_STATE_HOME");
    const char* home = lookup("HOME");
    // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
    if (state && state[0] == '/') {
        dir = state;
    } else if (home && home[0] == '/') {
        dir = std::filesystem::path(home) / ".local" / "state";
    } else {
        // SaveWindowState refuses this empty path, and in LoadWindowState fopen fails on it, so
        // neither needs a separate check by the caller.
        return {};
    }
    return (dir / "pcxkit" / (name + ".window")).string();
}

std::optional<WindowRect> LoadWindowState(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return std::nullopt;
    }
    // One byte beyond the limit, so that a full read of 65 bytes shows the file is too long. An
    // accepted read of at most 64 leaves room for the terminator.
    char text[kMaxFileBytes + 1] = {};
    const size_t got = std::fread(text, 1, kMaxFileBytes + 1, f);
    std::fclose(f);
    if (got == 0 || got > kMaxFileBytes) {
        return std::nullopt;
    }
    text[got] = '\0';
    long v[4] = {};
    const char* at = text;
    // Each pass takes one number and the single separator after it. A file with too few numbers,
    // such as "10 20\n", reaches the terminator on the third pass and is refused there.
    for (long& value : v) {
        // strtol would skip white space and take a '+': the file holds neither.
        if (!std::isdigit(static_cast<unsigned char>(*at)) && *at != '-') {
            return std::nullopt;
        }
        char* end = nullptr;
        // strtol reports overflow through errno but does not clear it on success, so an older
        // error would look like a bad number.
        errno = 0;
        value = std::strtol(at, &end, 10);
        if (end == at || errno != 0 || (*end != ' ' && *end != '\n')) {
            return std::nullopt;
        }
        at = end + 1;
    }
    // The loop accepts either separator after a number, so the end is checked here: "1 2 3 4 5\n"
    // fails because a space follows the fourth number. The ranges are tested as long, before the
    // casts to int could lose anything.
    if (at[-1] != '\n' || *at != '\0' || !InRange(v[0], -kMaxCoordinate, kMaxCoordinate) ||
        !InRange(v[1], -kMaxCoordinate, kMaxCoordinate) ||
        !InRange(v[2], kMinSize, kMaxCoordinate) || !InRange(v[3], kMinSize, kMaxCoordinate)) {
        return std::nullopt;
    }
    return WindowRect{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                      static_cast<int>(v[3])};
}

bool SaveWindowState(const std::string& path, const WindowRect& rect) {
    if (path.empty()) {
        return false;
    }
    const std::filesystem::path target(path);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
        return false;
    }
    // The same directory keeps both names on one file system, which rename needs. mkstemp replaces
    // the X's in place, so temp then holds the real name.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    char line[kMaxFileBytes];
    // Four ints of at most 11 characters, three spaces and the newline make 48 characters at most,
    // within the limit LoadWindowState sets.
    const int n = std::snprintf(line, sizeof line, "%d %d %d %d\n", rect.x, rect.y, rect.w, rect.h);
    bool ok = n > 0 && static_cast<size_t>(n) < sizeof line &&
              ::write(fd, line, static_cast<size_t>(n)) == n;
    // close stands first so that the descriptor is released even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        std::remove(temp.c_str());
    }
    return ok;
}

}  // namespace host
