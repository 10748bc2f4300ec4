// Reads the PCXKIT_* variables. Parsing is strict on purpose: a typo in a test's environment
// must stop the program with a message, not quietly run a different machine.
#include "platform/host/settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/host/input.h"

namespace host {
namespace {

// Video memory of the VBE adapter, in KB. The BIOS reports it in 64 KB blocks, so only whole
// blocks are accepted; the top keeps the emulated frame buffer a reasonable allocation.
constexpr uint32_t kVramMinKb = 64;
// The refusal texts spell these limits out by hand, here as "from 64 to 16384", so a changed
// constant needs its message in the parser changed too.
constexpr uint32_t kVramMaxKb = 16384;
constexpr uint32_t kVramBlockKb = 64;

// The DOS heap is backed by real memory, so the figure is bounded like the video memory.
constexpr int64_t kHeapMax = 64LL * 1024 * 1024;
// The drive's free space is a 32-bit signed figure in DOS.
constexpr int64_t kDiskFreeMax = 2147483647LL;

// VBE mode numbers are 15-bit (bit 15 of a mode-set request is a flag); FFFFh ends the list.
constexpr uint32_t kVesaModeMax = 0x7FFF;
// Tested after each number is added, so a list of exactly 64 passes and the 65th number is what
// refuses it.
constexpr size_t kVesaModeListMax = 64;

// Both ends of the screen range are allowed: 320x200 and 4096x4096 pass, 319x200 does not.
constexpr int kScreenMinWidth = 320;
constexpr int kScreenMinHeight = 200;
constexpr int kScreenMax = 4096;

// Longest decimal number read; more digits than this can only be an overflow.
constexpr size_t kMaxDecimalDigits = 12;

// Carries the caller's message string through the parsers. The pointer may be null, for a caller
// that wants only success or failure.
struct SettingError {
    std::string* out;

