// PNG files in the browser edition, where libpng is not built: the page encodes screenshots with
// its canvas (lossless, so the pixels are those a native run writes) and keeps each one, in the
// order written, for whoever drives the page (Module.pcxkitShot in web/site/run.js). The file is
// written too, so a run's screenshot folder looks as it does natively.
#include <emscripten.h>

#include <string>

#include "platform/host/presenter.h"

// Returns 1 when the picture was encoded and stored at path, 0 when the page could not.
// clang-format off
EM_JS(int, pcxkit_web_write_png, (const char* path, const uint8_t* rgb, int width, int height), {
    if (!Module.pcxkitEncodePng) {
        return 0;
    }
    try {
        const bytes =
            Module.pcxkitEncodePng(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
        const name = UTF8ToString(path);
        FS.writeFile(name, bytes);
        if (Module.pcxkitShot) {
            Module.pcxkitShot(name, bytes);
        }
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

namespace host {
namespace {

constexpr const char* kNoReader =
    "PNG pictures are not read in the browser edition; the page reads and writes PNGs.";

static void SetError(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
}

}  // namespace

bool WritePng(const std::string& path, const Frame& frame, std::string* error) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgb.size() !=
            static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3) {
        SetError(error, "The picture to write has no pixels or a pixel buffer of the wrong size.");
        return false;
    }
    if (!pcxkit_web_write_png(path.c_str(), frame.rgb.data(), frame.width, frame.height)) {
        SetError(error, "Cannot write '" + path + "': the page could not encode the PNG.");
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Frame&, std::string* error) {
    SetError(error, "Cannot read '" + path + "': " + kNoReader);
    return false;
}

}  // namespace host
