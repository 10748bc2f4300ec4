// The emulated machine's settings, read once from the PCXKIT_* environment variables.
//
// Every layer takes its configuration from here, so a program is set up the same way whether it
// is a DOS program or the viewer. A bad value stops the program before it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class Display { Window, Headless };
enum class Adapter { Vesa, Vga, Ega, None };
enum class Speed { Real, Fast };
// Monitor: a picture keeps the shape its monitor gave it (the 200-, 350- and 400-line modes
// filled a 4:3 tube); Square: one screen pixel is a square in the window.
enum class Aspect { Monitor, Square };
// Sharp: the picture fills the window with its shape kept, pixels repeated to the largest whole
// multiple and blended only where a pixel's edge falls between window pixels; Integer: only
// whole multiples, the rest of the window black.
enum class Scale { Sharp, Integer };

struct Settings {
    // Empty when PCXKIT_DISPLAY is unset: the presenter then tries a window and falls back to
    // headless (see ResolvedDisplay).
    std::optional<Display> display;
    Adapter adapter = Adapter::Vesa;
    uint32_t vramKb = 1024;
    std::vector<uint16_t> vesaModes = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107};
    int32_t heap = 409600;
    // Empty: the host file system's free space, capped at 2^31 - 1.
    std::optional<int64_t> diskFree;
    // Empty when PCXKIT_SPEED is unset: real in a window, fast headless.
    std::optional<Speed> speed;
    // The raw key script; empty when PCXKIT_KEYS is unset (every wait is answered at once).
    std::optional<std::string> keys;
    std::string shotsDir;  // empty: no screenshots
    int screenWidth = 1024;
    int screenHeight = 768;
    Aspect aspect = Aspect::Monitor;
    Scale scale = Scale::Sharp;
    // A window starts full screen (PCXKIT_FULLSCREEN=1).
    bool fullscreen = false;
    // A DOS program that ends in a window leaves its last screen up until a key or the close
    // button (PCXKIT_STAY=0: the window closes at once).
    bool stay = true;
};

// Parses the settings from an environment lookup (nullptr for an unset variable). On a bad
// value returns nothing and stores one line in *error, naming the variable and what it accepts.
std::optional<Settings> ParseSettings(const std::function<const char*(const char*)>& lookup,
                                      std::string* error);

// The process's settings, parsed from the real environment on first use. A bad value prints
// the one-line message to standard error and exits with status 2.
const Settings& GetSettings();

// Tests replace the process's settings (and must do so before a machine is built from them).
void OverrideSettings(const Settings& settings);

}  // namespace host
