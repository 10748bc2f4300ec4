// pcx: PCX pictures from the command line, through the toolkit's own codec.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/pcx_encoder.h"
#include "pcxkit/version.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/files.h"

namespace {

using pcxtool::kExitOk;
using pcxtool::kExitUsage;
using pcxtool::Options;

// Turns the command line into a call of one command and its result into the exit status. Run
// answers help and version requests first, then has CommandFirst move the command to the front,
// because Parse must know the command to judge which options it takes. Parse looks each option up
// in kOptions and stores it in Options through Apply; whatever is left over becomes the operands.
// Run then hands these to RunInfo or, through RunConversion, to one of the converters. Mistakes
// found on the way end in UsageError before any file is touched.
constexpr const char* kUsage =
    "Usage: pcx COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  pcx info FILE...       the header fields, kind, size and palette of each PCX file (and\n"
    "                         of each page of a DCX file), and what is wrong with it if anything\n"
    "  pcx topnm IN OUT       the picture as PBM, PGM, PPM or PAM, whichever holds it exactly\n"
    "  pcx topng IN OUT       the picture as a PNG: indexed with the file's own palette, or\n"
    "                         true colour with alpha\n"
    "  pcx frompng IN OUT     a PNG or PBM/PGM/PPM/PAM picture as a PCX file of the smallest\n"
    "                         kind that holds it exactly\n"
    "  pcx frompng --dcx OUT IN...   several pictures as the pages of one DCX file\n"
    "  pcx topnm|topng|frompng -o DIR IN...   every input into the folder DIR, in parallel\n"
    "  pcx --help             this text\n"
    "  pcx --version          the version of pcx and its toolkit\n"
    "\n"
    "Options:\n"
    "  --json                 info: the same as JSON\n"
    "  --palette              info: every palette entry\n"
    "  --page N               the Nth page of a DCX file\n"
    "  --all-pages            every page of a DCX file, to OUT-1, OUT-2, ... (numbered outputs)\n"
    "  --salvage              topnm, topng: convert what a damaged file holds, the rest\n"
    "                         transparent\n"
    "  --format F             topnm: pbm, pgm, ppm or pam\n"
    "  --kind K               frompng: mono, 16, 256, rgb, rgba, or BITSxPLANES (2x1, 4x1,\n"
    "                         1x2, 1x3)\n"
    "  --uncompressed         frompng: no run-length encoding\n"
    "  --max-pixels N         topnm, topng, frompng: convert pictures of up to N pixels\n"
    "                         (default 67108864)\n"
    "  -o DIR                 the folder the outputs of several inputs go to\n"
    "\n"
    "A file name of - is standard input or standard output.\n"
    "Exit status: 0 done, 1 a file is bad or cannot be read or written, 2 a bad command line.\n";

// Returns the status as well as printing the message, so a caller can leave with a single return
// statement.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "pcx: %s; see 'pcx --help'\n", message.c_str());
    return kExitUsage;
}

// A lone - is not an option, as it names standard input or output. The -- marker does count as
// one, so callers that treat it specially must test for it themselves.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

bool IsVersion(const std::string& arg) { return arg == "--version"; }

struct OptionInfo {
    const char* name;
    const char* commands;  // the commands that take it, separated by blanks
    // When true, the value is the next argument or the text after = in the same one.
    bool takesValue;
};

// The blanks at both ends of each command list matter: Parse searches for the command with a blank
// on either side, so only whole names match. A new option needs a row here and a branch in Apply,
// which ignores names it does not know.
constexpr OptionInfo kOptions[] = {
    {"--json", " info ", false},
    {"--palette", " info ", false},
    {"--page", " info topnm topng ", true},
    {"--all-pages", " topnm topng ", false},
    {"--salvage", " topnm topng ", false},
    {"--format", " topnm ", true},
    {"--kind", " frompng ", true},
    {"--uncompressed", " frompng ", false},
    {"--dcx", " frompng ", true},
    {"--max-pixels", " topnm topng frompng ", true},
    {"-o", " topnm topng frompng ", true},
};

// The result points into the constant table and stays valid; it is null for a name that is not
// there. The name must match exactly, without any =value.
const OptionInfo* FindOption(const std::string& name) {
    for (const OptionInfo& o : kOptions) {
        if (name == o.name) {
            return &o;
        }
    }
    return nullptr;
}

