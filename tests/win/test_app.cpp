/*
 * Runs a small windowed application against a presenter and hands back a Record of what it saw.
 * RunApp turns a key script into a headless presenter and passes it to RunAppWith, which prepares
 * the desktop, the resources and the message-box hook before the application starts. During the
 * run the main window's handlers, the file dialog and the hook write through the shared g_record
 * pointer, so it must be set before the first window exists. That pointer, the settings and the
 * current directory belong to the whole process, so runs must not overlap.
 */
#include "tests/win/test_app.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/host/presenter.h"
#include "platform/host/settings.h"
#include "platform/win/bwcc.h"
#include "platform/win/windows.h"

namespace testapp {
namespace {

using namespace win;

// Borrowed, not owned: points at the local record of RunAppWith during a run and is null
// otherwise.
Record* g_record = nullptr;

// The framework's boxes, shown as usual and their texts kept.
int RecordingBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // The hook stays installed after a run, when g_record is null again, hence the test here.
    if (g_record) {
        g_record->boxes.emplace_back(text ? text : "");
    }
    return BWCCMessageBox(owner, text, caption, type);
}

std::vector<std::string> ListItems(HWND list) {
    std::vector<std::string> items;
    // An error count of -1 skips the loop and gives an empty list.
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[MAXPATH * 2] = {};
        ListBoxGetText(list, i, text, sizeof text);
        items.emplace_back(text);
    }
    return items;
}

// The file dialog, its lists and directory kept at each OK.
class TRecordingFileDialog : public TFileDialog {
public:
    TRecordingFileDialog(TWindowsObject* parent, LPSTR path)
        : TFileDialog(parent, SD_FILEOPEN, path) {}
    // Records before the base class acts, since that may change the path and refill the lists or
    // refuse to close. A refused OK is therefore kept too, and the same index in the three vectors
    // means the same OK.
    BOOL CanClose() override {
        g_record->dialogPaths.push_back(PathName);
        g_record->dirLists.push_back(ListItems(GetItemHandle(ID_DLIST)));
        g_record->fileLists.push_back(ListItems(GetItemHandle(ID_FLIST)));
        return TFileDialog::CanClose();
    }
};

// A 32 x 16 face for the bitmap button 10 of the dialog: bitmap 1010.
BitmapResource ButtonFace() {
    BitmapResource b;
    b.name = 1010;
    b.width = 32;
    b.height = 16;
    b.colors = {{0, 0, 255, 0}, {255, 255, 0, 0}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Makes a checkerboard of 4 x 4 squares from the two colours: (5, 0) gives 1 + 0 = 1,
            // and (5, 4) gives 1 + 1 = 2, so 0.
            b.pixels.push_back(static_cast<uint8_t>((x / 4 + y / 4) % 2));
        }
    }
    return b;
}

class TPictureChild : public TWindow {
public:
    TPictureChild(TWindowsObject* parent) : TWindow(parent, nullptr) {
        Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
        // Units of one pixel make scroll positions pixel offsets. The 200 x 200 range only serves
        // until kCmPicture sets the picture's own size.
        Scroller = new TScroller(this, 1, 1, 200, 200);
        Picture = MakePicture();
    }
    ~TPictureChild() override { DeleteObject(Picture); }

    static HBITMAP MakePicture() {
        // A 24-bit bottom-up DIB in global memory, as a loader would make it.
        const int rowBytes = ((kPictureW * 3 + 3) / 4) * 4;
        // DIB rows are padded to four bytes: 300 pixels need 900, already a multiple, so the block
        // takes 900 * 240 = 216000 bytes.
        HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(rowBytes * kPictureH));
        auto* bits = static_cast<uint8_t*>(GlobalLock(block));
        for (int y = 0; y < kPictureH; ++y) {
            for (int x = 0; x < kPictureW; ++x) {
                COLORREF c = PicturePixel(x, y);
                // The rows are flipped: y = 0 lands in the last row, at byte 239 * 900 = 215100.
                // Within a pixel the order is blue, green, red.
                uint8_t* p = bits + (kPictureH - 1 - y) * rowBytes + 3 * x;
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        }
        BITMAPINFO info{};
        // The positive height declares the rows bottom-up, which must agree with the flip above.
        info.bmiHeader = {40, kPictureW, kPictureH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        HDC screen = GetDC(0);
        // CBM_INIT copies the pixels into the bitmap, so the block can be freed while the bitmap
        // lives on.
        HBITMAP b = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS);
        ReleaseDC(0, screen);
        GlobalUnlock(block);
        GlobalFree(block);
        return b;
    }

