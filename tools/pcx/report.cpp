#include <cstdio>

#include "tools/pcx/commands.h"

namespace pcxtool {

void ReportError(const std::string& file, const std::string& problem) {
    std::fflush(stdout);
    std::fprintf(stderr, "pcx: %s: %s\n", file.c_str(), problem.c_str());
}

}  // namespace pcxtool
