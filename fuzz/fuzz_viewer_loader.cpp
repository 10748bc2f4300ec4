// Lookit's loader on the emulated Windows layer: the file is opened, its bitmap and palette
// made, and both released again; no GDI object or global block may stay behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/input_file.h"
#include "platform/win/windows.h"
#include "programs/viewer/pcx_dib.h"

namespace {

using fuzzing::kInputName;
// Far below the layer's usual limit, so a hostile size is refused quickly instead of being
// decoded into megabytes of blank rows.
constexpr win::DWORD kGlobalMemory = 64u * 1024u;

void Prepare() {
    static bool done = false;
    if (done) {
        return;
    }
    fuzzing::EnterScratchDirectory();
    win::SetGlobalMemoryLimit(kGlobalMemory);
    done = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    fuzzing::WriteInput(data, size);
    const int gdiBefore = win::LiveGdiObjects();
    const int blocksBefore = win::LiveGlobalBlocks();
    {
        win::HBITMAP bitmap = 0;
        win::HPALETTE palette = 0;
        if (auto file = lookit::MakeObject<lookit::TPcxDibFile>(kInputName)) {
            file->MakeBitmap(bitmap, palette);
        }
        if (bitmap) {
            win::DeleteObject(bitmap);
        }
        if (palette) {
            win::DeleteObject(palette);
        }
    }
    if (win::LiveGdiObjects() != gdiBefore || win::LiveGlobalBlocks() != blocksBefore) {
        std::abort();
    }
    return 0;
}
