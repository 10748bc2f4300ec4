// Lookit's main window and application: the menu, the Open command with its file dialog and
// error box, the About box, the zoom commands, and the rule that keeps the picture window
// fitted into the client area.
#pragma once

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

    void CmOpen(win::TMessage& msg);
    void CmAbout(win::TMessage& msg);
    void CmZoomIn(win::TMessage& msg);
    void CmZoomOut(win::TMessage& msg);
    void CmActualSize(win::TMessage& msg);
    void WmStartup(win::TMessage& msg);
    void WmResize(win::TMessage& msg);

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
    void InitMainWindow() override;
    // After the main window is shown, the About box is asked for, so that it opens by itself
    // as soon as the message loop runs.
    void InitInstance() override;
};

// The whole program: resources, the custom-control library, the application. Returns the exit
// code.
int RunLookit();

}  // namespace lookit
