// The headless key script: what a person would press, written down once for a test run.
#include "platform/host/input.h"

#include <cctype>
#include <cstdio>

#include "common/ascii.h"

namespace host {
namespace {

constexpr char kQuote = '"';
constexpr char kModifierJoin = '+';
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

// Ends the message for an unknown key; the names are written out by hand and have to follow
// kNamedKeys and kModifiers.
constexpr const char* kStepForms =
    "one character, a key name (enter, esc, tab, space, backspace, up, down, left, right, home, "
    "end, pgup, pgdn, insert, delete, f1 to f12) with optional alt+, ctrl+ or shift+, or a "
    "double-quoted text";

struct NamedKey {
    const char* name;
    Key key;
    // The character the key types, or 0 for a key that types none.
    char ch;
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", Key::Enter, '\r'},
    {"esc", Key::Esc, 0x1b},
    {"tab", Key::Tab, '\t'},
    {"space", Key::Space, ' '},
    {"backspace", Key::Backspace, '\b'},
    {"up", Key::Up, 0},
    {"down", Key::Down, 0},
    {"left", Key::Left, 0},
    {"right", Key::Right, 0},
    {"home", Key::Home, 0},
    {"end", Key::End, 0},
    {"pgup", Key::PgUp, 0},
    {"pgdn", Key::PgDn, 0},
    {"insert", Key::Insert, 0},
    {"delete", Key::Delete, 0},
    {"f1", Key::F1, 0},
    {"f2", Key::F2, 0},
    {"f3", Key::F3, 0},
    {"f4", Key::F4, 0},
    {"f5", Key::F5, 0},
    {"f6", Key::F6, 0},
    {"f7", Key::F7, 0},
    {"f8", Key::F8, 0},
    {"f9", Key::F9, 0},
    {"f10", Key::F10, 0},
    {"f11", Key::F11, 0},
    {"f12", Key::F12, 0},
};

struct NamedModifier {
    const char* name;
    Modifier mod;
};

constexpr NamedModifier kModifiers[] = {{"alt", ModAlt}, {"ctrl", ModCtrl}, {"shift", ModShift}};

// The US keyboard: which characters need shift, and what shift makes of the others.
constexpr const char* kUnshifted = "`1234567890-=[]\\;',./";
// Pairs with kUnshifted by index, so both strings must keep the same length and order: index 1
// turns 1 into !, index 17 turns ' into a double quote.
constexpr const char* kShifted = "~!@#$%^&*()_+{}|:\"<>?";

// Bytes from 80h up fail whether char is signed or not: as negative values they miss the lower
// bound, as positive ones the upper.
static bool IsPrintable(char c) { return c >= kFirstPrintable && c <= kLastPrintable; }

static bool NeedsShift(char c) {
    if (c >= 'A' && c <= 'Z') {
        return true;
    }
    for (const char* p = kShifted; *p; ++p) {
        if (*p == c) {
            return true;
        }
    }
    return false;
}

// A press is a key down followed at once by its key up, both with the same character and
// modifiers; no separate event is made for a modifier key.
static void AddPress(ScriptStep& step, Key key, char ch, uint8_t mods) {
    InputEvent down;
    down.type = InputEvent::Type::KeyDown;
    down.key = key;
    down.ch = ch;
    down.mods = mods;
    InputEvent up = down;
    up.type = InputEvent::Type::KeyUp;
    step.push_back(down);
    step.push_back(up);
}

// One typed character, as a person on a US keyboard makes it (shift held for capitals).
static void AddCharacter(ScriptStep& step, char c, uint8_t mods) {
    // Space has a key of its own and no shifted form, so it leaves before the shift handling and
    // keeps the modifiers it was given.
    if (c == ' ') {
        AddPress(step, Key::Space, ' ', mods);
        return;
    }
    // An explicit shift changes the character first: shift+a arrives as A and shift+1 as !. A
    // character already in its shifted form stays as it is.
    if ((mods & ModShift) != 0) {
        c = ShiftedOnUsKeyboard(c);
    }
    // The reverse case: a bare A or ! gains the shift that a person would have to hold, so "A" and
    // "shift+a" give the same events.
    if (NeedsShift(c)) {
        mods |= ModShift;
    }
    AddPress(step, Key::Char, c, mods);
}

// The step as the message shows it: bytes that would garble a terminal are written as \xNN.
static std::string Printable(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (IsPrintable(c)) {
            out += c;
        } else {
            char hex[8];
            // The cast keeps a negative char from being widened to eight hex digits; byte E9h
            // comes out as \xE9.
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    return out;
}

static std::string Describe(size_t number, std::string_view token, const std::string& what) {
    return "step " + std::to_string(number) + " '" + Printable(token) + "' " + what;
}

// All characters of one text go into a single step, so "ab" makes four events that are delivered
// together. On failure the step may already hold the characters before the bad one, and the caller
// has to drop it.
static bool ParseText(std::string_view text, size_t number, std::string_view token,
                      ScriptStep& step, std::string* error) {
    if (text.empty()) {
        if (error) {
            *error =
                Describe(number, token, "is an empty text; a text types at least one character");
        }
        return false;
    }
    for (char c : text) {
        if (!IsPrintable(c)) {
            if (error) {
                *error = Describe(number, token, "holds a character that is not printable ASCII");
            }
            return false;
        }
        AddCharacter(step, c, ModNone);
    }
    return true;
}

// Strips modifiers off the front of the token, then reads the remainder as one character or a key
// name. For "Ctrl+Shift+F5" the first two passes leave "F5" with both modifier bits set, and the
// third finds no modifier and ends the loop.
static bool ParseKeyStep(std::string_view token, size_t number, ScriptStep& step,
                         std::string* error) {
    std::string_view rest = token;
    uint8_t mods = ModNone;
    // Modifiers come first, each followed by '+'; whatever follows the last one is the key, so
    // "ctrl++" is ctrl with the plus key and a lone "+" is the plus key.
    for (bool matched = true; matched;) {
        matched = false;
        for (const NamedModifier& m : kModifiers) {
            std::string_view name(m.name);
            // The name counts only with a '+' right behind it, so a bare "alt" is not taken as a
            // modifier and fails later as an unknown key. The size test comes first because it
            // keeps the index inside the token.
            if (rest.size() > name.size() && rest[name.size()] == kModifierJoin &&
                pcxkit::EqualsIgnoringCase(rest.substr(0, name.size()), name)) {
                if ((mods & m.mod) != 0) {
                    if (error) {
                        *error = Describe(number, token, "names the same modifier twice");
                    }
                    return false;
                }
                mods |= m.mod;
                rest.remove_prefix(name.size() + 1);
                matched = true;
                break;
            }
        }
    }
    // Reached by a token such as "alt+", whose last modifier used up everything.
    if (rest.empty()) {
        if (error) {
            *error = Describe(number, token, "has a modifier but no key");
        }
        return false;
    }
    // Single characters are settled before the name table, which holds only longer names, and they
    // keep their case: "a" and "A" differ while "Enter" and "enter" do not.
    if (rest.size() == 1) {
        if (!IsPrintable(rest[0])) {
            if (error) {
                *error = Describe(number, token, "is not a printable character");
            }
            return false;
        }
        AddCharacter(step, rest[0], mods);
        return true;
    }
    for (const NamedKey& k : kNamedKeys) {
        if (pcxkit::EqualsIgnoringCase(rest, k.name)) {
            AddPress(step, k.key, k.ch, mods);
            return true;
        }
    }
    if (error) {
        *error = Describe(number, token, std::string("is not a key: expected ") + kStepForms);
    }
    return false;
}

static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

// Letters are shifted by arithmetic, digits and punctuation through the paired strings; a
// character found in neither way, such as a capital or a space, is returned unchanged.
char ShiftedOnUsKeyboard(char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    for (size_t i = 0; kUnshifted[i]; ++i) {
        if (kUnshifted[i] == c) {
            return kShifted[i];
        }
    }
    return c;
}

// Splits the script at white space into steps, except that a token opening with a quote runs to
// its closing quote and may contain spaces. The first bad step ends the parse with nullopt and no
// partial result; error may be null when no message is wanted. A script that is empty or all white
// space gives an empty list, which is a success.
std::optional<std::vector<ScriptStep>> ParseKeyScript(std::string_view script, std::string* error) {
    std::vector<ScriptStep> steps;
    size_t pos = 0;
    while (true) {
        while (pos < script.size() && IsSpace(script[pos])) {
            ++pos;
        }
        if (pos >= script.size()) {
            break;
        }
        // Messages count steps from 1, and the current step is not in the list yet.
        size_t number = steps.size() + 1;
        ScriptStep step;
        // A quote opens a text only as the first character of a token. A text cannot contain the
        // quote itself, but the key step shift+' types one.
        if (script[pos] == kQuote) {
            // A text runs to the next quote; there are no escapes, so DOS paths with
            // backslashes are written as they are.
            size_t close = script.find(kQuote, pos + 1);
            if (close == std::string_view::npos) {
                if (error) {
                    *error =
                        Describe(number, script.substr(pos), "is a text without its closing quote");
                }
                return std::nullopt;
            }
            // The token keeps both quotes for use in messages; ParseText gets the characters
            // between them.
            std::string_view token = script.substr(pos, close + 1 - pos);
            // A text must end at white space or at the end of the script, so "ab"c is refused
            // instead of being read as two steps. The scan takes in the trailing characters so
            // that the message shows them too.
            if (close + 1 < script.size() && !IsSpace(script[close + 1])) {
                size_t end = close + 1;
                while (end < script.size() && !IsSpace(script[end])) {
                    ++end;
                }
                if (error) {
                    *error = Describe(number, script.substr(pos, end - pos),
                                      "has characters after its closing quote");
                }
                return std::nullopt;
            }
            if (!ParseText(token.substr(1, token.size() - 2), number, token, step, error)) {
                return std::nullopt;
            }
            // Both branches leave pos just past their token, so each pass moves forward and the
            // loop ends.
            pos = close + 1;
        } else {
            size_t end = pos;
            while (end < script.size() && !IsSpace(script[end])) {
                ++end;
            }
            if (!ParseKeyStep(script.substr(pos, end - pos), number, step, error)) {
                return std::nullopt;
            }
            pos = end;
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace host
