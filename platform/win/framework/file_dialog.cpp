// The framework's file-open (and save-as) dialog: an edit line for a name or a pattern, the
// current directory, the files that match and the directories to go into. It works on the
// program's drive C: (see dos_names.h), so the path it gives back and the
// 79-character limit are the DOS path the program sees. Names are listed in lower case as
// Windows listed them, but the dialog keeps and gives back each entry's real name; typed names
// find the entry spelled exactly so first. DOS wildcards match without regard to case; the
// directory the dialog was left in is where the next one starts.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "common/ascii.h"
#include "platform/win/dos_names.h"
#include "platform/win/owl.h"
#include "platform/win/resource.h"

namespace win {

namespace {

namespace fs = std::filesystem;

constexpr char kParentEntry[] = "[..]";
// The one drive there is, as the Directories list ends with it and as a name starts with it.
constexpr char kDriveEntry[] = "[-c-]";
constexpr char kDriveRoot[] = "C:\\";
constexpr int kButtonGap = 4;  // pixels between the directory line and the buttons

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Wildcards as DOS matched them, without regard to case.
bool Matches(const char* pat, const char* name) {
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
        if (*pat != '?' && pcxkit::ToLowerAscii(*pat) != pcxkit::ToLowerAscii(*name)) {
            return false;
        }
    }
    return *name == 0;
}

std::string ExtensionOf(const std::string& pattern) {
    auto dot = pattern.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string ext = pattern.substr(dot);
    return HasWildcard(ext) ? std::string() : ext;
}

std::string LowerCase(std::string s) {
    for (char& c : s) {
        c = pcxkit::ToLowerAscii(c);
    }
    return s;
}

// How wide a line is in the dialog's font.
int TextWidth(const std::string& text) {
    HDC dc = GetDC(0);
    const DWORD extent = GetTextExtent(dc, text.c_str(), static_cast<int>(text.size()));
    ReleaseDC(0, dc);
    return LOWORD(extent);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A typed name, absolute ("C:\\A", "\\A") or relative to the directory shown.
std::vector<std::string> PartsOf(const std::string& dir, const std::string& typed) {
    const bool absolute =
        (!typed.empty() && IsSeparator(typed[0])) || (typed.size() >= 2 && typed[1] == ':');
    return MatchDosComponents(DosComponents(absolute ? typed : dir + "\\" + typed));
}

bool IsDirectory(const std::vector<std::string>& parts) {
    std::error_code ec;
    return fs::is_directory(HostPathOfDos(parts), ec);
}

bool IsFile(const std::vector<std::string>& parts) {
    std::error_code ec;
    return !parts.empty() && fs::is_regular_file(HostPathOfDos(parts), ec);
}

// The drive a typed name starts with ("d:..."), lower-cased; 0 when it names none.
char DriveOf(const std::string& typed) {
    if (typed.size() >= 2 && typed[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(typed[0]))) {
        return pcxkit::ToLowerAscii(typed[0]);
    }
    return 0;
}

// Whether DOS could have written the name: one to eight characters, optionally a dot and one to
// three more, none of them a space or a character DOS kept out of names. Entries of the host
// that are not are left out of the lists, as a DOS directory search would never return them;
// typed, such a name still finds its entry.
bool IsDosName(const std::string& name) {
    static constexpr std::string_view kAllowed = "!#$%&'()-@^_`{}~";
    const auto dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 ||
        (dot != std::string::npos && ext.empty())) {
        return false;
    }
    for (const std::string& part : {base, ext}) {
        for (char c : part) {
            const auto u = static_cast<unsigned char>(c);
            if (!std::isalnum(u) && kAllowed.find(c) == std::string_view::npos) {
                return false;
            }
        }
    }
    return true;
}

// The deepest directory of a DOS path that still exists: a directory removed behind the
// dialog's back is never shown.
std::string ExistingDirectory(const std::string& path) {
    std::vector<std::string> parts = DosComponents(path);
    while (!parts.empty() && !IsDirectory(parts)) {
        parts.pop_back();
    }
    return DosPath(parts);
}

// The directory line as Windows wrote a long one: the drive, an ellipsis and as many of the last
// directories as fit ("c:\\...\\pictures\\new").
std::string ShortenedPath(const std::string& path, int width) {
    if (TextWidth(path) <= width) {
        return path;
    }
    const std::vector<std::string> parts = DosComponents(path);
    std::string shortest;
    for (size_t keep = parts.size() > 1 ? parts.size() - 1 : 1; keep >= 1; --keep) {
        std::string s = path.substr(0, 2) + "\\...";
        for (size_t i = parts.size() - std::min(keep, parts.size()); i < parts.size(); ++i) {
            s += "\\" + parts[i];
        }
        shortest = s;
        if (TextWidth(s) <= width) {
            break;
        }
    }
    return shortest;
}

// The names as the lists show them: in lower case, unless two entries differ only in case, when
// their real names tell them apart.
std::vector<std::string> Shown(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (size_t i = 0; i < names.size(); ++i) {
        bool twin = false;
        for (size_t j = 0; j < names.size(); ++j) {
            twin = twin || (i != j && pcxkit::EqualsIgnoringCase(names[i], names[j]));
        }
        out.push_back(twin ? names[i] : LowerCase(names[i]));
    }
    return out;
}

// Sorts as the lists show the names, the real spelling breaking ties.
void SortNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = LowerCase(a), lb = LowerCase(b);
        return la != lb ? la < lb : a < b;
    });
}

}  // namespace