    void Paint(HDC dc, PAINTSTRUCT&) override {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, Picture);
        if (Stretched) {
            StretchBlt(dc, 0, 0, 2 * kPictureW, 2 * kPictureH, mem, 0, 0, kPictureW, kPictureH,
                       SRCCOPY);
        } else {
            BitBlt(dc, 0, 0, kPictureW, kPictureH, mem, 0, 0, SRCCOPY);
        }
        // The bitmap must leave the memory DC before the DC goes, or the destructor could not
        // delete it.
        SelectObject(mem, old);
        DeleteDC(mem);
    }

    HBITMAP Picture = 0;
    // Set by kCmStretch and not cleared; a new child from kCmPicture starts unstretched.
    bool Stretched = false;
};

class TMainWin : public TWindow {
public:
    TMainWin() : TWindow(nullptr, "Test") {
        Attr.X = kMainX;
        Attr.Y = kMainY;
        Attr.W = kMainW;
        Attr.H = kMainH;
        Attr.Menu = LoadMenu(ProgramInstance(), "main");
        for (UINT id : {kCmDialog, kCmGrayed, kCmOpen, kCmPicture, kCmStretch, kCmMessage}) {
            // The id is captured by value because the handler outlives the loop variable.
            RespondToCommand(id, [this, id](TMessage&) { Command(id); });
        }
        RespondTo(WM_SYSCOMMAND, [this](TMessage& m) {
            // Windows uses the low four bits itself, so they are masked off: 0xF063 is kept as
            // 0xF060, SC_CLOSE.
            g_record->sysCommands.push_back(m.WParam & 0xFFF0);
            DefWndProc(m);
        });
        RespondTo(WM_INITMENUPOPUP, [this](TMessage& m) {
            g_record->popups.push_back(LOWORD(m.LParam));
            DefWndProc(m);
        });
        RespondTo(WM_DESTROY, [this](TMessage& m) {
            g_record->mainDestroyed = true;
            // The rectangle and scroll position are read before the base handler runs, while the
            // window still exists.
            GetWindowRect(HWindow, &g_record->mainRect);
            if (Child && Child->Scroller) {
                g_record->pictureY = Child->Scroller->YPos;
            }
            TWindow::WMDestroy(m);
        });
    }
    void SetupWindow() override {
        TWindow::SetupWindow();
        EnableMenuItem(Attr.Menu, kCmGrayed, MF_BYCOMMAND | MF_GRAYED);
    }
    void Command(UINT id) {
        // Recorded before the switch, so an id without a case, such as kCmGrayed, would show up as
        // well.
        g_record->commands.push_back(id);
        switch (id) {
            case kCmDialog:
                g_record->dialogResults.push_back(
                    GetModule()->ExecDialog(new TDialog(this, "Ask")));
                break;
            case kCmOpen: {
                // Goes in as the file pattern and comes back as the choice. It is copied to the
                // record whatever the result, so filePath means little without fileResult.
                char path[MAXPATH] = "*.pcx";
                g_record->fileResult =
                    GetModule()->ExecDialog(new TRecordingFileDialog(this, path));
                g_record->filePath = path;
                break;
            }
            case kCmPicture: {
                // Choosing Picture again replaces the old child. If creation fails, Child is null,
                // which the stretch and destroy handlers check for.
                delete Child;
                Child =
                    static_cast<TPictureChild*>(GetModule()->MakeWindow(new TPictureChild(this)));
                if (!Child) {
                    break;
                }
                MoveWindow(Child->HWindow, kChildX, kChildY, kChildW, kChildH, TRUE);
                // The range comes first, so that the scroll position is judged against the 300 x
                // 240 picture.
                Child->Scroller->SetRange(kPictureW, kPictureH);
                Child->Scroller->ScrollTo(kScrollX, kScrollY);
                break;
            }
            case kCmStretch:
                if (Child) {
                    Child->Stretched = true;
                    Child->Scroller->ScrollTo(kScrollX, kScrollY);
                    // Changing Stretched paints nothing by itself, so the whole child is
                    // invalidated.
                    InvalidateRect(Child->HWindow, nullptr, TRUE);
                }
                break;
            case kCmMessage: {
                // Busy as a program is when it has something to report.
                HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
                // Called directly, not through RecordingBox, so this text does not reach
                // Record::boxes; only the answer is kept.
                g_record->messageResult = BWCCMessageBox(HWindow, "Something to say.", "Note",
                                                         MB_OK | MB_ICONEXCLAMATION);
                SetCursor(previous);
                break;
            }
            default:
                break;
        }
    }
    TPictureChild* Child = nullptr;
};