// Sets the option; an error message for a bad value, else empty.
std::string Apply(const std::string& name, const std::string& value, Options& o) {
    if (name == "--json") {
        o.json = true;
    } else if (name == "--palette") {
        o.listPalette = true;
    } else if (name == "--all-pages") {
        o.allPages = true;
    } else if (name == "--salvage") {
        o.salvage = true;
    } else if (name == "--uncompressed") {
        o.uncompressed = true;
    } else if (name == "--page") {
        // The order of the tests matters, as std::stoi throws on text without a number and on one
        // too large. Once only one to four digits are let through it can do neither, which leaves
        // pages 1 to 9999.
        if (value.empty() || value.size() > 4 ||
            value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) < 1) {
            return "--page needs a page number from 1, not '" + value + "'";
        }
        o.page = std::stoi(value);
    } else if (name == "--format") {
        if (value != "pbm" && value != "pgm" && value != "ppm" && value != "pam") {
            return "--format is pbm, pgm, ppm or pam, not '" + value + "'";
        }
        o.pnmFormat = value;
    } else if (name == "--kind") {
        // The lookup only checks the name here; the option keeps the text itself.
        if (!pcxkit::KindByName(value)) {
            return "--kind is mono, 16, 256, rgb, rgba or BITSxPLANES of a PCX kind, not '" +
                   value + "'";
        }
        o.kind = value;
    } else if (name == "--max-pixels") {
        // Nineteen digits reach at most 9999999999999999999, which still fits in 64 unsigned bits,
        // so std::stoull cannot overflow.
        if (value.empty() || value.size() > 19 ||
            value.find_first_not_of("0123456789") != std::string::npos || std::stoull(value) == 0) {
            return "--max-pixels needs a number of pixels from 1 up, not '" + value + "'";
        }
        o.maxPixels = std::stoull(value);
    } else if (name == "--dcx") {
        o.dcx = value;
    } else if (name == "-o") {
        o.outDir = value;
    }
    return "";
}

// Splits the arguments after the command into options and operands.
std::string Parse(const std::string& command, const std::vector<std::string>& args, Options& o,
                  std::vector<std::string>& operands) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // After -- everything is an operand, even names that begin with a dash.
        if (optionsEnded || !IsOption(arg)) {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        const size_t eq = arg.find('=');
        // Only long options take the = form: --page=3 splits into --page and 3, while -o=dir stays
        // whole and is then unknown. The split is at the first =, so the value may contain others.
        const bool inlineValue = eq != std::string::npos && arg.rfind("--", 0) == 0;
        if (inlineValue) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const OptionInfo* option = FindOption(arg);
        if (!option) {
            // Quotes the argument as it was typed, since arg may have lost its value by now.
            return "unknown option '" + args[i] + "'";
        }
        if (std::string(option->commands).find(" " + command + " ") == std::string::npos) {
            const std::string only(option->commands);
            // True when the list holds a single command, because the next blank after the leading
            // one is then the last character. In " info " that is position 5 of 6 characters; in "
            // topnm topng " it is 6 of 13. The list's own blanks also space the message.
            if (only.find(' ', 1) == only.size() - 1) {
                return arg + " is an option of" + only + "only";
            }
            return command + " takes no option " + arg;
        }
        if (option->takesValue && !inlineValue) {
            if (i + 1 == args.size()) {
                return arg == "--max-pixels" ? arg + " needs a number of pixels"
                                             : arg + " needs a value";
            }
            // The next argument is taken whatever it looks like, even with a leading dash.
            // CommandFirst skips values by the same rule, and the two must agree on which argument
            // is the command.
            value = args[++i];
        } else if (!option->takesValue && inlineValue) {
            return arg + " takes no value";
        }
        // Options are applied in the order given, so a repeated one keeps its last value.
        if (std::string bad = Apply(arg, value, o); !bad.empty()) {
            return bad;
        }
    }
    return "";
}

