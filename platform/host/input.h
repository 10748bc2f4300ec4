// Keys and mouse actions as the real computer delivers them, independent of SDL, and the
// headless key script that stands in for a person at the keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class Key : uint16_t {
    None = 0,
    Char,  // a printable character: see InputEvent::ch
    Enter,
    Esc,
    Tab,
    Space,
    Backspace,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PgUp,
    PgDn,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Alt,  // the Alt key by itself (a press and release of it alone works a Windows menu bar)
};

enum Modifier : uint8_t { ModNone = 0, ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct InputEvent {
    enum class Type {
        KeyDown,
        KeyUp,
        MouseMove,
        MouseDown,
        MouseUp,
        Quit,
        MouseWheel,
        // The host pointer left or entered the presented screen (leaving the window, or moving
        // onto the bars around the picture): a program that draws its own pointer hides it while
        // the host's is outside, so no second pointer stays at the edge.
        PointerLeft,
        PointerEntered,
        // The host window lost or regained the keyboard focus (a window manager's caption shows
        // inactive colours meanwhile).
        // A program starts as if the pointer were over the screen and the window had the focus;
        // these tell only changes, each once. Headless runs never see them.
        FocusLost,
        FocusGained,
        // A file was dropped on the window: its host path is in `path`.
        FileDropped,
    };
    Type type = Type::KeyDown;
    Key key = Key::None;
    // For Key::Char the character as typed (shift already applied: 'A', '!'); for Key::Space ' ';
    // for Enter '\r', Tab '\t', Backspace '\b', Esc 0x1b; 0 for keys without a character.
    char ch = 0;
    uint8_t mods = ModNone;
    // Mouse events: position in presented-screen pixels, button 1 left, 2 right, 3 middle.
    int x = 0, y = 0;
    int button = 0;
    // MouseWheel: notches turned, positive away from the person (up), negative towards.
    int wheel = 0;
    // FileDropped: the dropped file's path on the host.
    std::string path;
};

// One step of a key script: the key presses it delivers (a quoted text gives one press per
// character). Each press is a KeyDown followed by its KeyUp.
using ScriptStep = std::vector<InputEvent>;

// Parses a key script: steps separated by white space; a step is one character, a key name
// (enter, esc, tab, space, backspace, up, down, left, right, home, end, pgup, pgdn, insert,
// delete, f1..f12; any case), optionally with modifiers joined by '+' (alt+f, ctrl+o,
// shift+tab), or a double-quoted text typed in one step. Texts have no escapes, so DOS paths
// keep their backslashes; a double quote itself is typed as shift+'. Characters are those of a
// US keyboard: capitals and shifted symbols carry ModShift.
// On a malformed script returns nothing and describes the fault in *error.
std::optional<std::vector<ScriptStep>> ParseKeyScript(std::string_view script, std::string* error);

// What Shift makes of a character on a US keyboard: 'a' gives 'A', '1' gives '!'; others stay.
char ShiftedOnUsKeyboard(char c);

}  // namespace host
