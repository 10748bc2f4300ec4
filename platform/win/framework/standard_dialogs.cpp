// The framework's standard dialog templates (file open, file save as, the input line; plain and
// in BWCC style), as the framework's own resources, searched after the program's.
#include "platform/win/framework/standard_dialogs.h"

#include <string>

#include "platform/win/bwcc.h"
#include "platform/win/owl.h"
#include "platform/win/resource.h"

namespace win {
namespace {

// Builds six dialog templates in code, a plain and a BWCC version of each dialog, and registers
// them as library resources. Two builder functions take the template number and a style flag, so
// both versions share one layout and differ in class names and button texts. The script is built
// once, on first use, and the same object is handed over on each call.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The file dialog: the name line, the directory, the files and the directories side by side,
// OK and Cancel at the right.
DialogResource FileDialogTemplate(int id, const char* caption, bool bwcc) {
    DialogResource d;
    d.name = id;
    d.style = kDialogStyle;
    d.x = 20;
    d.y = 20;
    d.cx = 204;
    d.cy = 124;
    d.className = bwcc ? BORDLGCLASS : "";
    d.caption = caption;
    // The label and button classes switch with the style, while edit fields and list boxes keep
    // the standard Windows classes in both versions.
    std::string stat = bwcc ? STATIC_CLASS : "STATIC";
    std::string btn = bwcc ? BUTTON_CLASS : "BUTTON";
    // Order matters here: it sets the tab order, and a label's & shortcut moves the focus to the
    // next control that can take it, so each such label stands before its field or list. Labels
    // that are never addressed use -1 as their id. The lists span x 6 to 72 and 80 to 146, leaving
    // the buttons at 156 to 196 within the width of 204.
    d.items = {
        {stat, "File&name:", -1, 6, 8, 40, 10, kChild},
        {"EDIT", "", ID_FNAME, 48, 6, 98, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {stat, "Directory:", -1, 6, 22, 40, 10, kChild},
        {stat, "", ID_FPATH, 48, 22, 150, 10, kChild},
        {stat, "&Files:", -1, 6, 36, 64, 10, kChild},
        {"LISTBOX", "", ID_FLIST, 6, 48, 66, 70,
         kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY},
        {stat, "&Directories:", -1, 80, 36, 64, 10, kChild},
        {"LISTBOX", "", ID_DLIST, 80, 48, 66, 70,
         kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY},
        {btn, bwcc ? "" : "OK", IDOK, 156, 6, 40, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {btn, bwcc ? "" : "Cancel", IDCANCEL, 156, 24, 40, 14, kChild | WS_TABSTOP},
    };
    return d;
}

DialogResource InputDialogTemplate(int id, bool bwcc) {
    DialogResource d;
    d.name = id;
    d.style = kDialogStyle;
    d.x = 20;
    d.y = 20;
    d.cx = 180;
    d.cy = 64;
    d.className = bwcc ? BORDLGCLASS : "";
    d.caption = "Input";
    std::string btn = bwcc ? BUTTON_CLASS : "BUTTON";
    // The two buttons are centred as a pair: they run from x 48 to 132, leaving 48 on both sides
    // of the 180 width.
    d.items = {
        {bwcc ? STATIC_CLASS : "STATIC", "", ID_PROMPT, 6, 6, 168, 10, kChild},
        {"EDIT", "", ID_INPUT, 6, 18, 168, 12, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {btn, bwcc ? "" : "OK", IDOK, 48, 38, 36, 18, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {btn, bwcc ? "" : "Cancel", IDCANCEL, 96, 38, 36, 18, kChild | WS_TABSTOP},
    };
    return d;
}

const ResourceScript& StandardDialogs() {
    // A function-local static keeps the script alive until the program ends, so the reference
    // stays valid for whoever holds it.
    static const ResourceScript script = {
        {},
        {
            FileDialogTemplate(SD_FILEOPEN, "File Open", false),
            FileDialogTemplate(SD_FILESAVE, "File Save As", false),
            InputDialogTemplate(SD_INPUTDIALOG, false),
            FileDialogTemplate(SD_BNFILEOPEN, "File Open", true),
            FileDialogTemplate(SD_BNFILESAVE, "File Save As", true),
            InputDialogTemplate(SD_BNINPUTDIALOG, true),
        },
        {},
        {}};
    return script;
}

}  // namespace

void AddStandardDialogs() { AddLibraryResources(StandardDialogs()); }

}  // namespace win
