// Which driver and mode InitGraph enters: the user drivers' detect routines first, in the order
// they were installed, then the library's own look at the adapter.
#include "platform/graph/detect.h"

#include "platform/graph/video_bios.h"

namespace graph::detail {

namespace {

constexpr uint8_t kSupportedByHardware = 0x01;

bool UsesEgaVga(int16_t driver) { return driver == EGA || driver == EGA64 || driver == VGA; }

bool IsUserDriver(int16_t driver) {
    return driver >= FirstUserDriver && driver < FirstUserDriver + S().userCount;
}

bool VbeModeUsable(uint16_t mode) {
    VbeModeInfo info;
    return VbeListsMode(mode) && GetVbeModeInfo(mode, info) &&
           (info.attributes & kSupportedByHardware) != 0;
}

}  // namespace

int16_t ChooseDriver(int16_t driver, int16_t mode, Choice& choice) {
    auto& s = S();
    if (driver != Detect) {
        choice = Choice{driver, mode, false};
        return grOk;
    }
    for (int i = 0; i < s.userCount; ++i) {
        if (s.users[i].detect == nullptr) {
            continue;
        }
        const int16_t proposed = s.users[i].detect();
        if (proposed >= 0) {
            choice = Choice{static_cast<int16_t>(FirstUserDriver + i), proposed, true};
            return grOk;
        }
    }
    switch (DetectAdapter()) {
        case AdapterClass::Vga:
            choice = Choice{VGA, VGAHi, false};
            return grOk;
        case AdapterClass::Ega:
            choice = Choice{EGA, EGAHi, false};
            return grOk;
        case AdapterClass::None:
            break;
    }
    return grNotDetected;
}

int16_t FindDriverImage(int16_t driver, const image::DriverInfo*& info) {
    auto& s = S();
    info = nullptr;
    if (UsesEgaVga(driver)) {
        if (!s.egaVgaBound) {
            return grFileNotFound;
        }
        info = &s.egaVga;
        return grOk;
    }
    if (IsUserDriver(driver)) {
        const auto& user = s.users[driver - FirstUserDriver];
        if (!user.bound) {
            return grFileNotFound;
        }
        info = &user.info;
        return grOk;
    }
    // The other drivers of the library exist only as files, and nothing is read from disk.
    if (driver > Detect && driver < FirstUserDriver) {
        return grFileNotFound;
    }
    return grInvalidDriver;
}

std::array<bool, image::kMaxModes> AvailableModes(const image::DriverInfo& info, int16_t driver,
                                                  AdapterClass adapter) {
    std::array<bool, image::kMaxModes> available{};
    // The EGA driver numbers stop at the EGA's own modes even on a VGA.
    const bool egaOnly = driver == EGA || driver == EGA64;
    for (size_t i = 0; i < info.modeCount; ++i) {
        const auto& mode = info.modes[i];
        switch (mode.needs) {
            case image::ModeNeeds::Ega:
                available[i] = adapter != AdapterClass::None;
                break;
            case image::ModeNeeds::Vga:
                available[i] = adapter == AdapterClass::Vga && !egaOnly;
                break;
            case image::ModeNeeds::Vbe:
                available[i] = adapter == AdapterClass::Vga && VbeModeUsable(mode.number);
                break;
        }
    }
    return available;
}

}  // namespace graph::detail
