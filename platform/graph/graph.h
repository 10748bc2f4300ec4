// The graphics library the DOS programs draw with: a table of user drivers, registration of
// driver and font images held in memory, autodetection, graphics modes, bars, rectangles and
// text in the 8 x 8 default font or the stroked small font, all drawn into the emulated adapter
// through pc::TheMachine() as any program of the time would draw.
//
// Two drivers exist: "EGAVGA" (16 colours in four bit planes; the library's own driver, found by
// built-in detection) and "BGI256" (256 colours: mode 0 is 320 x 200, modes 1 to 5 banked VBE
// modes; a user driver). Neither is usable until its image has been registered: nothing is ever
// read from disk.
//
// Units: graph_state, graph_result, registry (user drivers, registration), detect, modes,
// video_bios, surface (surface_packed, surface_planar), primitives, text; the image formats
// image_format, driver_image, font_image; the images themselves image_drivers, image_litt.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace graph {

// --- Results, as GraphResult reports them.
constexpr int16_t grOk = 0;
constexpr int16_t grNoInitGraph = -1;
constexpr int16_t grNotDetected = -2;
constexpr int16_t grFileNotFound = -3;
constexpr int16_t grInvalidDriver = -4;
constexpr int16_t grNoLoadMem = -5;
constexpr int16_t grNoScanMem = -6;
constexpr int16_t grNoFloodMem = -7;
constexpr int16_t grFontNotFound = -8;
constexpr int16_t grNoFontMem = -9;
constexpr int16_t grInvalidMode = -10;
constexpr int16_t grError = -11;
constexpr int16_t grIOerror = -12;
constexpr int16_t grInvalidFont = -13;
constexpr int16_t grInvalidFontNum = -14;
constexpr int16_t grInvalidVersion = -18;

// --- Driver numbers. User drivers are numbered from FirstUserDriver in order of installation.
constexpr int16_t Detect = 0;
constexpr int16_t CGA = 1;
constexpr int16_t MCGA = 2;
constexpr int16_t EGA = 3;
constexpr int16_t EGA64 = 4;
constexpr int16_t EGAMono = 5;
constexpr int16_t IBM8514 = 6;
constexpr int16_t HercMono = 7;
constexpr int16_t ATT400 = 8;
constexpr int16_t VGA = 9;
constexpr int16_t PC3270 = 10;
constexpr int16_t FirstUserDriver = 11;
constexpr int MaxUserDrivers = 10;

// --- Modes of the EGAVGA driver.
constexpr int16_t EGALo = 0;   // 640 x 200, BIOS 0Eh
constexpr int16_t EGAHi = 1;   // 640 x 350, BIOS 10h
constexpr int16_t VGALo = 0;   // 640 x 200, BIOS 0Eh
constexpr int16_t VGAMed = 1;  // 640 x 350, BIOS 10h
constexpr int16_t VGAHi = 2;   // 640 x 480, BIOS 12h

// --- Fonts and text.
constexpr int16_t DefaultFont = 0;
constexpr int16_t TriplexFont = 1;
constexpr int16_t SmallFont = 2;
constexpr int16_t SansSerifFont = 3;
constexpr int16_t GothicFont = 4;
constexpr int16_t HorizDir = 0;
constexpr int16_t VertDir = 1;
constexpr int16_t LeftText = 0;
constexpr int16_t CenterText = 1;
constexpr int16_t RightText = 2;
constexpr int16_t BottomText = 0;
constexpr int16_t TopText = 2;

// --- Fill patterns for Bar.
constexpr int16_t EmptyFill = 0;
constexpr int16_t SolidFill = 1;
constexpr int16_t LineFill = 2;
constexpr int16_t LtSlashFill = 3;
constexpr int16_t SlashFill = 4;
constexpr int16_t BkSlashFill = 5;
constexpr int16_t LtBkSlashFill = 6;
constexpr int16_t HatchFill = 7;
constexpr int16_t XHatchFill = 8;
constexpr int16_t InterleaveFill = 9;
constexpr int16_t WideDotFill = 10;
constexpr int16_t CloseDotFill = 11;

// A user driver's detect routine: a mode number of 0 or more when the driver should be used
// with that mode, a negative number when not.
using DetectRoutine = int16_t (*)();

// The result of the last operation that reported one; reading it resets it to grOk. The
// operations that can fail (installation, registration, InitGraph) store grOk when they
// succeed, so an earlier error nobody read is not taken for theirs; drawing stores only errors.
int16_t GraphResult();
// A sentence describing a result code.
std::string_view GraphErrorMsg(int16_t code);

// Adds a user driver to the table (or finds the one of that name) and returns its number; on
// failure (table full, bad name) returns grError and GraphResult says so.
int16_t InstallUserDriver(std::string_view name, DetectRoutine detect);

// Registers a driver image by address; it is bound by the name in its header to a user driver
// of that name or to the library's own "EGAVGA". Returns the driver number, or a negative
// result when the image is refused. The image must outlive its use (it is constant data).
int16_t RegisterBGIdriver(std::span<const uint8_t> image);
// Registers a stroked font image by address; returns its font number (2 for "LITT") or a
// negative result when refused.
int16_t RegisterBGIfont(std::span<const uint8_t> image);

// Enters graphics. With driver == Detect, the user drivers' detect routines are asked first in
// installation order, then the built-in detection. On success driver and mode hold what was
// entered; on failure driver holds the (negative) result. The path is never read: only
// registered images are used.
void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
// Back to the mode in force before InitGraph; with graphics not active only sets grNoInitGraph.
void CloseGraph();
// Switches the active driver to another of its modes, clears the screen, resets the settings.
void SetGraphMode(int16_t mode);
int16_t GetGraphMode();
// The highest mode the active driver offers on this adapter.
int16_t GetMaxMode();
int16_t GetMaxX();
int16_t GetMaxY();
uint16_t GetMaxColor();
void ClearDevice();

// --- Drawing. Coordinates are screen pixels; everything is clipped to the screen.
void SetColor(uint16_t color);
uint16_t GetColor();
void SetFillStyle(uint16_t pattern, uint16_t color);
void PutPixel(int16_t x, int16_t y, uint16_t color);
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// --- Text.
void SetTextStyle(int16_t font, int16_t direction, uint16_t charSize);
void SetTextJustify(int16_t horiz, int16_t vert);
void OutTextXY(int16_t x, int16_t y, std::string_view text);
int16_t TextHeight(std::string_view text);
int16_t TextWidth(std::string_view text);

// The library as a program finds it at start: no user drivers, nothing registered, graphics
// not active, result grOk. Tests call it between cases; it does not touch the machine.
void ResetLibrary();

}  // namespace graph