TFileDialog::TFileDialog(TWindowsObject* parent, int resourceId, LPSTR filePath, TModule* module)
    : TDialog(parent,
              BWCCClassNames && resourceId >= SD_FILEOPEN && resourceId <= SD_INPUTDIALOG
                  ? resourceId + 3
                  : resourceId,
              module),
      FilePath(filePath) {
    std::string initial = filePath ? std::string(filePath, strnlen(filePath, MAXPATH - 1)) : "";
    PathName = ExistingDirectory(CurrentDosDirectory());
    MustExist = resourceId == SD_FILEOPEN || resourceId == SD_BNFILEOPEN;
    auto slash = initial.find_last_of("\\/:");
    if (slash != std::string::npos) {
        std::vector<std::string> dir = PartsOf(PathName, initial.substr(0, slash + 1));
        if (IsDirectory(dir)) {
            PathName = DosPath(dir);
        }
        initial = initial.substr(slash + 1);
    }
    FileSpec = initial.empty() ? "*.*" : initial;
    if (!HasWildcard(FileSpec)) {
        // Appended rather than "x" + a temporary string, on which GCC 12 warns falsely
        // (-Wrestrict).
        FileSpec = std::string("*").append(ExtensionOf(FileSpec));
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
    FileNames.clear();
    DirNames.clear();
    const std::vector<std::string> here = DosComponents(PathName);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(
             HostPathOfDos(here), fs::directory_options::skip_permission_denied, ec)) {
        std::string name = entry.path().filename().string();
        if (!IsDosName(name)) {
            continue;
        }
        std::error_code e2;
        if (entry.is_directory(e2)) {
            DirNames.push_back(name);
        } else if (entry.is_regular_file(e2) && Matches(FileSpec.c_str(), name.c_str())) {
            FileNames.push_back(name);
        }
    }
    SortNames(FileNames);
    SortNames(DirNames);
    for (const auto& f : Shown(FileNames)) {
        ListBoxAddString(files, f.c_str());
    }
    if (!here.empty()) {
        ListBoxAddString(dirs, kParentEntry);
        DirNames.insert(DirNames.begin(), "..");
    }
    const std::vector<std::string> shownDirs = Shown(DirNames);
    for (size_t i = here.empty() ? 0 : 1; i < shownDirs.size(); ++i) {
        ListBoxAddString(dirs, ("[" + shownDirs[i] + "]").c_str());
    }
    ListBoxAddString(dirs, kDriveEntry);
    DirNames.push_back(kDriveRoot);
    // The line ends where the buttons begin, however wide the template made it.
    RECT line{}, ok{};
    GetWindowRect(GetItemHandle(ID_FPATH), &line);
    int width = line.right - line.left;
    if (HWND button = GetItemHandle(IDOK)) {
        GetWindowRect(button, &ok);
        if (ok.left > line.left && ok.left < line.right) {
            width = ok.left - line.left - kButtonGap;
        }
    }
    SetDlgItemText(HWindow, ID_FPATH, ShortenedPath(LowerCase(PathName), width).c_str());
}

