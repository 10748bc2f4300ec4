// Running the built lookit program headless as a child process with a key script, and looking
// for pictures and texts in its screenshots.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/presenter.h"
#include "tests/viewer/pcx_fixture.h"

// A run starts the program as a child with its settings in PCXKIT_ environment variables, waits
// for it to end and hands back its exit status and output. The PNG files it left in the shots
// directory are then read back as frames. Expected pictures are built as Image values from colour
// indices, then scaled or cropped, and compared with a frame by exact RGB equality, without
// tolerance. RunLookit empties nothing in the shots directory, so files of an earlier run stay
// there until overwritten.
extern char** environ;

namespace lookit_test {

struct RunResult {
    int status = -1;  // the exit status, or -1 when the program did not end by itself
    // Standard output and standard error together, or only the timeout message when the run was
    // killed.
    std::string errors;
};

// A step that types a whole text, such as a path.
inline std::string Typed(const std::filesystem::path& text) { return "\"" + text.string() + "\""; }

// Runs lookit with the key steps in the directory start (shots when none is given), with the
// arguments given; screenshots go to shots. Gives up after a minute.
inline RunResult RunLookit(const std::vector<std::string>& keys, const std::filesystem::path& shots,
                           const std::string& screen = "1024x768",
                           const std::filesystem::path& start = {},
                           const std::vector<std::string>& args = {}) {
    const std::string startDir = (start.empty() ? shots : start).string();
    // The child opens its log in here and may also start in it, so it has to exist before the
    // fork.
    std::filesystem::create_directories(shots);
    std::string script;
    for (const std::string& k : keys) {
        script += (script.empty() ? "" : " ") + k;
    }

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Settings inherited from the caller's shell must not steer the run or stand beside the
        // ones added below.
        if (std::strncmp(*e, "PCXKIT_", 7) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("PCXKIT_DISPLAY=headless");
    env.push_back("PCXKIT_KEYS=" + script);
    env.push_back("PCXKIT_SHOTS=" + shots.string());
    env.push_back("PCXKIT_SCREEN=" + screen);
    // These pointers reach into the strings of env, so env must not change from here on.
    std::vector<char*> envp;
    for (std::string& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);

    const std::string program = LOOKIT_PATH;
    const std::string errorsPath = (shots / "stderr.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            // Both descriptors share one file offset, so the two streams append to the log rather
            // than overwrite each other.
            dup2(fd, 2);
            dup2(fd, 1);
            close(fd);
        }
        // The log is already open, so a relative errorsPath was resolved in the parent's
        // directory; a relative program path would be resolved in startDir.
        if (chdir(startDir.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit keeps the child from running the test process's
        // exit handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    RunResult r;
    if (pid < 0) {
        return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child still runs, which lets the loop watch the deadline
        // between polls.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child so no zombie remains; its status is dropped and r.status
            // stays -1.
            waitpid(pid, &status, 0);
            r.errors = "lookit did not end within a minute";
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal, such as an abort, has no exit code and also leaves -1.
    if (WIFEXITED(status)) {
        r.status = WEXITSTATUS(status);
    }
    std::ifstream f(errorsPath);
    std::stringstream ss;
    ss << f.rdbuf();
    r.errors += ss.str();
    return r;
}

inline host::Frame Shot(const std::filesystem::path& shots, int n) {
    char name[16];
    // Shot 6 is read from 006.png.
    std::snprintf(name, sizeof name, "%03d.png", n);
    host::Frame f;
    host::ReadPng((shots / name).string(), f);
    return f;
}

inline host::Frame ExitShot(const std::filesystem::path& shots) {
    host::Frame f;
    host::ReadPng((shots / "exit.png").string(), f);
    return f;
}

// A picture as RGB rows, the form screenshots are compared in.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    // Pixels lie row by row from the top; the caller keeps x and y in range.
    const Rgb& At(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

inline bool Same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

inline Rgb PixelOf(const host::Frame& f, int x, int y) {
    // Three bytes a pixel in the order red, green, blue, with no bounds check.
    const uint8_t* p = f.Row(y) + 3 * x;
    return Rgb{p[0], p[1], p[2]};
}

// Needs at least one row, all rows as long as the first, and a colour for each index used.
inline Image ImageOf(const std::vector<std::vector<uint8_t>>& indices, const Rgb* colors) {
    Image im;
    im.height = int(indices.size());
    im.width = int(indices[0].size());
    for (const auto& row : indices) {
        for (uint8_t i : row) {
            im.px.push_back(colors[i]);
        }
    }
    return im;
}

// Each pixel as a square of n x n, or every n-th pixel when shrinking (n < 0).
inline Image Scaled(const Image& im, int n) {
    // n must not be 0. With n = 2, output columns 6 and 7 both come from column 3; with n = -2,
    // column 3 comes from column 6, and a width of 37 becomes 18 as the remainder is dropped.
    Image out;
    if (n > 0) {
        out.width = im.width * n;
        out.height = im.height * n;
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                out.px.push_back(im.At(x / n, y / n));
            }
        }
    } else {
        out.width = im.width / -n;
        out.height = im.height / -n;
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                out.px.push_back(im.At(x * -n, y * -n));
            }
        }
    }
    return out;
}

// Keeps the top-left part; width and height must not exceed the picture's own.
inline Image Cropped(const Image& im, int width, int height) {
    Image out;
    out.width = width;
    out.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.px.push_back(im.At(x, y));
        }
    }
    return out;
}

struct Point {
    int x = 0, y = 0;
};

inline bool MatchesAt(const host::Frame& f, const Image& im, int x0, int y0) {
    // A picture reaching past the frame is a mismatch, and this keeps PixelOf within the frame.
    if (x0 < 0 || y0 < 0 || x0 + im.width > f.width || y0 + im.height > f.height) {
        return false;
    }
    for (int y = 0; y < im.height; ++y) {
        for (int x = 0; x < im.width; ++x) {
            if (!Same(PixelOf(f, x0 + x, y0 + y), im.At(x, y))) {
                return false;
            }
        }
    }
    return true;
}

// Where the picture shows in the screenshot, pixel for pixel, if anywhere.
inline std::optional<Point> Find(const host::Frame& f, const Image& im) {
    // An empty picture has no first pixel to compare below, so it counts as not found.
    if (im.width == 0 || im.height == 0) {
        return std::nullopt;
    }
    for (int y = 0; y + im.height <= f.height; ++y) {
        for (int x = 0; x + im.width <= f.width; ++x) {
            // Scanning goes row by row, so the topmost match wins, then the leftmost. Testing one
            // pixel first spares the full comparison where it already differs.
            if (Same(PixelOf(f, x, y), im.At(0, 0)) && MatchesAt(f, im, x, y)) {
                return Point{x, y};
            }
        }
    }
    return std::nullopt;
}

inline int CountColor(const host::Frame& f, const Rgb& c) {
    int n = 0;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            n += Same(PixelOf(f, x, y), c) ? 1 : 0;
        }
    }
    return n;
}

}  // namespace lookit_test
