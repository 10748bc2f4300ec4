/*
 * Checks the key script parser against two tables: scripts it must accept, with the exact events
 * they give, and scripts it must refuse, with a piece of the error text. White space separates
 * steps, and a quoted text is one step made of several presses. The good table lists each press
 * once, and the test expects it as a KeyDown followed by a KeyUp. Scripts are escaped before they
 * are printed, since some hold control or non-ASCII bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/host/input.h"

namespace {

using host::InputEvent;
using host::Key;

// One expected press: the KeyDown/KeyUp pair it must become.
struct Press {
    Key key;
    // 0 for keys that type nothing, such as arrows and function keys; Enter, Esc, Tab and
    // Backspace carry their control codes.
    char ch;
    uint8_t mods;
};

struct GoodScript {
    const char* script;
    // The outer list holds steps, the inner one the presses of a step: "Ab 1" in quotes is one
    // step of four presses, while a 7 . is three steps of one press.
    std::vector<std::vector<Press>> steps;
};

// Test names show the script with control and non-ASCII bytes escaped, so CTest can list them.
std::string Shown(const char* script) {
    std::string out;
    for (const char* p = script; *p; ++p) {
        // Where char is signed, a byte such as 0xC3 would be negative and print as FFFFFFC3.
        unsigned char c = static_cast<unsigned char>(*p);
        // The space is escaped as well, so "a 7" is shown as a\x207.
        if (c > 0x20 && c < 0x7F) {
            out += *p;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoodScript; without it the parameter would be printed as raw bytes.
void PrintTo(const GoodScript& c, std::ostream* os) { *os << "script " << Shown(c.script); }

class KeyScriptGood : public testing::TestWithParam<GoodScript> {};

TEST_P(KeyScriptGood, GivesTheseSteps) {
    const GoodScript& c = GetParam();
    std::string error;
    auto steps = host::ParseKeyScript(c.script, &error);
    ASSERT_TRUE(steps) << error;
    // This and the size check in the loop are ASSERTs because the indexing after them relies on
    // both sizes.
    ASSERT_EQ(steps->size(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const host::ScriptStep& got = (*steps)[i];
        ASSERT_EQ(got.size(), c.steps[i].size() * 2) << "step " << i;
        for (size_t p = 0; p < c.steps[i].size(); ++p) {
            const Press& want = c.steps[i][p];
            // Press p sits at 2p and 2p + 1, so the third press of a step is events 4 and 5.
            const InputEvent& down = got[p * 2];
            const InputEvent& up = got[p * 2 + 1];
            EXPECT_EQ(down.type, InputEvent::Type::KeyDown);
            EXPECT_EQ(up.type, InputEvent::Type::KeyUp);
            // The KeyUp must repeat the key, character and modifiers of its KeyDown.
            for (const InputEvent* e : {&down, &up}) {
                EXPECT_EQ(e->key, want.key) << "step " << i << " press " << p;
                EXPECT_EQ(e->ch, want.ch) << "step " << i << " press " << p;
                EXPECT_EQ(e->mods, want.mods) << "step " << i << " press " << p;
            }
        }
    }
}

// These must stay constexpr: C | A is an int, and the braces in the table accept it as uint8_t
// only because it is a constant that fits.
constexpr uint8_t S = host::ModShift, C = host::ModCtrl, A = host::ModAlt, N = host::ModNone;

// Rules the rows pin down: a blank script gives no steps and is no error. Shift is implied by the
// character, so A, : and + carry it unasked, and shift+1 becomes '!'. Names of keys and modifiers
// ignore case, but a letter does not: alt+f has no shift, Alt+X has. In ctrl++ the second plus is
// the key. A space inside quotes is Key::Space, and a backslash there is an ordinary character.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyScriptGood,
    testing::Values(
        GoodScript{"", {}}, GoodScript{"  \t\n ", {}},
        GoodScript{"a 7 .", {{{Key::Char, 'a', N}}, {{Key::Char, '7', N}}, {{Key::Char, '.', N}}}},
        GoodScript{"A", {{{Key::Char, 'A', S}}}}, GoodScript{"shift+a", {{{Key::Char, 'A', S}}}},
        GoodScript{"shift+1", {{{Key::Char, '!', S}}}},
        GoodScript{"shift+' \"'\"", {{{Key::Char, '"', S}}, {{Key::Char, '\'', N}}}},
        GoodScript{"enter esc tab space backspace",
                   {{{Key::Enter, '\r', N}},
                    {{Key::Esc, 0x1b, N}},
                    {{Key::Tab, '\t', N}},
                    {{Key::Space, ' ', N}},
                    {{Key::Backspace, '\b', N}}}},
        GoodScript{"up down left right home end pgup pgdn",
                   {{{Key::Up, 0, N}},
                    {{Key::Down, 0, N}},
                    {{Key::Left, 0, N}},
                    {{Key::Right, 0, N}},
                    {{Key::Home, 0, N}},
                    {{Key::End, 0, N}},
                    {{Key::PgUp, 0, N}},
                    {{Key::PgDn, 0, N}}}},
        GoodScript{"f1 F10 f12", {{{Key::F1, 0, N}}, {{Key::F10, 0, N}}, {{Key::F12, 0, N}}}},
        GoodScript{"alt+f ctrl+o shift+tab",
                   {{{Key::Char, 'f', A}}, {{Key::Char, 'o', C}}, {{Key::Tab, '\t', S}}}},
        GoodScript{"ctrl+alt+delete Alt+X", {{{Key::Delete, 0, C | A}}, {{Key::Char, 'X', A | S}}}},
        GoodScript{"+ ctrl++", {{{Key::Char, '+', S}}, {{Key::Char, '+', C | S}}}},
        GoodScript{"\"Ab 1\"",
                   {{{Key::Char, 'A', S},
                     {Key::Char, 'b', N},
                     {Key::Space, ' ', N},
                     {Key::Char, '1', N}}}},
        GoodScript{"\"c:\\pics\\a.pcx\" enter",
                   {{{Key::Char, 'c', N},
                     {Key::Char, ':', S},
                     {Key::Char, '\\', N},
                     {Key::Char, 'p', N},
                     {Key::Char, 'i', N},
                     {Key::Char, 'c', N},
                     {Key::Char, 's', N},
                     {Key::Char, '\\', N},
                     {Key::Char, 'a', N},
                     {Key::Char, '.', N},
                     {Key::Char, 'p', N},
                     {Key::Char, 'c', N},
                     {Key::Char, 'x', N}},
                    {{Key::Enter, '\r', N}}}}));

struct BadScript {
    const char* script;
    // A part of the message is enough, as it is looked up with find; rows that give the step
    // number also fix that steps count from 1.
    const char* says;
};

void PrintTo(const BadScript& c, std::ostream* os) { *os << "script " << Shown(c.script); }

class KeyScriptBad : public testing::TestWithParam<BadScript> {};

TEST_P(KeyScriptBad, IsRefusedNamingTheStep) {
    std::string error;
    EXPECT_FALSE(host::ParseKeyScript(GetParam().script, &error));
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// The é in the quoted row is two bytes in UTF-8, and the message must show both as escapes, so
// that it stays plain ASCII itself. An unclosed quote is reported with the quote mark included in
// the step's text.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyScriptBad,
    testing::Values(
        BadScript{"enter entr", "step 2 'entr' is not a key"},
        BadScript{"ab", "step 1 'ab' is not a key"}, BadScript{"f13", "is not a key"},
        BadScript{"ctrl+", "has a modifier but no key"},
        BadScript{"ctrl+ctrl+a", "the same modifier twice"}, BadScript{"meta+a", "is not a key"},
        BadScript{"a \"unfinished", "step 2 '\"unfinished' is a text without its closing quote"},
        BadScript{"\"\"", "empty text"}, BadScript{"\"ab\"c", "characters after its closing quote"},
        BadScript{"\"caf\xc3\xa9\"",
                  "'\"caf\\xC3\\xA9\"' holds a character that is not printable ASCII"},
        BadScript{"\x01", "step 1 '\\x01' is not a printable character"}));

}  // namespace
