// The framework's file-open (and save-as) dialog: an edit line for a name or a pattern, the
// current directory, the files that match and the directories to go into. DOS wildcards match
// without regard to case; the directory the dialog was left in is where the next one starts.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/win/internal.h"
#include "platform/win/owl.h"

namespace win {

namespace {

namespace fs = std::filesystem;

// Keeps a directory, a wildcard pattern and a default extension, and turns what is typed or picked
// into a move between directories or one chosen path. The constructor splits the caller's path
// into those three strings, and UpdateListBoxes fills both lists from the directory and the
// pattern. A pick in a list is just written into the edit line, so CanClose is where lines are
// interpreted: a pattern or a directory lists again and refuses to close, a file name goes to the
// caller's buffer. LastDirectory is shared between dialogs and changes when a name is accepted.
constexpr char kParentEntry[] = "[..]";

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Wildcards as DOS matched them, without regard to case.
bool Matches(const char* pat, const char* name) {
    // A star tries the rest of the pattern at each remaining position, the terminator included, so
    // it can stand for nothing: "*.txt" matches "A.TXT" once the star has taken the A.
    for (; *pat; ++pat, ++name) {
        if (*pat == '*') {
            for (const char* n = name;; ++n) {
                if (Matches(pat + 1, n)) {
                    return true;
                }
                if (!*n) {
                    return false;
                }
            }
        }
        if (!*name) {
            return false;
        }
        if (*pat != '?' && std::tolower(static_cast<unsigned char>(*pat)) !=
                               std::tolower(static_cast<unsigned char>(*name))) {
            return false;
        }
    }
    return *name == 0;
}

// "*.txt" gives ".txt", dot included; "*.*" and "*.c?" give an empty string, since a wildcard
// cannot be appended to a name.
std::string ExtensionOf(const std::string& pattern) {
    auto dot = pattern.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string ext = pattern.substr(dot);
    return HasWildcard(ext) ? std::string() : ext;
}

// "/work/src/../" becomes "/work/" and then "/work". The size test keeps the root's own slash,
// which UpdateListBoxes compares against.
std::string Normal(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    return s.empty() ? "/" : s;
}

std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

}  // namespace

std::string& TFileDialog::LastDirectory() {
    static std::string dir;
    return dir;
}

// The buffer is read here and written by CanClose, so unless null it must outlive the dialog and
// hold MAXPATH bytes. With the BWCC classes a standard template number moves up by three, as from
// 32512 to 32515.
TFileDialog::TFileDialog(TWindowsObject* parent, int resourceId, LPSTR filePath, TModule* module)
    : TDialog(parent,
              BWCCClassNames && resourceId >= SD_FILEOPEN && resourceId <= SD_INPUTDIALOG
                  ? resourceId + 3
                  : resourceId,
              module),
      FilePath(filePath) {
    std::string initial =
        filePath ? Slashes(std::string(filePath, strnlen(filePath, MAXPATH - 1))) : "";
    std::error_code ec;
    PathName = LastDirectory().empty() ? Normal(fs::current_path(ec)) : LastDirectory();
    auto slash = initial.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = initial.substr(0, slash + 1);
        fs::path d = fs::path(dir).is_absolute() ? fs::path(dir) : fs::path(PathName) / dir;
        std::string resolved = detail::ResolveHostPath(Normal(d));
        if (fs::is_directory(resolved, ec)) {
            PathName = Normal(fs::absolute(resolved, ec));
        }
        initial = initial.substr(slash + 1);
    }
    FileSpec = initial.empty() ? "*.*" : initial;
    // A plain file name turns into a filter for its kind: "notes.txt" gives "*.txt", and "notes"
    // gives "*".
    if (!HasWildcard(FileSpec)) {
        FileSpec = "*" + ExtensionOf(FileSpec);
    }
    Extension = ExtensionOf(FileSpec);
}

void TFileDialog::SetupWindow() {
    TDialog::SetupWindow();
    SetDlgItemText(HWindow, ID_FNAME, FileSpec.c_str());
    UpdateListBoxes();
}

void TFileDialog::UpdateListBoxes() {
    if (!HWindow) {
        return;
    }
    HWND files = GetItemHandle(ID_FLIST), dirs = GetItemHandle(ID_DLIST);
    SendMessage(files, LB_RESETCONTENT, 0, 0);
    SendMessage(dirs, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> fileNames, dirNames;
    std::error_code ec;
    // With the error code, a directory that cannot be opened yields empty lists instead of an
    // exception.
    for (const auto& entry :
         fs::directory_iterator(PathName, fs::directory_options::skip_permission_denied, ec)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') {
            continue;
        }
        std::error_code e2;
        if (entry.is_directory(e2)) {
            // The lists hold lower-case names, which may differ from the names on disk; that is
            // why paths go through ResolveHostPath before a directory test.
            dirNames.push_back(detail::LowerCase(name));
        } else if (entry.is_regular_file(e2) && Matches(FileSpec.c_str(), name.c_str())) {
            fileNames.push_back(detail::LowerCase(name));
        }
    }
    std::sort(fileNames.begin(), fileNames.end());
    std::sort(dirNames.begin(), dirNames.end());
    for (const auto& f : fileNames) {
        ListBoxAddString(files, f.c_str());
    }
    if (PathName != "/") {
        ListBoxAddString(dirs, kParentEntry);
    }
    for (const auto& d : dirNames) {
        ListBoxAddString(dirs, ("[" + d + "]").c_str());
    }
    SetDlgItemText(HWindow, ID_FPATH, detail::LowerCase(PathName).c_str());
}

