// pcx: PCX pictures from the command line, through the toolkit's own codec.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pcxkit/version.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/files.h"

namespace {

using pcxtool::kExitOk;
using pcxtool::kExitUsage;

constexpr const char* kUsage =
    "Usage: pcx COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  pcx info FILE...      the header fields, kind, size and palette of each PCX file,\n"
    "                        and what is wrong with it if anything\n"
    "  pcx topnm IN OUT      the picture as binary PPM (PGM when its palette is gray)\n"
    "  pcx topng IN OUT      the picture as an indexed PNG with the file's palette\n"
    "  pcx frompng IN OUT    an indexed PNG as a PCX file: 16 colours in four planes for\n"
    "                        up to 16 palette entries, else 256 colours with a palette trailer\n"
    "  pcx --help            this text\n"
    "  pcx --version         the version of pcx and its toolkit\n"
    "\n"
    "Options:\n"
    "  --max-pixels N        frompng: read PNG pictures of up to N pixels (default 67108864)\n"
    "\n"
    "A file name of - is standard input or standard output.\n"
    "Exit status: 0 done, 1 a file is bad or cannot be read or written, 2 a bad command line.\n";

constexpr const char* kMaxPixelsOption = "--max-pixels";

struct Options {
    uint64_t maxPixels = pcxtool::kDefaultMaxPngPixels;
    bool maxPixelsGiven = false;
};

struct Command {
    const char* name;
    int (*run)(const std::string& in, const std::string& out, const Options& options);
};

constexpr Command kConverters[] = {
    {"topnm", [](const std::string& in, const std::string& out,
                 const Options&) { return pcxtool::RunToPnm(in, out); }},
    {"topng", [](const std::string& in, const std::string& out,
                 const Options&) { return pcxtool::RunToPng(in, out); }},
    {"frompng",
     [](const std::string& in, const std::string& out, const Options& options) {
         return pcxtool::RunFromPng(in, out, options.maxPixels);
     }},
};

static int UsageError(const std::string& message) {
    std::fprintf(stderr, "pcx: %s; see 'pcx --help'\n", message.c_str());
    return kExitUsage;
}

// Anything that starts with '-' but is not "-" alone is an option: one the tool does not know
// is refused rather than taken as a file name.
static bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

static bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

static bool IsVersion(const std::string& arg) { return arg == "--version"; }

// A count of pixels: decimal digits only, at least 1.
static bool ParseCount(const std::string& text, uint64_t* value) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    *value = std::stoull(text);
    return *value > 0;
}

// Takes the options out of rest; false (with the usage error's status in *status) on a mistake.
static bool TakeOptions(std::vector<std::string>& rest, Options& options, int* status) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
        std::string value;
        bool hasValue = false;
        if (arg == kMaxPixelsOption) {
            if (i + 1 == rest.size()) {
                *status = UsageError(std::string(kMaxPixelsOption) + " needs a number of pixels");
                return false;
            }
            value = rest[++i];
            hasValue = true;
        } else if (arg.rfind(std::string(kMaxPixelsOption) + "=", 0) == 0) {
            value = arg.substr(std::strlen(kMaxPixelsOption) + 1);
            hasValue = true;
        }
        if (hasValue) {
            if (!ParseCount(value, &options.maxPixels)) {
                *status = UsageError(std::string(kMaxPixelsOption) +
                                     " needs a number of pixels from 1 up, not '" + value + "'");
                return false;
            }
            options.maxPixelsGiven = true;
            continue;
        }
        if (IsOption(arg)) {
            *status = UsageError("unknown option '" + arg + "'");
            return false;
        }
        kept.push_back(arg);
    }
    rest = kept;
    return true;
}

static int Run(const std::vector<std::string>& args) {
    if (args.empty()) {
        return UsageError("no command given");
    }
    for (const std::string& arg : args) {
        if (IsHelp(arg)) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (IsVersion(arg)) {
            std::printf("pcx (pcxkit) %s\n", pcxkit::kVersion);
            return kExitOk;
        }
    }
    std::vector<std::string> rest = args;
    Options options;
    int status = kExitUsage;
    if (!TakeOptions(rest, options, &status)) {
        return status;
    }
    if (rest.empty()) {
        return UsageError("no command given");
    }
    const std::string command = rest.front();
    rest.erase(rest.begin());
    if (options.maxPixelsGiven && command != "frompng") {
        return UsageError(std::string(kMaxPixelsOption) + " is an option of frompng only");
    }
    if (command == "info") {
        if (rest.empty()) {
            return UsageError("info needs at least one FILE");
        }
        return pcxtool::RunInfo(rest);
    }
    for (const Command& c : kConverters) {
        if (command != c.name) {
            continue;
        }
        if (rest.size() != 2) {
            return UsageError(command + " needs IN and OUT, got " + std::to_string(rest.size()) +
                              (rest.size() == 1 ? " argument" : " arguments"));
        }
        return c.run(rest[0], rest[1], options);
    }
    if (IsOption(command)) {
        return UsageError("unknown option '" + command + "'");
    }
    return UsageError("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
    pcxtool::GuardStandardStreams();
    const int status = Run(std::vector<std::string>(argv + 1, argv + argc));
    // What went to standard output must have arrived: a command whose report or picture was lost
    // there has failed, however well the rest went.
    std::string error;
    if (!pcxtool::FinishStandardOutput(&error) && status == kExitOk) {
        pcxtool::ReportError(pcxtool::OutputName("-"), error);
        return pcxtool::kExitBadFile;
    }
    return status;
}
