// The pcx tool's commands. Each returns the process's exit status and writes its errors to
// standard error as one line naming the file: "pcx: FILE: what is wrong".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pcxtool {

constexpr int kExitOk = 0;
constexpr int kExitBadFile = 1;
constexpr int kExitUsage = 2;

// frompng refuses, before reading their pixels, PNG pictures of more pixels than this unless
// told otherwise (--max-pixels): 8192 x 8192, a picture whose pixels already take 64 MB.
constexpr uint64_t kDefaultMaxPngPixels = uint64_t{1} << 26;

// Prints the header fields, kind, size, palette and problems of each file in turn.
int RunInfo(const std::vector<std::string>& files);
// The picture in its own palette as binary PPM, or PGM when every palette entry is gray.
int RunToPnm(const std::string& in, const std::string& out);
// The picture as an indexed PNG with the file's palette.
int RunToPng(const std::string& in, const std::string& out);
// An indexed PNG as a 16-colour (up to 16 entries) or 256-colour PCX; a PNG of more than
// maxPixels pixels is refused.
int RunFromPng(const std::string& in, const std::string& out,
               uint64_t maxPixels = kDefaultMaxPngPixels);

// The one-line error of a command.
void ReportError(const std::string& file, const std::string& problem);

}  // namespace pcxtool
