// The library's state, shared by its units and private to them. It is constant-initialised, so
// a setup unit may register its font from a static initialiser before anything else has run.
#pragma once

#include <array>
#include <cstdint>

#include "platform/graph/driver_image.h"
#include "platform/graph/font_image.h"
#include "platform/graph/graph.h"
#include "platform/pc/vga_ports.h"

namespace graph::detail {

constexpr int kFontSlots = 5;  // font numbers 0 (built in) to 4
// InitGraph takes this much of the program's heap for the drawing work area, as the library
// always has; a program without that much free heap cannot enter graphics.
constexpr uint32_t kWorkBufferSize = 4096;

enum class AdapterClass { None, Ega, Vga };

struct UserDriver {
    std::array<char, image::kNameSize + 1> name{};
    DetectRoutine detect = nullptr;
    bool bound = false;  // an image of this name is registered
    image::DriverInfo info;
};

// How the mode in force is reached in video memory.
struct Screen {
    image::DriverKind kind = image::DriverKind::Packed256;
    int width = 0;
    int height = 0;
    uint32_t pitch = 0;                            // bytes from one row to the next
    bool banked = false;                           // VBE: through a window positioned with 4F05h
    uint8_t writeWindow = 0;                       // 0 = A, 1 = B
    uint16_t segment = pc::vga::kGraphicsSegment;  // of the write window
    uint32_t granularity = 0;                      // bytes per bank step
    uint32_t windowSize = 0;                       // bytes visible through the window
};

struct TextSettings {
    int16_t font = DefaultFont;
    int16_t direction = HorizDir;
    uint16_t size = 1;
    int16_t horiz = LeftText;
    int16_t vert = TopText;
};

struct State {
    int16_t result = grOk;

    std::array<UserDriver, MaxUserDrivers> users{};
    int userCount = 0;
    bool egaVgaBound = false;
    image::DriverInfo egaVga;
    std::array<bool, kFontSlots> fontBound{};
    std::array<image::FontInfo, kFontSlots> fonts{};

    // Graphics in force.
    bool active = false;
    int16_t driver = 0;
    const image::DriverInfo* info = nullptr;
    AdapterClass adapter = AdapterClass::None;
    std::array<bool, image::kMaxModes> available{};
    int16_t mode = 0;
    uint8_t savedMode = 0x03;
    void* workBuffer = nullptr;
    Screen screen;

    // Drawing settings.
    uint16_t color = 0;
    uint16_t fillPattern = SolidFill;
    uint16_t fillColor = 0;
    TextSettings text;
};

State& S();

// Records a result for GraphResult.
inline void SetResult(int16_t code) { S().result = code; }

// The colour as the screen keeps it: 16-colour modes use the low four bits.
uint8_t ScreenColor(uint16_t color);

// Font numbers of the stroked fonts by the names in their images ("LITT" is 2); -1 if unknown.
int16_t FontNumberOf(std::string_view name);

}  // namespace graph::detail
