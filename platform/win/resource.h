// A program's resources, declared in one place as plain data: what the resource compiler made
// of a .RC script. Menus, dialog templates, icons and bitmaps are found by name (without regard
// to case) or by number. The layer supplies its own: the framework's standard dialog templates
// 32512 to 32517, the stock cursors and icons.
//
// A program installs its table once before its first window:
//
//     static const win::ResourceScript kResources = {
//         .menus = {{"COMMANDS", {{"&File", {{"&Open...", 101}, {}, {"E&xit", 24340}}}}}},
//         .dialogs = {...}, .icons = {...}, .bitmaps = {...}};
//     win::InstallResources(kResources);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/windows.h"

namespace win {

// A resource name: a number, or a string matched without regard to case.
struct ResId {
    bool isNumber = true;
    WORD number = 0;
    std::string name;

    ResId() = default;
    ResId(int id) : isNumber(true), number(static_cast<WORD>(id)) {}  // NOLINT: implicit on purpose
    ResId(const char* text);  // NOLINT: implicit on purpose; a MAKEINTRESOURCE value is a number
    ResId(const std::string& text) : isNumber(false), name(text) {}  // NOLINT
    bool Matches(LPCSTR requested) const;
};

// One menu item. An item with no text, id 0 and no popup items is a separator. An item with
// popup items is a popup; "&" marks the mnemonic letter and "&&" is a plain ampersand; a tab
// separates an accelerator text shown at the right.
struct MenuItemTemplate {
    std::string text;
    UINT id = 0;
    UINT flags = MF_ENABLED;  // MF_GRAYED, MF_CHECKED, MF_HELP as in the script
    std::vector<MenuItemTemplate> popup;

    MenuItemTemplate() = default;
    MenuItemTemplate(std::string itemText, UINT itemId, UINT itemFlags = MF_ENABLED)
        : text(std::move(itemText)), id(itemId), flags(itemFlags) {}
    MenuItemTemplate(std::string itemText, std::vector<MenuItemTemplate> items,
                     UINT itemFlags = MF_ENABLED)
        : text(std::move(itemText)), flags(itemFlags), popup(std::move(items)) {}
    bool IsSeparator() const { return text.empty() && id == 0 && popup.empty(); }
};

struct MenuResource {
    ResId name;
    std::vector<MenuItemTemplate> items;  // the menu bar: normally all popups
};

// One control of a dialog template: position and size in dialog units. Class names are the
// standard ones ("BUTTON", "STATIC", "EDIT", "LISTBOX", "SCROLLBAR") or registered ones
// ("BorBtn", "BorStatic", "BorShade"). WS_CHILD is implied.
struct DialogItemTemplate {
    std::string className;
    std::string text;
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = WS_VISIBLE;
};

struct DialogResource {
    ResId name;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string className;             // empty: the standard dialog class
    std::string caption;
    std::string fontName;  // with DS_SETFONT
    int pointSize = 8;
    std::vector<DialogItemTemplate> items;
};

// Pixel data the program draws itself: one colour-table index per pixel, rows top down.
// The colour table holds up to 256 entries (16 for a 16-colour picture).
struct BitmapResource {
    ResId name;
    int width = 0;
    int height = 0;
    std::vector<RGBQUAD> colors;
    std::vector<uint8_t> pixels;  // width * height indices
};

// An icon group with one image. Pixels whose index equals transparentIndex show the
// background (the icon's mask); -1 for an icon without transparent pixels.
struct IconResource {
    ResId name;
    int width = 32;
    int height = 32;
    std::vector<RGBQUAD> colors;
    std::vector<uint8_t> pixels;
    int transparentIndex = -1;
};

struct ResourceScript {
    std::vector<MenuResource> menus;
    std::vector<DialogResource> dialogs;
    std::vector<IconResource> icons;
    std::vector<BitmapResource> bitmaps;
};

// Makes the table the program's resources (the table must outlive the program's run).
// Installing again replaces the previous table.
void InstallResources(const ResourceScript& script);

// Adds a library's table (the framework's standard dialogs), searched after the program's;
// adding one again changes nothing. The table must outlive every look-up.
void AddLibraryResources(const ResourceScript& script);

// Look-ups by name or number, the program's table first, then the libraries' (dialog templates
// only). Nothing found: nullptr.
const MenuResource* FindMenuResource(LPCSTR name);
const DialogResource* FindDialogResource(LPCSTR name);
const IconResource* FindIconResource(LPCSTR name);
const BitmapResource* FindBitmapResource(LPCSTR name);

// Control ids of the framework's standard file dialogs (templates 32512, 32513, 32515, 32516)
// and its one-line input dialog (32514, 32517).
constexpr int ID_FNAME = 100;   // edit: the file name or pattern typed
constexpr int ID_FPATH = 101;   // static: the current directory
constexpr int ID_FLIST = 102;   // list box: matching files
constexpr int ID_DLIST = 103;   // list box: directories ("[..]", "[name]")
constexpr int ID_PROMPT = 104;  // input dialog: its prompt
constexpr int ID_INPUT = 105;   // input dialog: the line typed

}  // namespace win
