// The pcx tool's info and topnm commands on one input, as `pcx info FUZZ.PCX` and
// `pcx topnm FUZZ.PCX FUZZ.PNM` would run them; the picture they print or write is thrown away.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/input_file.h"
#include "tools/pcx/commands.h"

namespace {

using fuzzing::kInputName;
constexpr char kOutputName[] = "FUZZ.PNM";

void Prepare() {
    static bool done = false;
    if (done) {
        return;
    }
    fuzzing::EnterScratchDirectory();
    // info prints a page for every input; libFuzzer's own reports go to standard error.
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::abort();
    }
    done = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    fuzzing::WriteInput(data, size);
    const int info = pcxtool::RunInfo({kInputName});
    const int topnm = pcxtool::RunToPnm(kInputName, kOutputName);
    if (info != pcxtool::kExitOk && info != pcxtool::kExitBadFile) {
        std::abort();
    }
    if (topnm != pcxtool::kExitOk && topnm != pcxtool::kExitBadFile) {
        std::abort();
    }
    // A failed conversion must not leave its temporary file beside the target.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        const std::string name = entry.path().filename().string();
        if (name != kInputName && name != kOutputName) {
            std::abort();
        }
    }
    return 0;
}
