// Time of day from the machine's clock, and the free space of the current drive.
#include <sys/statvfs.h>

#include <optional>

#include "platform/dos/dos.h"
#include "platform/host/settings.h"
#include "platform/pc/pc.h"

namespace dos {
namespace {

constexpr int64_t kMaxDiskFree = 2147483647;  // what a 32-bit DOS figure can report

// Empty means no test figure is in force; zero is a real figure and reads as a full disk.
std::optional<int64_t> gDiskFreeOverride;

// Clamps to 0..kMaxDiskFree: -5 gives 0, 3000000000 gives 2147483647.
int64_t Capped(int64_t bytes) {
    if (bytes < 0) {
        return 0;
    }
    return bytes > kMaxDiskFree ? kMaxDiskFree : bytes;
}

}  // namespace

Time GetTime() {
    const pc::TimeOfDay now = pc::TheMachine().GetTime();
    return Time{now.hour, now.minute, now.second, now.hundredths};
}

// Each field must fit in a byte: the casts keep the low 8 bits, so 256 would arrive as 0.
void SetTime(const Time& time) {
    pc::TheMachine().SetTime(
        pc::TimeOfDay{static_cast<uint8_t>(time.hour), static_cast<uint8_t>(time.minute),
                      static_cast<uint8_t>(time.second), static_cast<uint8_t>(time.hundredths)});
}

// The first source present wins, even at zero: the override, then the setting, then the host.
int64_t DiskFree() {
    if (gDiskFreeOverride) {
        return Capped(*gDiskFreeOverride);
    }
    if (const std::optional<int64_t>& configured = host::GetSettings().diskFree) {
        return Capped(*configured);
    }
    struct statvfs fs {};
    if (statvfs(".", &fs) != 0) {
        return 0;
    }
    // Both factors are widened first, so the product is not cut to 32 bits where the host's types
    // are narrower.
    const unsigned long long bytes =
        static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize);
    // Compared while still unsigned, since a huge product cast first could turn negative.
    return bytes > static_cast<unsigned long long>(kMaxDiskFree) ? kMaxDiskFree
                                                                 : static_cast<int64_t>(bytes);
}

void SetDiskFree(int64_t bytes) {
    if (bytes < 0) {
        gDiskFreeOverride.reset();
    } else {
        gDiskFreeOverride = bytes;
    }
}

}  // namespace dos
