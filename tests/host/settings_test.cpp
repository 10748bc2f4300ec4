/*
 * Checks how host settings are made from PCXKIT_ variables: the defaults, accepted values,
 * refusals and their messages, and the settings of the process as a whole. The parsing tests go
 * through Parse, which gives host::ParseSettings a lookup over a map, so a test's variables are
 * the ones it lists and not those of the shell that runs it. Refused values sit in a table of
 * BadValue, and each row runs as a case of its own with one variable set. The last two tests use
 * host::GetSettings instead, one in a child process that has to exit, the other after
 * host::OverrideSettings.
 */
#include "platform/host/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using Env = std::map<std::string, std::string>;

// The lookup answers nullptr for a name missing from the map, which keeps an unset variable apart
// from one set to an empty text. The pointers it returns point into env, so the map has to outlive
// the call.
std::optional<host::Settings> Parse(const Env& env, std::string* error) {
    return host::ParseSettings(
        [&env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        error);
}

TEST(Settings, DefaultsWhenNothingIsSet) {
    std::string error;
    auto s = Parse({}, &error);
    ASSERT_TRUE(s) << error;
    // display, diskFree, speed and keys hold no value when unset, so a caller can tell "nothing
    // chosen" from any real choice; the remaining fields get a concrete default.
    EXPECT_FALSE(s->display);
    EXPECT_EQ(s->adapter, host::Adapter::Vesa);
    EXPECT_EQ(s->vramKb, 1024u);
    EXPECT_EQ(s->vesaModes,
              (std::vector<uint16_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}));
    EXPECT_EQ(s->heap, 409600);
    EXPECT_FALSE(s->diskFree);
    EXPECT_FALSE(s->speed);
    EXPECT_FALSE(s->keys);
    EXPECT_EQ(s->shotsDir, "");
    EXPECT_EQ(s->screenWidth, 1024);
    EXPECT_EQ(s->screenHeight, 768);
    EXPECT_EQ(s->aspect, host::Aspect::Monitor);
    EXPECT_EQ(s->scale, host::Scale::Sharp);
    EXPECT_FALSE(s->fullscreen);
    EXPECT_TRUE(s->stay);
}

TEST(Settings, GoodValuesAreTaken) {
    std::string error;
    auto s = Parse({{"PCXKIT_DISPLAY", "headless"},
                    {"PCXKIT_ADAPTER", "ega"},
                    {"PCXKIT_VRAM_KB", "256"},
                    {"PCXKIT_VESA_MODES", "101,7fff,10A"},
                    {"PCXKIT_HEAP", "0"},
                    {"PCXKIT_DISK_FREE", "2147483647"},
                    {"PCXKIT_SPEED", "real"},
                    {"PCXKIT_KEYS", "alt+f \"a b\" enter"},
                    {"PCXKIT_SHOTS", "shots/run1"},
                    {"PCXKIT_SCREEN", "640x480"},
                    {"PCXKIT_ASPECT", "square"},
                    {"PCXKIT_SCALE", "integer"},
                    {"PCXKIT_FULLSCREEN", "1"},
                    {"PCXKIT_STAY", "0"}},
                   &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->display, host::Display::Headless);
    EXPECT_EQ(s->adapter, host::Adapter::Ega);
    EXPECT_EQ(s->vramKb, 256u);
    // Modes are hexadecimal without a prefix, in either case, and keep the order given: 10A
    // becomes 0x10a and stays last. 7fff is taken, while the table below has 8000 refused.
    EXPECT_EQ(s->vesaModes, (std::vector<uint16_t>{0x101, 0x7fff, 0x10a}));
    EXPECT_EQ(s->heap, 0);
    // The largest value taken, 2^31 - 1; one more is in the table of refused values.
    EXPECT_EQ(s->diskFree, 2147483647);
    EXPECT_EQ(s->speed, host::Speed::Real);
    EXPECT_EQ(s->keys, "alt+f \"a b\" enter");
    EXPECT_EQ(s->shotsDir, "shots/run1");
    EXPECT_EQ(s->screenWidth, 640);
    EXPECT_EQ(s->screenHeight, 480);
    EXPECT_EQ(s->aspect, host::Aspect::Square);
    EXPECT_EQ(s->scale, host::Scale::Integer);
    EXPECT_TRUE(s->fullscreen);
    EXPECT_FALSE(s->stay);
}

TEST(Settings, EmptyModeListAndEmptyScriptAreMeaningful) {
    std::string error;
    auto s = Parse({{"PCXKIT_VESA_MODES", ""}, {"PCXKIT_KEYS", ""}}, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->vesaModes.empty());
    ASSERT_TRUE(s->keys);  // a script with no steps: the first wait ends the run
    EXPECT_EQ(*s->keys, "");
}

