// Machine time: real microseconds, or a virtual clock that only the machine's own waits move
// (retrace polls, Delay), so a headless run takes no time and gives the same result each time.
// The time of day is the host's local time unless a test fixed it; a fixed time runs on with
// machine time.
#include <ctime>

#include "platform/host/presenter.h"
#include "platform/pc/machine_impl.h"

namespace pc::detail {

constexpr uint64_t kMicrosPerHundredth = 10000;
constexpr uint64_t kHundredthsPerDay = 24ULL * 60 * 60 * 100;

Timer::Timer(bool fast) : fast_(fast), realStart_(host::MonotonicMicros()) {}

uint64_t Timer::Micros() const {
    return fast_ ? virtualMicros_ : host::MonotonicMicros() - realStart_;
}

void Timer::Advance(uint64_t micros) {
    if (fast_) {
        virtualMicros_ += micros;
    }
}

static uint64_t ToHundredths(const TimeOfDay& t) {
    return ((static_cast<uint64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

static TimeOfDay FromHundredths(uint64_t h) {
    h %= kHundredthsPerDay;
    TimeOfDay t;
    t.hundredths = static_cast<uint8_t>(h % 100);
    h /= 100;
    t.second = static_cast<uint8_t>(h % 60);
    h /= 60;
    t.minute = static_cast<uint8_t>(h % 60);
    t.hour = static_cast<uint8_t>(h / 60);
    return t;
}

static TimeOfDay LocalTimeNow() {
    const std::timespec now = [] {
        std::timespec ts{};
        std::timespec_get(&ts, TIME_UTC);
        return ts;
    }();
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    TimeOfDay t;
    t.hour = static_cast<uint8_t>(local.tm_hour);
    t.minute = static_cast<uint8_t>(local.tm_min);
    t.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
    return t;
}

TimeOfDay Timer::GetTime() const {
    if (!fixedTime_) {
        return LocalTimeNow();
    }
    const uint64_t elapsed = (Micros() - fixedAt_) / kMicrosPerHundredth;
    return FromHundredths(ToHundredths(*fixedTime_) + elapsed);
}

void Timer::SetTime(const TimeOfDay& time) {
    // Out-of-range fields are folded into a valid time of day rather than kept as given.
    fixedTime_ = FromHundredths(ToHundredths(time));
    fixedAt_ = Micros();
}

}  // namespace pc::detail