class TTestApp : public TApplication {
public:
    TTestApp() : TApplication("Test") {}
    void InitMainWindow() override { MainWindow = new TMainWin(); }
};

}  // namespace

// Each channel wraps at 256: (10, 2) gives red 70, green 10, blue 30 + 22 = 52, and x = 37 gives
// red 259 - 256 = 3. MakePicture draws from this same function, so tests can compare screen pixels
// with it.
COLORREF PicturePixel(int x, int y) {
    return RGB(static_cast<BYTE>(x * 7), static_cast<BYTE>(y * 5),
               static_cast<BYTE>((x * 3 + y * 11) & 0xFF));
}

const ResourceScript& Resources() {
    // Built on the first call and shared by later ones, so the reference stays valid between runs.
    static const ResourceScript script = [] {
        ResourceScript r;
        // Order matters: a popup's place on the bar, 0 for File and 1 for View, is what
        // Record::popups holds.
        r.menus = {
            {"MAIN",
             {{"&File",
               {{"&Dialog...", kCmDialog},
                {"&Grayed", kCmGrayed},
                {"&Open...", kCmOpen},
                {},
                {"E&xit", CM_EXIT}}},
              {"&View",
               {{"&Picture", kCmPicture}, {"&Stretch", kCmStretch}, {"&Message", kCmMessage}}}}}};
        DialogResource ask;
        ask.name = "ASK";
        ask.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        ask.x = 20;
        ask.y = 20;
        ask.cx = 160;
        ask.cy = 80;
        ask.className = BORDLGCLASS;
        ask.caption = "Question";
        ask.items = {
            {STATIC_CLASS, "Answer the &question.", -1, 8, 8, 140, 10, WS_VISIBLE | SS_LEFT},
            {SHADE_CLASS, "", 20, 4, 24, 152, 2, WS_VISIBLE | BSS_HDIP},
            {BUTTON_CLASS, "", IDOK, 20, 40, 40, 20, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
            {BUTTON_CLASS, "", IDCANCEL, 70, 40, 40, 20, WS_VISIBLE | WS_TABSTOP},
            {BUTTON_CLASS, "", 10, 120, 40, 30, 20, WS_VISIBLE | WS_TABSTOP | BBS_BITMAP},
        };
        r.dialogs = {ask};
        r.bitmaps = {ButtonFace()};
        return r;
    }();
    return script;
}

void UseHeadlessDesktop(int width, int height) {
    // Starts from the current settings, so those not set here keep their values.
    host::Settings s = host::GetSettings();
    s.screenWidth = width;
    s.screenHeight = height;
    s.display = host::Display::Headless;
    host::OverrideSettings(s);
}

Record RunApp(const std::string& keys, const std::string& shotsDir, const std::string& startDir) {
    UseHeadlessDesktop(640, 480);
    std::string error;
    auto steps = host::ParseKeyScript(keys, &error);
    // A script that does not parse throws before the desktop is reset or the directory changed.
    if (!steps) {
        throw std::runtime_error("bad key script: " + error);
    }
    return RunAppWith(host::CreateHeadlessPresenter(*steps, true, shotsDir), true, startDir);
}

// The caller must have set the desktop size in the settings already, as RunApp does.
Record RunAppWith(std::unique_ptr<host::Presenter> presenter, bool haveScript,
                  const std::string& startDir) {
    win::ResetDesktop();
    win::UsePresenter(std::move(presenter), haveScript);
    win::InstallResources(Resources());
    // The program's drive C: is the directory it starts in.
    std::error_code ec;
    const std::filesystem::path before = std::filesystem::current_path(ec);
    if (!startDir.empty()) {
        // Throws if the directory cannot be entered, before the application is created.
        std::filesystem::current_path(startDir);
    }
    win::BWCCStartup();
    win::SetFrameworkMessageBox(RecordingBox);
    Record record;
    g_record = &record;
    {
        // The inner block destroys the application while g_record still points at the record, so
        // handlers called during teardown can write to it.
        TTestApp app;
        app.Run();
    }
    g_record = nullptr;
    if (!startDir.empty()) {
        // The error code keeps a failed return to the old directory from throwing away the
        // finished record.
        std::filesystem::current_path(before, ec);
    }
    return record;
}

}  // namespace testapp
