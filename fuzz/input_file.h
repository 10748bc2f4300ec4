// What every fuzz target does with its input: the bytes become a file in a scratch directory of
// the process's own, since the toolkit, the tool and the viewer all read pictures from files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing {

constexpr char kInputName[] = "FUZZ.PCX";

// Swap files and outputs go to the current directory. libFuzzer keeps writing new inputs to the
// corpus directories it was given, so scripts/fuzz.sh passes them as absolute paths.
inline void EnterScratchDirectory() {
    static bool done = false;
    if (done) {
        return;
    }
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("pcxkit-fuzz-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(dir);
    if (chdir(dir.c_str()) != 0) {
        std::abort();
    }
    done = true;
}

inline void WriteInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(kInputName, "wb");
    if (!f) {
        std::abort();
    }
    if (size && std::fwrite(data, 1, size, f) != size) {
        std::abort();
    }
    std::fclose(f);
}

}  // namespace fuzzing