struct BadValue {
    const char* name;
    const char* value;
    const char* accepts;  // part of the message that tells what is accepted
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadValue. Without it a failing case would be shown as the raw bytes of three pointers.
void PrintTo(const BadValue& bad, std::ostream* os) { *os << bad.name << "=" << bad.value; }

class SettingsBadValue : public testing::TestWithParam<BadValue> {};

TEST_P(SettingsBadValue, IsRefusedWithOneLineNamingTheVariable) {
    const BadValue& bad = GetParam();
    std::string error;
    // One variable is set and the rest fall back to defaults that parse, so a refusal can only
    // come from the value under test.
    EXPECT_FALSE(Parse({{bad.name, bad.value}}, &error));
    // rfind with position 0 matches at the start or not at all, so this tests that the message
    // begins with the name and ": ", not merely that it contains them.
    EXPECT_EQ(error.rfind(std::string(bad.name) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(bad.accepts), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsBadValue,
    testing::Values(
        BadValue{"PCXKIT_DISPLAY", "Window", "window or headless"},
        BadValue{"PCXKIT_DISPLAY", "", "window or headless"},
        BadValue{"PCXKIT_ADAPTER", "cga", "vesa, vga, ega or none, got 'cga'"},
        BadValue{"PCXKIT_VRAM_KB", "0", "multiple of 64"},
        BadValue{"PCXKIT_VRAM_KB", "1000", "multiple of 64"},
        BadValue{"PCXKIT_VRAM_KB", "32768", "multiple of 64"},
        BadValue{"PCXKIT_VRAM_KB", "1M", "multiple of 64"},
        BadValue{"PCXKIT_VRAM_KB", "-64", "multiple of 64"},
        BadValue{"PCXKIT_VESA_MODES", "100,,101", "hexadecimal"},
        BadValue{"PCXKIT_VESA_MODES", "100,", "hexadecimal"},
        BadValue{"PCXKIT_VESA_MODES", "0x100", "hexadecimal"},
        BadValue{"PCXKIT_VESA_MODES", "100 101", "hexadecimal"},
        BadValue{"PCXKIT_VESA_MODES", "8000", "hexadecimal"},
        BadValue{"PCXKIT_VESA_MODES", "100,101,100", "each listed once"},
        BadValue{"PCXKIT_HEAP", "409600b", "bytes"},
        BadValue{"PCXKIT_HEAP", "99999999999999999999", "bytes"},
        BadValue{"PCXKIT_HEAP", "67108865", "bytes"}, BadValue{"PCXKIT_HEAP", " 1024", "bytes"},
        BadValue{"PCXKIT_DISK_FREE", "2147483648", "2147483647"},
        BadValue{"PCXKIT_DISK_FREE", "", "bytes"}, BadValue{"PCXKIT_SPEED", "slow", "real or fast"},
        BadValue{"PCXKIT_KEYS", "enter bogus", "step 2 'bogus'"},
        BadValue{"PCXKIT_KEYS", "\"open", "closing quote"},
        BadValue{"PCXKIT_SHOTS", "", "directory"},
        BadValue{"PCXKIT_SCREEN", "1024*768", "WIDTHxHEIGHT"},
        BadValue{"PCXKIT_SCREEN", "100x100", "WIDTHxHEIGHT"},
        BadValue{"PCXKIT_SCREEN", "1024x", "WIDTHxHEIGHT"},
        BadValue{"PCXKIT_SCREEN", "8192x768", "WIDTHxHEIGHT"},
        BadValue{"PCXKIT_ASPECT", "16:9", "4:3 or square"},
        BadValue{"PCXKIT_ASPECT", "", "4:3 or square"},
        BadValue{"PCXKIT_SCALE", "smooth", "sharp or integer"},
        BadValue{"PCXKIT_FULLSCREEN", "yes", "0 or 1"}, BadValue{"PCXKIT_FULLSCREEN", "", "0 or 1"},
        BadValue{"PCXKIT_STAY", "2", "0 or 1"}),
    [](const testing::TestParamInfo<BadValue>& info) {
        // Skips the seven characters of "PCXKIT_", so each name in the table must begin with that
        // prefix. The index keeps names unique where a variable has several rows: the first two
        // become DISPLAY_0 and DISPLAY_1.
        return std::string(info.param.name + 7) + "_" + std::to_string(info.index);
    });

TEST(Settings, ShotsNamingAnExistingFileIsRefused) {
    std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "host_shots_is_a_file";
    // The temporary stream closes at the end of this statement, so the file is on disk before
    // Parse looks at the path.
    std::ofstream(file) << "x";
    std::string error;
    EXPECT_FALSE(Parse({{"PCXKIT_SHOTS", file.string()}}, &error));
    EXPECT_NE(error.find("PCXKIT_SHOTS"), std::string::npos);
    std::filesystem::remove(file);
}

TEST(SettingsDeathTest, BadEnvironmentStopsWithStatus2) {
    // In this style the child starts the test binary afresh and runs this test alone, so it does
    // not inherit settings that another test has put in place.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("PCXKIT_ADAPTER", "cga", 1);
            host::GetSettings();
        },
        testing::ExitedWithCode(2), "PCXKIT_ADAPTER: expected vesa, vga, ega or none, got 'cga'");
}

TEST(Settings, OverrideReplacesTheProcessSettings) {
    host::Settings s;
    s.adapter = host::Adapter::None;
    s.heap = 1234;
    host::OverrideSettings(s);
    // Two separate calls, so the override has to last beyond the first one.
    EXPECT_EQ(host::GetSettings().adapter, host::Adapter::None);
    EXPECT_EQ(host::GetSettings().heap, 1234);
}

}  // namespace