std::string Count(size_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

int RunConversion(const std::string& command, const std::vector<std::string>& operands,
                  const Options& o) {
    if (o.page > 0 && o.allPages) {
        return UsageError("--page and --all-pages exclude each other");
    }
    // With either option the output is already named, so all operands are inputs.
    if (!o.outDir.empty() || !o.dcx.empty()) {
        if (!o.outDir.empty() && !o.dcx.empty()) {
            return UsageError("-o and --dcx exclude each other");
        }
        if (operands.empty()) {
            return UsageError(command + " " + (o.dcx.empty() ? "-o DIR" : "--dcx OUT") +
                              " needs at least one IN");
        }
        for (const std::string& in : operands) {
            // This holds even when - is the only input given.
            if (in == "-") {
                return UsageError("standard input cannot be one of several inputs");
            }
        }
        // The command needs no test here, since the option table admits --dcx for frompng alone.
        if (!o.dcx.empty()) {
            return pcxtool::RunFromPngToDcx(operands, o.dcx, o);
        }
        return pcxtool::RunBatch(command, operands, o);
    }
    if (operands.size() != 2) {
        return UsageError(command + " needs IN and OUT, got " + Count(operands.size()));
    }
    if (o.allPages && operands[1] == "-") {
        return UsageError("--all-pages writes numbered files, not standard output");
    }
    if (command == "topnm") {
        return pcxtool::RunToPnm(operands[0], operands[1], o);
    }
    if (command == "topng") {
        return pcxtool::RunToPng(operands[0], operands[1], o);
    }
    // Only frompng is left: Run has turned away unknown commands and dealt with info itself.
    return pcxtool::RunFromPng(operands[0], operands[1], o);
}

// The command: the first argument that is neither an option nor an option's value, so that
// options may also come before it. Moves it to the front; false when there is none.
bool CommandFirst(std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        // After -- there are only operands, so no command can follow.
        if (args[i] == "--") {
            return false;
        }
        if (!IsOption(args[i])) {
            // The copy is needed because erase removes the element before it is put back in front.
            // The other arguments keep their order: --page 3 topng a b becomes topng --page 3 a b.
            const std::string command = args[i];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            args.insert(args.begin(), command);
            return true;
        }
        const OptionInfo* option = FindOption(args[i]);
        // Skips the value, or the 3 in --page 3 topng would be taken for the command. Unknown
        // options are passed over here and left for Parse to report.
        if (option && option->takesValue) {
            ++i;
        }
    }
    return false;
}

int Run(std::vector<std::string> args) {
    if (args.empty()) {
        return UsageError("no command given");
    }
    // This runs before any other check, so help and version are answered even when the rest of the
    // command line is wrong. What follows -- may be a file name and is not looked at.
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (IsHelp(arg)) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (IsVersion(arg)) {
            std::printf("pcx (pcxkit) %s\n", pcxkit::kVersion);
            return kExitOk;
        }
    }
    if (IsOption(args[0]) && !FindOption(args[0])) {
        return UsageError("unknown option '" + args[0] + "'");
    }
    if (!CommandFirst(args)) {
        return UsageError("no command given");
    }
    const std::string command = args[0];
    // RunConversion relies on this list, as it treats whatever it does not recognise as frompng. A
    // new command needs a place in both.
    const bool known =
        command == "info" || command == "topnm" || command == "topng" || command == "frompng";
    if (!known) {
        return UsageError("unknown command '" + command + "'");
    }
    Options options;
    // args is Run's own copy and does not change after this, so the text behind c_str() stays in
    // place while the command runs.
    options.command = args[0].c_str();
    std::vector<std::string> operands;
    // Parse gets only what follows the command, and an empty message means that all of it was
    // accepted.
    if (std::string bad = Parse(command, {args.begin() + 1, args.end()}, options, operands);
        !bad.empty()) {
        return UsageError(bad);
    }
    if (command == "info") {
        if (operands.empty()) {
            return UsageError("info needs at least one FILE");
        }
        return pcxtool::RunInfo(operands, options);
    }
    return RunConversion(command, operands, options);
}

}  // namespace

int main(int argc, char** argv) {
    pcxtool::GuardStandardStreams();
    // Set up before Run, so that it is in force before a command can write its first file.
    pcxtool::RemoveTemporariesOnSignals();
    const int status = Run(std::vector<std::string>(argv + 1, argv + argc));
    // What went to standard output must have arrived: a command whose report or picture was lost
    // there has failed, however well the rest went.
    std::string error;
    // The call comes first in the condition so that it happens whatever the status. A lost output
    // turns only success into failure; a command that has already failed keeps its own status,
    // such as 2 for a bad command line.
    if (!pcxtool::FinishStandardOutput(&error) && status == kExitOk) {
        pcxtool::ReportError(pcxtool::OutputName("-"), error);
        return pcxtool::kExitBadFile;
    }
    return status;
}
