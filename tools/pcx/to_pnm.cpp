// pcx topnm: binary PPM in the picture's own palette, or PGM when that palette is all gray.
#include <cstdio>
#include <vector>

#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"

namespace pcxtool {

int RunToPnm(const std::string& in, const std::string& out) {
    Picture p;
    if (!LoadPicture(in, p)) return kExitBadFile;
    Output output;
    if (!OpenOutput(out, output)) return kExitBadFile;
    const bool gray = p.Gray();
    const size_t channels = gray ? 1 : 3;
    char header[64];
    int headerSize = std::snprintf(header, sizeof header, "%s\n%d %d\n255\n", gray ? "P5" : "P6",
                                   p.width, p.height);
    if (!output.Write(header, static_cast<size_t>(headerSize))) return WriteFailed(out, output);
    std::vector<uint8_t> line(static_cast<size_t>(p.width) * channels);
    return ConvertRows(in, p, out, output, [&](const uint8_t* row) {
        uint8_t* o = line.data();
        if (gray) {
            for (int x = 0; x < p.width; ++x) *o++ = p.palette[row[x] * 3u];
        } else {
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* e = &p.palette[row[x] * 3u];
                o[0] = e[0];
                o[1] = e[1];
                o[2] = e[2];
                o += 3;
            }
        }
        return output.Write(line.data(), line.size());
    });
}

}  // namespace pcxtool
