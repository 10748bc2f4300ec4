// Entering, switching and leaving graphics modes.
#include <algorithm>

#include "platform/dos/dos.h"
#include "platform/graph/detect.h"
#include "platform/graph/graph_state.h"
#include "platform/graph/surface.h"
#include "platform/graph/video_bios.h"
#include "platform/pc/vga_ports.h"

namespace graph {

namespace {

using detail::S;

constexpr uint32_t kMaxWindow = 64 * 1024;
constexpr uint8_t kWindowUsable = 0x05;  // exists and writeable
constexpr uint8_t kPackedPixel = 4;

// The drawing colour a mode starts with: white in both drivers' standard palettes. The highest
// colour would be white in the 16 colours but black in the standard 256-colour palette, and a
// program's first text (a "not found" message, say) must be visible.
constexpr uint16_t kDefaultColor = 15;

// Reads the highest colour from s.info, so a driver must be in force before the call. Whatever
// colours, fill and text style the program had chosen are replaced.
void SetDefaults() {
    auto& s = S();
    s.color = kDefaultColor;
    s.fillPattern = SolidFill;
    s.fillColor = s.info->maxColor;
    s.text = detail::TextSettings{};
}

// A size of 0 or above 64 KB becomes 64 KB, the reach of one real-mode segment: 4 gives 4096,
// while 0 and 128 both give 65536. The result is therefore never zero.
uint32_t WindowBytes(uint16_t kb) {
    const uint32_t bytes = static_cast<uint32_t>(kb) * 1024;
    return bytes == 0 || bytes > kMaxWindow ? kMaxWindow : bytes;
}

// The mode is set before its description is fetched, so a false result can leave the adapter
// already switched. InitGraph and SetGraphMode both set a mode again after such a failure.
bool EnterVbeMode(const image::ModeEntry& entry, detail::Screen& screen) {
    detail::VbeModeInfo info;
    if (!detail::SetVbeMode(entry.number) || !detail::GetVbeModeInfo(entry.number, info) ||
        (info.memoryModel != 0 && info.memoryModel != kPackedPixel)) {
        return false;
    }
    screen.banked = true;
    // A resolution reported as zero falls back to the driver's mode table.
    screen.width = info.xResolution != 0 ? info.xResolution : entry.width;
    screen.height = info.yResolution != 0 ? info.yResolution : entry.height;
    // One pixel takes one byte, so a reported scan line shorter than the width, or zero, would
    // make rows overlap; the width is the lower limit.
    screen.pitch = std::max<uint32_t>(info.bytesPerScanLine, static_cast<uint32_t>(screen.width));
    // Both bits must be set: attributes 07h pass, but 03h lacks the writeable bit and fails.
    // Window A is preferred, then B; with neither usable, A at the standard graphics segment is
    // assumed.
    if ((info.winAAttributes & kWindowUsable) == kWindowUsable) {
        screen.writeWindow = 0;
        screen.segment = info.winASegment;
    } else if ((info.winBAttributes & kWindowUsable) == kWindowUsable) {
        screen.writeWindow = 1;
        screen.segment = info.winBSegment;
    } else {
        screen.writeWindow = 0;
        screen.segment = pc::vga::kGraphicsSegment;
    }
    if (screen.segment == 0) {
        screen.segment = pc::vga::kGraphicsSegment;
    }
    screen.windowSize = WindowBytes(info.winSizeKb);
    // A bank step larger than the window would leave bytes that no bank position shows. With a 4
    // KB window and a granularity reported as 0, the 64 KB substitute is cut to 4 KB.
    screen.granularity = std::min(WindowBytes(info.granularityKb), screen.windowSize);
    return true;
}

bool EnterBiosMode(const image::ModeEntry& entry, image::DriverKind kind, detail::Screen& screen) {
    if (!detail::SetBiosMode(static_cast<uint8_t>(entry.number))) {
        return false;
    }
    screen.banked = false;
    screen.width = entry.width;
    screen.height = entry.height;
    // In the planar modes one byte holds eight neighbouring pixels of a plane, so 640 pixels take
    // 80 bytes; the packed 320-pixel mode takes 320.
    screen.pitch =
        kind == image::DriverKind::Planar16 ? static_cast<uint32_t>(entry.width) / 8 : entry.width;
    screen.segment = pc::vga::kGraphicsSegment;
    return true;
}

// Sets the mode, describes the screen and clears it.
bool EnterMode(const image::DriverInfo& info, int16_t mode) {
    // The index is not checked here; InitGraph and SetGraphMode compare it with the mode count and
    // the available modes first.
    const auto& entry = info.modes[static_cast<size_t>(mode)];
    // Built in a local variable, so a refused mode leaves the description of the current screen
    // untouched.
    detail::Screen screen;
    screen.kind = info.kind;
    const bool entered = entry.needs == image::ModeNeeds::Vbe
                             ? EnterVbeMode(entry, screen)
                             : EnterBiosMode(entry, info.kind, screen);
    if (!entered) {
        return false;
    }
    // FillSpan is passed no screen, so the new description must be in the shared state before
    // clearing starts.
    S().screen = screen;
    detail::BeginDrawing();
    for (int y = 0; y < screen.height; ++y) {
        detail::FillSpan(0, screen.width - 1, y, 0, 0, 0xFF);
    }
    detail::EndDrawing();
    return true;
}

// Clearing the pointer makes a repeated call do nothing instead of freeing the block twice.
void ReleaseWorkBuffer() {
    auto& s = S();
    if (s.workBuffer != nullptr) {
        dos::FreeMem(s.workBuffer, detail::kWorkBufferSize);
        s.workBuffer = nullptr;
    }
}

// Ends the session in the library's state only; the adapter stays in its mode until the caller
// sets another. savedMode is kept because callers still need it afterwards.
void Leave() {
    auto& s = S();
    ReleaseWorkBuffer();
    s.active = false;
    s.info = nullptr;
}

int16_t Fail(int16_t& driver, int16_t code) {
    driver = code;
    detail::SetResult(code);
    return code;
}

bool RequireActive() {
    if (!S().active) {
        detail::SetResult(grNoInitGraph);
        return false;
    }
    return true;
}

}  // namespace

// Driver, image and mode are checked before Leave is called, so a failed check does not end a
// session already running. From Leave onwards a failure ends with graphics inactive and the saved
// mode restored if the adapter may have been switched.
void InitGraph(int16_t& driver, int16_t& mode, std::string_view /*path*/) {
    auto& s = S();
    detail::Choice choice;
    if (const int16_t r = detail::ChooseDriver(driver, mode, choice); r != grOk) {
        Fail(driver, r);
        return;
    }
    const image::DriverInfo* info = nullptr;
    if (const int16_t r = detail::FindDriverImage(choice.driver, info); r != grOk) {
        Fail(driver, r);
        return;
    }
    const auto adapter = detail::DetectAdapter();
    const auto available = detail::AvailableModes(*info, choice.driver, adapter);
    const auto count = static_cast<int16_t>(info->modeCount);
    const bool have =
        choice.mode >= 0 && choice.mode < count && available[static_cast<size_t>(choice.mode)];
    // A detect routine may propose a mode the driver does not have: it then starts in mode 0.
    if (choice.proposed && !have) {
        choice.mode = 0;
    }
    // No usable mode at all counts as a missing adapter; a driver with some usable modes but not
    // the requested one gives grInvalidMode below.
    if (!std::any_of(available.begin(), available.begin() + count, [](bool a) { return a; })) {
        Fail(driver, grNotDetected);
        return;
    }
    // Tested afresh because the mode may just have been replaced by 0, which can itself be
    // unavailable.
    if (choice.mode < 0 || choice.mode >= count || !available[static_cast<size_t>(choice.mode)]) {
        Fail(driver, grInvalidMode);
        return;
    }
    // A second InitGraph keeps the mode that was in force before the first one.
    const bool wasActive = s.active;
    // Leaving first returns the old work buffer, so entering again does not need room for two
    // buffers at once.
    if (wasActive) {
        Leave();
    } else {
        s.savedMode = detail::CurrentBiosMode();
    }
    s.workBuffer = dos::GetMem(detail::kWorkBufferSize);
    if (s.workBuffer == nullptr) {
        // The old session is already over but its picture mode is still set. On a first entry the
        // adapter has not been switched yet, so there is nothing to restore.
        if (wasActive) {
            detail::SetBiosMode(s.savedMode);
        }
        Fail(driver, grNoLoadMem);
        return;
    }
    s.info = info;
    if (!EnterMode(*info, choice.mode)) {
        Leave();
        detail::SetBiosMode(s.savedMode);
        Fail(driver, grNotDetected);
        return;
    }
    // Set only once the mode has been entered, so drawing calls are refused until the screen
    // description is valid.
    s.active = true;
    s.driver = choice.driver;
    s.adapter = adapter;
    s.available = available;
    s.mode = choice.mode;
    SetDefaults();
    driver = choice.driver;
    mode = choice.mode;
    detail::SetResult(grOk);
}

// Success stores no result, so an earlier unread error is still there for GraphResult.
void CloseGraph() {
    auto& s = S();
    if (!s.active) {
        detail::SetResult(grNoInitGraph);
        return;
    }
    Leave();
    detail::SetBiosMode(s.savedMode);
}

void SetGraphMode(int16_t mode) {
    auto& s = S();
    if (!RequireActive()) {
        return;
    }
    if (mode < 0 || mode >= static_cast<int16_t>(s.info->modeCount) ||
        !s.available[static_cast<size_t>(mode)]) {
        detail::SetResult(grInvalidMode);
        return;
    }
    if (!EnterMode(*s.info, mode)) {
        // The adapter refused a mode it said it had; the old one is put back.
        EnterMode(*s.info, s.mode);
        // s.mode and the drawing settings still belong to the old mode, but entering it again has
        // cleared the picture.
        detail::SetResult(grInvalidMode);
        return;
    }
    s.mode = mode;
    SetDefaults();
}

// Mode 0 is a real mode, so inactive graphics is reported as a negative number here, not as the 0
// the neighbouring queries return.
int16_t GetGraphMode() {
    if (!RequireActive()) {
        return grNoInitGraph;
    }
    return S().mode;
}

// Gaps do not stop the search: with modes 0, 1 and 3 available the result is 3, although
// SetGraphMode still refuses 2.
int16_t GetMaxMode() {
    auto& s = S();
    if (!RequireActive()) {
        return 0;
    }
    int16_t highest = 0;
    for (size_t i = 0; i < s.info->modeCount; ++i) {
        if (s.available[i]) {
            highest = static_cast<int16_t>(i);
        }
    }
    return highest;
}

int16_t GetMaxX() {
    if (!RequireActive()) {
        return 0;
    }
    return static_cast<int16_t>(S().screen.width - 1);
}

int16_t GetMaxY() {
    if (!RequireActive()) {
        return 0;
    }
    return static_cast<int16_t>(S().screen.height - 1);
}

uint16_t GetMaxColor() {
    if (!RequireActive()) {
        return 0;
    }
    return S().info->maxColor;
}

// Clears to colour 0 whatever the fill style is, and unlike SetGraphMode keeps the drawing
// settings.
void ClearDevice() {
    auto& s = S();
    if (!RequireActive()) {
        return;
    }
    detail::BeginDrawing();
    for (int y = 0; y < s.screen.height; ++y) {
        detail::FillSpan(0, s.screen.width - 1, y, 0, 0, 0xFF);
    }
    detail::EndDrawing();
}

}  // namespace graph