    // The result is false in every case, so a parser can report and give up in a single return
    // statement.
    bool Fail(const char* name, const std::string& accepts, std::string_view got) {
        if (out) {
            *out = std::string(name) + ": expected " + accepts + ", got '" + std::string(got) + "'";
        }
        return false;
    }
};

// Takes digits only: a sign, a space or a suffix such as "64K" is refused, as is empty text. On
// failure `value` keeps what it held. Leading zeros count towards the length limit, so 64 written
// with eleven zeros before it is refused for its 13 digits.
static bool ParseDecimal(std::string_view text, int64_t& value) {
    if (text.empty() || text.size() > kMaxDecimalDigits) {
        return false;
    }
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        // Twelve digits give at most 999999999999, far below the int64_t limit, so this cannot
        // overflow; the callers then apply their own tighter ranges.
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Reads one to four hexadecimal digits in either case, without a 0x prefix. "103" goes 1, 16, 259,
// which is 103h.
static bool ParseHexMode(std::string_view text, uint16_t& mode) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    uint32_t v = 0;
    for (char c : text) {
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return false;
        }
        v = v * 16 + digit;
    }
    // Four digits can reach FFFFh, so the length check alone does not keep bit 15 clear; "8000" is
    // refused here.
    if (v > kVesaModeMax) {
        return false;
    }
    mode = static_cast<uint16_t>(v);
    return true;
}

// The match is exact and case-sensitive, as in the other settings that take a word: "Window" or an
// empty value is refused, and `s` is left as it was.
static bool ParseDisplay(const char* text, Settings& s, SettingError& err) {
    std::string_view v(text);
    if (v == "window") {
        s.display = Display::Window;
    } else if (v == "headless") {
        s.display = Display::Headless;
    } else {
        return err.Fail("PCXKIT_DISPLAY", "window or headless", v);
    }
    return true;
}

static bool ParseAdapter(const char* text, Settings& s, SettingError& err) {
    std::string_view v(text);
    if (v == "vesa") {
        s.adapter = Adapter::Vesa;
    } else if (v == "vga") {
        s.adapter = Adapter::Vga;
    } else if (v == "ega") {
        s.adapter = Adapter::Ega;
    } else if (v == "none") {
        s.adapter = Adapter::None;
    } else {
        return err.Fail("PCXKIT_ADAPTER", "vesa, vga, ega or none", v);
    }
    return true;
}

static bool ParseVram(const char* text, Settings& s, SettingError& err) {
    int64_t kb = 0;
    // ParseDecimal has to come first, since the range tests read the number it stores. 100 lies in
    // the range but leaves 36 over a 64 KB block, so it is refused; 128 passes.
    if (!ParseDecimal(text, kb) || kb < kVramMinKb || kb > kVramMaxKb || kb % kVramBlockKb != 0) {
        return err.Fail("PCXKIT_VRAM_KB", "a size in KB that is a multiple of 64 from 64 to 16384",
                        text);
    }
    s.vramKb = static_cast<uint32_t>(kb);
    return true;
}

// Takes the list apart one item at a time from the front of `rest`, collecting into a local
// vector, so `s` changes only once the whole list has proved good. The order given is kept.
static bool ParseVesaModes(const char* text, Settings& s, SettingError& err) {
    static const std::string kAccepts =
        "comma-separated hexadecimal VBE mode numbers up to 7FFF, each listed once, such as "
        "100,101,103";
    std::string_view rest(text);
    std::vector<uint16_t> modes;
    // An empty value is an adapter whose BIOS lists no modes at all.
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        // Without a comma, find returns npos and the item is all that remains. Two commas in a
        // row, or one at the start, give an empty item, which ParseHexMode refuses.
        std::string_view item = rest.substr(0, comma);
        uint16_t mode = 0;
        if (!ParseHexMode(item, mode)) {
            return err.Fail("PCXKIT_VESA_MODES", kAccepts, text);
        }
        // Duplicates are found by value, not by spelling: "100,0100" is refused.
        for (uint16_t seen : modes) {
            if (seen == mode) {
                return err.Fail("PCXKIT_VESA_MODES", kAccepts, text);
            }
        }
        modes.push_back(mode);
        if (modes.size() > kVesaModeListMax) {
            return err.Fail("PCXKIT_VESA_MODES", "at most 64 VBE mode numbers", text);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
        // A trailing comma leaves an empty last item, which is a mistake.
        if (rest.empty()) {
            return err.Fail("PCXKIT_VESA_MODES", kAccepts, text);
        }
    }
    s.vesaModes = std::move(modes);
    return true;
}

static bool ParseHeap(const char* text, Settings& s, SettingError& err) {
    int64_t bytes = 0;
    if (!ParseDecimal(text, bytes) || bytes > kHeapMax) {
        return err.Fail("PCXKIT_HEAP", "a size in bytes from 0 to 67108864", text);
    }
    // The bound of 67108864 checked above fits in 32 bits, so the cast loses nothing.
    s.heap = static_cast<int32_t>(bytes);
    return true;
}

static bool ParseDiskFree(const char* text, Settings& s, SettingError& err) {
    int64_t bytes = 0;
    if (!ParseDecimal(text, bytes) || bytes > kDiskFreeMax) {
        return err.Fail("PCXKIT_DISK_FREE", "a size in bytes from 0 to 2147483647", text);
    }
    s.diskFree = bytes;
    return true;
}

static bool ParseSpeed(const char* text, Settings& s, SettingError& err) {
    std::string_view v(text);
    if (v == "real") {
        s.speed = Speed::Real;
    } else if (v == "fast") {
        s.speed = Speed::Fast;
    } else {
        return err.Fail("PCXKIT_SPEED", "real or fast", v);
    }
    return true;
}

static bool ParseKeys(const char* text, Settings& s, SettingError& err) {
    std::string why;
    // The script is only checked here; what is stored is its text, not a parsed form. The parser's
    // own reason goes into the message, which is why this bypasses Fail.
    if (!ParseKeyScript(text, &why)) {
        if (err.out) {
            *err.out = "PCXKIT_KEYS: " + why;
        }
        return false;
    }
    s.keys = std::string(text);
    return true;
}

static bool ParseShots(const char* text, Settings& s, SettingError& err) {
    std::string_view v(text);
    if (v.empty()) {
        return err.Fail("PCXKIT_SHOTS", "a directory name", v);
    }
    // The directory is made at the first screenshot; something else by that name can never
    // hold screenshots, so it is refused before the program starts.
    struct stat st {};
    // A stat that fails lets the name through, which covers a directory not made yet. stat follows
    // symbolic links, so a link to a directory is accepted.
    if (::stat(text, &st) == 0 && !S_ISDIR(st.st_mode)) {
        return err.Fail("PCXKIT_SHOTS", "a directory name, not an existing file", v);
    }
    s.shotsDir = std::string(v);
    return true;
}

static bool ParseScreen(const char* text, Settings& s, SettingError& err) {
    static const std::string kAccepts = "WIDTHxHEIGHT from 320x200 to 4096x4096, such as 1024x768";
    std::string_view v(text);
    size_t x = v.find_first_of("xX");
    int64_t w = 0, h = 0;
    // The npos test must stay first: npos + 1 wraps to 0, and the height would then be read from
    // the start of the text. Only the first x splits, so in "640x480x2" the height part is "480x2"
    // and ParseDecimal refuses it.
    if (x == std::string_view::npos || !ParseDecimal(v.substr(0, x), w) ||
        !ParseDecimal(v.substr(x + 1), h) || w < kScreenMinWidth || h < kScreenMinHeight ||
        w > kScreenMax || h > kScreenMax) {
        return err.Fail("PCXKIT_SCREEN", kAccepts, v);
    }
    s.screenWidth = static_cast<int>(w);
    s.screenHeight = static_cast<int>(h);
    return true;
}

static bool ParseAspect(const char* text, Settings& s, SettingError& err) {
    std::string_view v(text);
    if (v == "4:3") {
        s.aspect = Aspect::Monitor;
    } else if (v == "square") {
        s.aspect = Aspect::Square;
    } else {
        return err.Fail("PCXKIT_ASPECT", "4:3 or square", v);
    }
    return true;
}

static bool ParseScale(const char* text, Settings& s, SettingError& err) {
    std::string_view v(text);
    if (v == "sharp") {
        s.scale = Scale::Sharp;
    } else if (v == "integer") {
        s.scale = Scale::Integer;
    } else {
        return err.Fail("PCXKIT_SCALE", "sharp or integer", v);
    }
    return true;
}

// Takes the variable's name because several settings share it and the message must say which one
// was wrong.
static bool ParseSwitch(const char* name, const char* text, bool& on, SettingError& err) {
    std::string_view v(text);
    if (v == "1") {
        on = true;
    } else if (v == "0") {
        on = false;
    } else {
        return err.Fail(name, "0 or 1", v);
    }
    return true;
}

static bool ParseFullscreen(const char* text, Settings& s, SettingError& err) {
    return ParseSwitch("PCXKIT_FULLSCREEN", text, s.fullscreen, err);
}

static bool ParseStay(const char* text, Settings& s, SettingError& err) {
    return ParseSwitch("PCXKIT_STAY", text, s.stay, err);
}

// Ties a variable to its parser. A parser returns false after filling in the error, and true after
// storing its value in `s`.
struct Variable {
    const char* name;
    bool (*parse)(const char* text, Settings& s, SettingError& err);
};

// A new variable needs a parser and a row here. The rows are tried in this order, so with several
// bad values the message is about the earliest one in the table.
constexpr Variable kVariables[] = {
    {"PCXKIT_DISPLAY", ParseDisplay},
    {"PCXKIT_ADAPTER", ParseAdapter},
    {"PCXKIT_VRAM_KB", ParseVram},
    {"PCXKIT_VESA_MODES", ParseVesaModes},
    {"PCXKIT_HEAP", ParseHeap},
    {"PCXKIT_DISK_FREE", ParseDiskFree},
    {"PCXKIT_SPEED", ParseSpeed},
    {"PCXKIT_KEYS", ParseKeys},
    {"PCXKIT_SHOTS", ParseShots},
    {"PCXKIT_SCREEN", ParseScreen},
    {"PCXKIT_ASPECT", ParseAspect},
    {"PCXKIT_SCALE", ParseScale},
    {"PCXKIT_FULLSCREEN", ParseFullscreen},
    {"PCXKIT_STAY", ParseStay},
};

struct ProcessSettings {
    bool ready = false;
    Settings value;
};

// A static inside a function is built on first use, so the settings can be asked for even while
// other globals are still being initialised.
static ProcessSettings& Process() {
    static ProcessSettings process;
    return process;
}

}  // namespace