void TFileDialog::SelectFromList(int listId, bool activate) {
    HWND list = GetItemHandle(listId);
    int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (sel < 0) {
        return;
    }
    const std::vector<std::string>& names = listId == ID_DLIST ? DirNames : FileNames;
    if (sel >= static_cast<int>(names.size())) {
        return;
    }
    std::string text = names[static_cast<size_t>(sel)];
    if (listId == ID_DLIST) {
        text = (text == kDriveRoot ? text : text + "\\") + FileSpec;
    }
    SetDlgItemText(HWindow, ID_FNAME, text.c_str());
    if (activate) {
        TMessage m;
        Ok(m);
    }
}

void TFileDialog::WMCommand(TMessage& msg) {
    int id = msg.WParam;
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
    std::string text = buf;
    while (!text.empty() && text.front() == ' ') {
        text.erase(text.begin());
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    if (text.empty()) {
        return FALSE;
    }
    auto showAgain = [this]() {
        SetDlgItemText(HWindow, ID_FNAME, FileSpec.c_str());
        UpdateListBoxes();
        if (HWND e = GetItemHandle(ID_FNAME)) {
            SetFocus(0);
            SetFocus(e);
        }
        return FALSE;
    };
    // What was not found is named in a box over the dialog, which stays where it was.
    const char* caption = Title.empty() ? "File Open" : Title.c_str();
    auto notFound = [this, caption](const std::string& text) {
        FrameworkMessageBox(HWindow, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
        if (HWND e = GetItemHandle(ID_FNAME)) {
            SetFocus(0);
            SetFocus(e);
        }
        return FALSE;
    };
    if (char drive = DriveOf(text); drive && drive != 'c') {
        return notFound(std::string("Drive ") + drive + ": is not there.");
    }
    auto slash = text.find_last_of("\\/:");
    std::string dirPart = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    std::string namePart = slash == std::string::npos ? text : text.substr(slash + 1);
    // The folder the name lies in must be there, whatever is asked of it.
    const std::vector<std::string> folder = PartsOf(PathName, dirPart);
    if (!dirPart.empty() && !IsDirectory(folder)) {
        return notFound("Path not found:\n" + LowerCase(DosPath(folder)));
    }
    if (HasWildcard(namePart)) {
        // A pattern: list with it (in the directory given with it).
        if (!dirPart.empty()) {
            PathName = DosPath(folder);
        }
        FileSpec = namePart;
        Extension = ExtensionOf(FileSpec);
        return showAgain();
    }
    std::vector<std::string> parts = PartsOf(PathName, text);
    if (IsDirectory(parts)) {
        PathName = DosPath(parts);
        return showAgain();
    }
    if (namePart.find('.') == std::string::npos) {
        parts = PartsOf(PathName, text + Extension);
    }
    // The chosen file's DOS path with its real spelling: the program opens just that file.
    std::string result = DosPath(parts);
    if (result.size() >= static_cast<size_t>(MAXPATH)) {
        FrameworkMessageBox(HWindow, "The path of the chosen file is longer than 79 characters.",
                            caption, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (MustExist && !IsFile(parts)) {
        return notFound("File not found:\n" + LowerCase(DosPath(parts)));
    }
    if (FilePath) {
        std::memcpy(FilePath, result.c_str(), result.size() + 1);
    }
    if (!parts.empty()) {
        parts.pop_back();
    }
    SetCurrentDosDirectory(DosPath(parts));
    return TRUE;
}

}  // namespace win
