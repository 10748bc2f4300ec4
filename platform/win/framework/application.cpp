// The application object: start-up steps, the main window, the message loop, modal dialogs
// run for the program, and the framework's own error box.
#include <cstdio>

#include "platform/win/framework/standard_dialogs.h"
#include "platform/win/owl.h"

namespace win {
namespace {

// The one program's instance handle: below the first allocated handle, so it is never reused.
constexpr HINSTANCE kProgramInstance = 0x00F0;

TApplication*& TheApplication() {
    static TApplication* app = nullptr;
    return app;
}

}  // namespace

HINSTANCE ProgramInstance() { return kProgramInstance; }
int ProgramCmdShow() { return SW_SHOWNORMAL; }

TModule::TModule(LPCSTR name, HINSTANCE instance)
    : Name(name ? name : ""), hInstance(instance ? instance : kProgramInstance) {}
TModule::~TModule() = default;

TWindowsObject* TModule::MakeWindow(TWindowsObject* window) {
    if (!window) {
        return nullptr;
    }
    if (window->Create()) {
        return window;
    }
    Error(window->Status ? window->Status : EM_INVALIDWINDOW);
    delete window;
    return nullptr;
}

int TModule::ExecDialog(TWindowsObject* dialog) {
    auto* d = dynamic_cast<TDialog*>(dialog);
    if (!d) {
        delete dialog;
        return IDCANCEL;
    }
    int result = d->Execute();
    if (result < 0) {
        Error(EM_INVALIDWINDOW);
        result = IDCANCEL;
    }
    delete d;
    return result;
}

void TModule::Error(int errorCode) {
    char text[64];
    std::snprintf(text, sizeof text, "Error code = %d. Continue?", errorCode);
    if (FrameworkMessageBox(0, text, "Application Error", MB_YESNO | MB_ICONSTOP) == IDNO) {
        PostQuitMessage(0);
    }
}

TApplication::TApplication(LPCSTR name, HINSTANCE instance, HINSTANCE prevInstance, LPCSTR cmdLine,
                           int cmdShow)
    : TModule(name, instance),
      hPrevInstance(prevInstance),
      lpCmdLine(cmdLine ? cmdLine : ""),
      nCmdShow(cmdShow) {
    TheApplication() = this;
}

TApplication::~TApplication() {
    delete MainWindow;
    MainWindow = nullptr;
    if (TheApplication() == this) {
        TheApplication() = nullptr;
    }
}

TApplication* TApplication::Current() { return TheApplication(); }

void TApplication::Run() {
    TheApplication() = this;
    BeginProgram(Name.c_str());
    AddStandardDialogs();
    if (!hPrevInstance) {
        InitApplication();
    }
    if (Status == 0) {
        InitInstance();
    }
    if (Status == 0) {
        MessageLoop();
    }
    // A run ended from outside (the window closed, no script) still closes the main window
    // the ordinary way, so its responses to WM_DESTROY run before the object goes.
    if (MainWindow && MainWindow->HWindow) {
        MainWindow->Destroy();
    }
    delete MainWindow;
    MainWindow = nullptr;
    FinishProgram();
}

void TApplication::InitApplication() {}

void TApplication::InitInstance() {
    InitMainWindow();
    if (!MainWindow) {
        Status = EM_INVALIDMAINWINDOW;
        return;
    }
    MainWindow = MakeWindow(MainWindow);
    if (!MainWindow) {
        Status = EM_INVALIDMAINWINDOW;
        return;
    }
    MainWindow->Show(nCmdShow);
}

void TApplication::InitMainWindow() { MainWindow = new TWindow(nullptr, Name.c_str()); }

void TApplication::MessageLoop() {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (!ProcessAppMsg(msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

BOOL TApplication::ProcessAppMsg(MSG& /*msg*/) { return FALSE; }

BOOL TApplication::CanClose() { return MainWindow ? MainWindow->CanClose() : TRUE; }

}  // namespace win