// On failure PathName is unchanged, so the caller can refuse the input and carry on in the old
// directory.
bool TFileDialog::EnterDirectory(const std::string& dir) {
    std::error_code ec;
    std::string resolved = detail::ResolveHostPath(dir);
    if (!fs::is_directory(resolved, ec)) {
        return false;
    }
    PathName = Normal(fs::absolute(resolved, ec));
    return true;
}

void TFileDialog::SelectFromList(int listId, bool activate) {
    HWND list = GetItemHandle(listId);
    int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (sel < 0) {
        return;
    }
    char buf[MAXPATH * 4];
    if (ListBoxGetText(list, sel, buf, sizeof buf) < 0) {
        return;
    }
    std::string text = buf;
    if (listId == ID_DLIST) {
        std::string name = text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
        text = name + "/" + FileSpec;
    }
    SetDlgItemText(HWindow, ID_FNAME, text.c_str());
    if (activate) {
        TMessage m;
        Ok(m);
    }
}

void TFileDialog::WMCommand(TMessage& msg) {
    int id = msg.WParam;
    // The low word of LParam is the list's window handle and the high word its notification code.
    // Other notifications from the two lists end here and do not reach the base class.
    if ((id == ID_FLIST || id == ID_DLIST) && msg.LP_Lo() != 0) {
        WORD code = msg.LP_Hi();
        if (code == LBN_SELCHANGE) {
            SelectFromList(id, false);
        }
        if (code == LBN_DBLCLK) {
            SelectFromList(id, true);
        }
        return;
    }
    TDialog::WMCommand(msg);
}

BOOL TFileDialog::CanClose() {
    char buf[MAXPATH * 4] = {};
    GetDlgItemText(HWindow, ID_FNAME, buf, sizeof buf);
    std::string text = Slashes(buf);
    while (!text.empty() && text.front() == ' ') {
        text.erase(text.begin());
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    if (text.empty()) {
        return FALSE;
    }
    // Returns FALSE so that callers can list again and refuse to close in one statement.
    auto showAgain = [this]() {
        SetDlgItemText(HWindow, ID_FNAME, FileSpec.c_str());
        UpdateListBoxes();
        if (HWND e = GetItemHandle(ID_FNAME)) {
            // Dropping the focus first makes the second call a real focus change even when the
            // edit line already had it.
            SetFocus(0);
            SetFocus(e);
        }
        return FALSE;
    };
    auto slash = text.rfind('/');
    std::string dirPart = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    std::string namePart = slash == std::string::npos ? text : text.substr(slash + 1);
    fs::path base =
        fs::path(dirPart).is_absolute() ? fs::path(dirPart) : fs::path(PathName) / dirPart;
    if (HasWildcard(namePart)) {
        // A pattern: list with it (in the directory given with it).
        if (!dirPart.empty() && !EnterDirectory(Normal(base))) {
            MessageBeep(0);
            return FALSE;
        }
        FileSpec = namePart;
        Extension = ExtensionOf(FileSpec);
        return showAgain();
    }
    std::string full = Normal(base / namePart);
    std::error_code ec;
    // Tested before the extension is added, or typing "src" would look for "src.txt" instead of
    // opening the directory. Whether a file exists is not tested, so a new name can be returned
    // for saving.
    if (fs::is_directory(detail::ResolveHostPath(full), ec)) {
        EnterDirectory(full);
        return showAgain();
    }
    if (namePart == "." || namePart == "..") {
        return showAgain();
    }
    if (namePart.find('.') == std::string::npos) {
        full += Extension;
    }
    std::string result = detail::LowerCase(full);
    // The comparison leaves room for the terminator that the copy below includes in its size + 1
    // bytes.
    if (result.size() >= static_cast<size_t>(MAXPATH)) {
        FrameworkMessageBox(HWindow, "The path of the chosen file is longer than 79 characters.",
                            Title.empty() ? "File Open" : Title.c_str(),
                            MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (FilePath) {
        std::memcpy(FilePath, result.c_str(), result.size() + 1);
    }
    auto cut = full.rfind('/');
    // Taken from full, not from the lower-cased result, so the directory keeps its case for the
    // next dialog.
    LastDirectory() =
        cut == std::string::npos ? PathName : Normal(fs::path(full.substr(0, cut + 1)));
    if (LastDirectory().empty()) {
        LastDirectory() = "/";
    }
    return TRUE;
}

}  // namespace win
