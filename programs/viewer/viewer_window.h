// Lookit's main window and application: the menu, the Open command with its file dialog and
// error box, the About box, the zoom commands, and the rule that keeps the picture window
// fitted into the client area.
#pragma once

#include <string>

#include "platform/win/owl.h"
#include "programs/viewer/picture_window.h"

namespace lookit {

inline constexpr char kProgramName[] = "Lookit";

class TViewerWindow : public win::TWindow {
public:
    TViewerWindow(win::TWindowsObject* parent, win::LPCSTR title);

    TPictureSizes Sizes;
    // The open picture's window: a child the framework owns, gone when it is closed.
    TPictureWindow* Picture = nullptr;

    win::LPCSTR GetClassName() override;
    void GetWindowClass(win::WNDCLASS& wc) override;
    void SetupWindow() override;

    // A picture to open as soon as the window is up instead of the About box (Lookit started
    // with a file); empty for none.
    std::string StartFile;

    void CmOpen(win::TMessage& msg);
    // Opens the picture at a DOS path (or a host path) in a new picture window; a failure is
    // answered by the error box and leaves no picture.
    void OpenPicture(const std::string& path);
    void CmAbout(win::TMessage& msg);
    void CmZoomIn(win::TMessage& msg);
    void CmZoomOut(win::TMessage& msg);
    void CmActualSize(win::TMessage& msg);
    void WmStartup(win::TMessage& msg);
    void WmResize(win::TMessage& msg);
    // A file dropped on the window opens as if chosen in File Open.
    void WmDropFiles(win::TMessage& msg);

    void GrayZoomCommands();
    void EnableZoomCommands();

private:
    void SetZoomCommands(win::UINT state);
    // Fits the picture window into the client area, 10 pixels in from every edge.
    void FitPictureToClient();
    void ClosePicture();
    void Zoom(void (TPictureSizes::*rule)());
};

class TViewerApp : public win::TApplication {
public:
    using win::TApplication::TApplication;
    std::string StartFile;  // see TViewerWindow::StartFile
    void InitMainWindow() override;
    // After the main window is shown, the About box (or the start file's picture) is asked
    // for, so that it opens by itself as soon as the message loop runs.
    void InitInstance() override;
};

// The whole program: resources, the custom-control library, the application. With a file (a
// host path) the picture opens at the start and drive C: is rooted at its folder. Returns the
// exit code.
int RunLookit(const char* file = nullptr);
// Roots drive C: at the folder of a picture named at the start (a host path) and gives the name
// to open it by: its DOS path there, or its host path when its folder is not there.
std::string StartPicture(const std::string& file);

}  // namespace lookit
