// The user-driver table and the registration of driver and font images.
#include <cctype>

#include "platform/graph/graph_state.h"

namespace graph {

namespace {

constexpr std::string_view kEgaVgaName = "EGAVGA";
// The stroked fonts by number; only those whose image is registered can be drawn.
constexpr std::array<std::string_view, detail::kFontSlots> kFontNames = {"", "TRIP", "LITT", "SANS",
                                                                         "GOTH"};

// Names compare as DOS compares them, without regard to case.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // toupper is undefined for negative values other than EOF, which a signed char above 7Fh
        // would be; hence the casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Accepts what an image header can hold, up to eight letters or digits, and also lower case, which
// InstallUserDriver stores as upper case.
bool ValidDriverName(std::string_view name) {
    if (name.empty() || name.size() > image::kNameSize) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Returns a table index, not a driver number; callers add FirstUserDriver.
int FindUserDriver(std::string_view name) {
    auto& s = detail::S();
    for (int i = 0; i < s.userCount; ++i) {
        if (SameName(s.users[i].name.data(), name)) {
            return i;
        }
    }
    return -1;
}

}  // namespace

int16_t detail::FontNumberOf(std::string_view name) {
    // Starts at 1 because slot 0 is the built-in font, which has no image name.
    for (size_t i = 1; i < kFontNames.size(); ++i) {
        if (SameName(kFontNames[i], name)) {
            return static_cast<int16_t>(i);
        }
    }
    return -1;
}

int16_t InstallUserDriver(std::string_view name, DetectRoutine detect) {
    auto& s = detail::S();
    if (!ValidDriverName(name)) {
        detail::SetResult(grError);
        return grError;
    }
    const int existing = FindUserDriver(name);
    if (existing >= 0) {
        // Installing a name again replaces only its detect routine; the driver number and an image
        // already registered for it stay.
        s.users[existing].detect = detect;
        detail::SetResult(grOk);
        return static_cast<int16_t>(FirstUserDriver + existing);
    }
    if (s.userCount >= MaxUserDrivers) {
        detail::SetResult(grError);
        return grError;
    }
    auto& entry = s.users[s.userCount];
    entry = detail::UserDriver{};
    for (size_t i = 0; i < name.size(); ++i) {
        entry.name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    entry.detect = detect;
    detail::SetResult(grOk);
    // The count is raised after its old value is used: the first driver gets 11 and index 0, the
    // second 12 and index 1.
    return static_cast<int16_t>(FirstUserDriver + s.userCount++);
}

// The image is parsed into a local description, and the tables change only after the last check,
// so a refused image leaves an earlier registration as it was.
int16_t RegisterBGIdriver(std::span<const uint8_t> image) {
    auto& s = detail::S();
    image::DriverInfo info;
    switch (image::ParseDriverImage(image, info)) {
        case image::ImageCheck::Ok:
            break;
        case image::ImageCheck::BadVersion:
            detail::SetResult(grInvalidVersion);
            return grInvalidVersion;
        case image::ImageCheck::Malformed:
            detail::SetResult(grInvalidDriver);
            return grInvalidDriver;
    }
    image::DriverInfo* target = nullptr;
    int16_t number = 0;
    // The name alone is not enough: an EGAVGA image that is not planar is looked up among the user
    // drivers instead.
    if (SameName(info.Name(), kEgaVgaName) && info.kind == image::DriverKind::Planar16) {
        target = &s.egaVga;
        number = VGA;
    } else if (const int user = FindUserDriver(info.Name()); user >= 0) {
        target = &s.users[user].info;
        number = static_cast<int16_t>(FirstUserDriver + user);
    } else {
        // A user driver must be installed before its image is registered, otherwise the name is
        // not found and the image is refused.
        detail::SetResult(grInvalidDriver);
        return grInvalidDriver;
    }
    // Replacing the driver in force by a different one would change the modes under a
    // running screen; the same image again is harmless.
    if (s.active && target == s.info && !(*target == info)) {
        detail::SetResult(grError);
        return grError;
    }
    *target = info;
    // VGA is 9 and user numbers start at 11, so the number alone tells the two kinds apart; 12
    // marks table index 1 as bound.
    if (number == VGA) {
        s.egaVgaBound = true;
    } else {
        s.users[number - FirstUserDriver].bound = true;
    }
    detail::SetResult(grOk);
    return number;
}

int16_t RegisterBGIfont(std::span<const uint8_t> image) {
    auto& s = detail::S();
    image::FontInfo info;
    switch (image::ParseFontImage(image, info)) {
        case image::FontCheck::Ok:
            break;
        case image::FontCheck::BadVersion:
            detail::SetResult(grInvalidVersion);
            return grInvalidVersion;
        case image::FontCheck::Malformed:
            detail::SetResult(grInvalidFont);
            return grInvalidFont;
    }
    const int16_t number = detail::FontNumberOf(info.Name());
    // The image itself is well formed here, but its name is not in the font table, so there is no
    // slot for it.
    if (number < 0) {
        detail::SetResult(grInvalidFont);
        return grInvalidFont;
    }
    // A later image of the same name takes over the slot, and the font number stays the same.
    s.fonts[number] = info;
    s.fontBound[number] = true;
    detail::SetResult(grOk);
    return number;
}

}  // namespace graph