// Starts from the defaults and changes only what `lookup` finds. The first bad value ends the work
// with nullopt, so no half-read settings come out; `error` is written only then.
std::optional<Settings> ParseSettings(const std::function<const char*(const char*)>& lookup,
                                      std::string* error) {
    Settings settings;
    SettingError err{error};
    for (const Variable& var : kVariables) {
        const char* text = lookup(var.name);
        // Only a null pointer means unset. A variable set to nothing still goes to its parser,
        // which accepts it for the VESA mode list and refuses it for a number.
        if (text == nullptr) {
            continue;
        }
        if (!var.parse(text, settings, err)) {
            return std::nullopt;
        }
    }
    return settings;
}

// Reads the environment at the first call and keeps the result, so later changes to the variables
// have no effect. A bad value ends the process with status 2 instead of returning.
const Settings& GetSettings() {
    ProcessSettings& process = Process();
    if (!process.ready) {
        std::string error;
        std::optional<Settings> parsed =
            ParseSettings([](const char* name) { return std::getenv(name); }, &error);
        if (!parsed) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::fflush(stderr);
            std::exit(2);
        }
        process.value = std::move(*parsed);
        process.ready = true;
    }
    return process.value;
}

// Marks the settings as ready, so a later GetSettings does not read the environment at all. The
// values are taken without the parsers' range checks. References already handed out by GetSettings
// see the new values, as the same object is assigned to.
void OverrideSettings(const Settings& settings) {
    ProcessSettings& process = Process();
    process.value = settings;
    process.ready = true;
}

}  // namespace host
