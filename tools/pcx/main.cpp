// pcx: PCX pictures from the command line, through the toolkit's own codec.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pcxkit/version.h"
#include "tools/pcx/commands.h"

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
    "A file name of - is standard input or standard output.\n"
    "Exit status: 0 done, 1 a file is bad or cannot be read or written, 2 a bad command line.\n";

struct Command {
    const char* name;
    int (*run)(const std::string& in, const std::string& out);
};

constexpr Command kConverters[] = {
    {"topnm", pcxtool::RunToPnm},
    {"topng", pcxtool::RunToPng},
    {"frompng", pcxtool::RunFromPng},
};

static int UsageError(const std::string& message) {
    std::fprintf(stderr, "pcx: %s; see 'pcx --help'\n", message.c_str());
    return kExitUsage;
}

// Anything that starts with '-' but is not "-" alone would be an option; there are none
// besides --help and --version, so it is refused rather than taken as a file name.
static bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

static bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

static bool IsVersion(const std::string& arg) { return arg == "--version"; }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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
    const std::string command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& arg : rest) {
        if (IsOption(arg)) {
            return UsageError("unknown option '" + arg + "'");
        }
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
        return c.run(rest[0], rest[1]);
    }
    if (IsOption(command)) {
        return UsageError("unknown option '" + command + "'");
    }
    return UsageError("unknown command '" + command + "'");
}
