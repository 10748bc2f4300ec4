// Lookit's main window and application object.
#include "programs/viewer/viewer_window.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/win/bwcc.h"
#include "platform/win/dos_names.h"
#include "programs/viewer/pcx_dib.h"
#include "programs/viewer/resources.h"

namespace lookit {

namespace {

constexpr int16_t kWindowWidth = 640;
constexpr int16_t kWindowHeight = 480;
constexpr int16_t kPictureMargin = 10;  // gray border left round the picture window
constexpr win::COLORREF kBackground = win::RGB(130, 130, 130);
inline constexpr char kFilePattern[] = "*.pcx";

// These commands need an open picture, so they are grayed and enabled together; an id added to the
// View menu for the picture belongs here too.
const win::UINT kZoomCommands[] = {CM_ZOOMIN, CM_ZOOMOUT, CM_ACTUALSIZE};

// Centred on a screen of the given size, but never off its top-left corner.
int16_t CentredOrigin(int screen, int16_t size) {
    // On a screen 1024 wide, a 640 wide window starts at 512 - 320 = 192. On one 320 wide the sum
    // is 160 - 320 = -160, which is returned as 0.
    const int16_t origin =
        static_cast<int16_t>(static_cast<int16_t>(screen) / 2 - static_cast<int16_t>(size / 2));
    return origin < 0 ? int16_t{0} : origin;
}

}  // namespace

TViewerWindow::TViewerWindow(win::TWindowsObject* parent, win::LPCSTR title)
    : win::TWindow(parent, title) {
    const int cx = win::GetSystemMetrics(win::SM_CXSCREEN);
    const int cy = win::GetSystemMetrics(win::SM_CYSCREEN);
    Attr.Menu = win::LoadMenu(win::ProgramInstance(), kMenuName);
    Attr.W = kWindowWidth;
    Attr.H = kWindowHeight;
    Attr.X = CentredOrigin(cx, kWindowWidth);
    Attr.Y = CentredOrigin(cy, kWindowHeight);
    Picture = nullptr;

    RespondToCommand(CM_OPEN, &TViewerWindow::CmOpen);
    RespondToCommand(CM_ABOUT, &TViewerWindow::CmAbout);
    RespondToCommand(CM_ZOOMIN, &TViewerWindow::CmZoomIn);
    RespondToCommand(CM_ZOOMOUT, &TViewerWindow::CmZoomOut);
    RespondToCommand(CM_ACTUALSIZE, &TViewerWindow::CmActualSize);
    RespondTo(win::WM_USER, &TViewerWindow::WmStartup);
    RespondTo(win::WM_SIZE, &TViewerWindow::WmResize);
    RespondTo(win::WM_DROPFILES, &TViewerWindow::WmDropFiles);
}

win::LPCSTR TViewerWindow::GetClassName() { return kProgramName; }

void TViewerWindow::GetWindowClass(win::WNDCLASS& wc) {
    // The base class fills the structure first, so that the brush and the icon set below replace
    // its values and not the other way round.
    win::TWindow::GetWindowClass(wc);
    // The class owns its brush from here on; it is only asked for when the class is registered.
    wc.hbrBackground = win::CreateSolidBrush(kBackground);
    wc.hIcon = win::LoadIcon(win::ProgramInstance(), kIconName);
}

void TViewerWindow::SetupWindow() {
    win::TWindow::SetupWindow();
    Sizes.Zoomed = false;
    GrayZoomCommands();
    win::DragAcceptFiles(HWindow, win::TRUE);
}

void TViewerWindow::SetZoomCommands(win::UINT state) {
    // Once the window exists its own menu is asked for; before that, with HWindow still zero, the
    // menu loaded by the constructor is the only one to reach.
    win::HMENU menu = HWindow ? win::GetMenu(HWindow) : Attr.Menu;
    for (win::UINT id : kZoomCommands) {
        win::EnableMenuItem(menu, id, win::MF_BYCOMMAND | state);
    }
}

void TViewerWindow::GrayZoomCommands() { SetZoomCommands(win::MF_GRAYED); }
void TViewerWindow::EnableZoomCommands() { SetZoomCommands(win::MF_ENABLED); }

void TViewerWindow::FitPictureToClient() {
    if (!Picture || !HWindow) {
        return;
    }
    win::RECT r;
    win::GetClientRect(HWindow, &r);
    // A client area of 600 x 400 gives the picture window the origin 10, 10 and at most 580 x 380,
    // the margin being taken off on both sides.
    Picture->FitToArea(static_cast<int16_t>(r.left + kPictureMargin),
                       static_cast<int16_t>(r.top + kPictureMargin),
                       static_cast<int16_t>(r.right - r.left - 2 * kPictureMargin),
                       static_cast<int16_t>(r.bottom - r.top - 2 * kPictureMargin), true);
}

void TViewerWindow::ClosePicture() {
    if (!Picture) {
        return;
    }
    // Picture is cleared before the close, so whatever runs while the window goes away finds no
    // picture here and does not use a window that is closing.
    TPictureWindow* closing = Picture;
    Picture = nullptr;
    closing->CloseWindow();
}

void TViewerWindow::CmOpen(win::TMessage& /*msg*/) {
    char path[win::MAXPATH] = {};
    std::copy(std::begin(kFilePattern), std::end(kFilePattern), path);
    win::TApplication* app = GetApplication();
    if (!app) {
        return;
    }
    if (app->ExecDialog(new win::TFileDialog(this, win::SD_FILEOPEN, path)) != win::IDOK) {
        return;
    }
    OpenPicture(path);
}

void TViewerWindow::OpenPicture(const std::string& path) {
    win::TApplication* app = GetApplication();
    if (!app) {
        return;
    }
    win::HCURSOR previous = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
    GrayZoomCommands();
    ClosePicture();

    // The framework reports a window it could not make in its own box; without a window there
    // is nothing to load into, and the command ends with no picture.
    Picture = static_cast<TPictureWindow*>(app->MakeWindow(new TPictureWindow(this, &Sizes)));
    if (Picture) {
        if (Picture->LoadPicture(path.c_str()) == 1) {
            FitPictureToClient();
            EnableZoomCommands();
        } else if (std::strcmp(ErrorText, kUnableToOpen) == 0) {
            // The file that could not be opened is named under the words.
            const std::string text = std::string(kUnableToOpen) + "\n" + path;
            ErrorBox(HWindow, text.c_str(), kErrorCaption, win::MB_OK | win::MB_ICONEXCLAMATION);
            ClosePicture();
        } else {
            ShowError(HWindow);
            ClosePicture();
        }
    }
    win::SetCursor(previous);
}

void TViewerWindow::CmAbout(win::TMessage& /*msg*/) {
    if (win::TApplication* app = GetApplication()) {
        app->ExecDialog(new win::TDialog(this, kAboutDialogName));
    }
}

void TViewerWindow::WmStartup(win::TMessage& msg) {
    if (StartFile.empty()) {
        CmAbout(msg);
    } else {
        OpenPicture(StartFile);
    }
}

void TViewerWindow::WmDropFiles(win::TMessage& msg) {
    const auto drop = static_cast<win::HDROP>(msg.WParam);
    std::string name(win::DragQueryFile(drop, 0, nullptr, 0), '\0');
    win::DragQueryFile(drop, 0, name.data(), static_cast<win::UINT>(name.size() + 1));
    win::DragFinish(drop);
    if (name.empty()) {
        return;
    }
    // As if chosen in File Open: a picture on drive C: leaves the dialog in its folder.
    if (name.rfind("C:\\", 0) == 0) {
        win::SetCurrentDosDirectory(name.substr(0, std::max<size_t>(name.rfind('\\'), 3)));
    }
    OpenPicture(name);
}

// The rule is a member function of TPictureSizes, which lets three commands share one guard and
// one refit. It changes the Sizes that the picture window borrows by pointer, so no size has to be
// handed over.
void TViewerWindow::Zoom(void (TPictureSizes::*rule)()) {
    if (!Picture) {
        return;
    }
    (Sizes.*rule)();
    FitPictureToClient();
}

void TViewerWindow::CmZoomIn(win::TMessage&) { Zoom(&TPictureSizes::ZoomIn); }
void TViewerWindow::CmZoomOut(win::TMessage&) { Zoom(&TPictureSizes::ZoomOut); }
void TViewerWindow::CmActualSize(win::TMessage&) { Zoom(&TPictureSizes::ActualSize); }

void TViewerWindow::WmResize(win::TMessage& msg) {
    win::TWindow::WMSize(msg);
    // Minimised there is no area to fit into; the next restore fits the picture again.
    if (msg.WParam == win::SIZE_MINIMIZED) {
        return;
    }
    FitPictureToClient();
}

// ---------------------------------------------------------------------------------------------

void TViewerApp::InitMainWindow() {
    auto* window = new TViewerWindow(nullptr, kProgramName);
    window->StartFile = StartFile;
    MainWindow = window;
}

void TViewerApp::InitInstance() {
    win::TApplication::InitInstance();
    if (MainWindow && MainWindow->HWindow) {
        win::PostMessage(MainWindow->HWindow, win::WM_USER, 0, 0);
    }
}

std::string StartPicture(const std::string& file) {
    // Drive C: is rooted at the picture's folder, so File Open starts beside it; a folder that
    // is not there leaves drive C: where it is and the picture is asked for by its host path
    // (and reported as not opened).
    std::error_code ec;
    const std::filesystem::path host = std::filesystem::absolute(file, ec);
    if (ec || host.empty()) {
        return file;
    }
    if (std::filesystem::is_directory(host.parent_path(), ec)) {
        win::SetDriveRoot(host.parent_path().string());
    }
    const std::string dos = win::DosPathOfHost(host.string());
    return dos.empty() ? host.string() : dos;
}

int RunLookit(const char* file) {
    const std::string start = file && *file ? StartPicture(file) : std::string();
    win::InstallResources(Resources());
    win::BWCCStartup();
    TViewerApp app(kProgramName, win::ProgramInstance(), 0, "", win::ProgramCmdShow());
    app.StartFile = start;
    app.Run();
    return 0;
}

}  // namespace lookit
