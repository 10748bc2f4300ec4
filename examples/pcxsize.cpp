// pcxsize FILE...: the size and kind of each PCX file, from its header alone.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "codec/pcx_header.h"

namespace {

const char* Kind(const pcxkit::TPcxHeader& h) {
    if (h.BitsPerPixel == 8 && h.NPlanes == 1) {
        return "256 colours";
    }
    // Each plane gives one bit of a pixel's colour number, so four planes make 2^4 = 16 colours.
    if (h.BitsPerPixel == 1 && (h.NPlanes == 4 || h.NPlanes == 3)) {
        return "16 colours in bit planes";
    }
    return "a kind pcxkit does not read";
}

// Returns false only for a file that cannot be opened, is too short or has the wrong first byte;
// an unsupported kind is still printed and counts as success.
bool Describe(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "pcxsize: %s: it cannot be opened: %s\n", path, std::strerror(errno));
        return false;
    }
    unsigned char bytes[pcxkit::kPcxFileHeaderSize];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    // The length is tested first, because after an empty read bytes[0] was never set.
    if (got < sizeof bytes || bytes[0] != pcxkit::kPcxManufacturer) {
        std::fprintf(stderr, "pcxsize: %s: not a PCX file\n", path);
        return false;
    }
    pcxkit::TPcxHeader h;
    std::memcpy(h.Bytes(), bytes, pcxkit::kPcxHeaderSize);
    // Both window edges are inclusive: 0 to 319 is 320 pixels.
    std::printf("%s: %d x %d, %s\n", path, h.XMax - h.XMin + 1, h.YMax - h.YMin + 1, Kind(h));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pcxsize FILE...\n");
        return 2;
    }
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        // Describe stands left of && so that files after a failed one are still described.
        ok = Describe(argv[i]) && ok;
    }
    return ok ? 0 : 1;
}
