// The pcx tool's commands. Each returns the process's exit status and writes its errors to
// standard error as one line naming the file: "pcx: FILE: what is wrong".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/pcx/files.h"

namespace pcxtool {

constexpr int kExitOk = 0;
constexpr int kExitBadFile = 1;
constexpr int kExitUsage = 2;

// frompng, topng and topnm refuse, before decoding their pixels, pictures of more pixels than
// this unless told otherwise (--max-pixels): 8192 x 8192, a picture whose pixels already take
// 64 MB.
constexpr uint64_t kDefaultMaxPngPixels = uint64_t{1} << 26;

struct Options {
    bool salvage = false;       // --salvage: convert what a damaged file holds
    int page = 0;               // --page N: the Nth page of a DCX file (from 1)
    bool allPages = false;      // --all-pages: every page to numbered outputs
    std::string pnmFormat;      // --format ppm|pgm|pbm|pam for topnm; empty: as fits
    std::string kind;           // --kind for frompng; empty: the smallest exact kind
    bool uncompressed = false;  // --uncompressed for frompng
    std::string outDir;         // -o DIR: every input converted into DIR
    std::string dcx;            // --dcx FILE for frompng: every input a page of one DCX file
    bool json = false;          // --json for info
    bool listPalette = false;   // --palette for info
    uint64_t maxPixels = kDefaultMaxPngPixels;  // --max-pixels N for frompng, topng, topnm
    const char* command = "pcx";                // the command, as messages name it
    // Every input of a batch or of a DCX file: no output may be any of them. A command's own
    // input is always checked as well.
    std::vector<NamedFile> inputs;
};

// --salvage converts a damaged picture only when its data hold at least one pixel in this many
// of the picture: a file of a few bytes that claims 32767 x 32767 pixels holds next to nothing
// and would still make an output of the whole size.
constexpr uint64_t kSalvageFraction = 1000;

// Prints the header fields, kind, size, palette and problems of each file in turn, and of
// each page of a DCX file.
int RunInfo(const std::vector<std::string>& files, const Options& options = {});
// The object `info --json` prints for one file (its array holds one per file), of an input
// already loaded, or refused with `error` by LoadPcxInput; `name` as messages name it.
struct PcxInput;
std::string InfoJson(const std::string& name, const PcxInput& input, const std::string& error,
                     const Options& options = {});
// The picture as PBM, PGM, PPM or PAM: whatever holds it exactly, or --format.
int RunToPnm(const std::string& in, const std::string& out, const Options& options = {});
// The picture as a PNG: indexed with the file's own palette, or true colour with alpha.
int RunToPng(const std::string& in, const std::string& out, const Options& options = {});
// A PNG or netpbm picture as a PCX file of the smallest exact kind, or --kind; a picture of
// more than options.maxPixels pixels is refused before its pixels are read.
int RunFromPng(const std::string& in, const std::string& out, const Options& options = {});
// Several PNG or netpbm pictures as the pages of one DCX file.
int RunFromPngToDcx(const std::vector<std::string>& inputs, const std::string& out,
                    const Options& options);
// A conversion of every input into options.outDir, in parallel on every core.
int RunBatch(const std::string& command, const std::vector<std::string>& inputs,
             const Options& options);

// Where the reports of the calling thread go instead of standard error while set (nullptr: back
// to standard error): for a caller that runs commands in a process of its own, such as the
// Python module.
using ReportSink = std::function<void(const std::string& file, const std::string& text)>;
void SetThreadReportSink(const ReportSink* sink);

// The one-line error of a command.
void ReportError(const std::string& file, const std::string& problem);
// A one-line note that is no error ("pcx: FILE: note").
void ReportNote(const std::string& file, const std::string& note);

}  // namespace pcxtool
