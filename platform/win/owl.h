// The application framework: an application object with its main-window step and message
// loop, window objects whose responses are found by message number and command id, the
// scroller, modal dialogs and the standard file-open dialog.
//
// A window object answers a message in this order: a response the program registered for
// that message (or, for WM_COMMAND, for that command id), else the framework's own virtual
// handler (WMSize, WMPaint, ...), which a descendant may also override, else DefWndProc.
//
//     class TMainWindow : public win::TWindow {
//     public:
//         TMainWindow() : TWindow(nullptr, "Demo") {
//             RespondToCommand(101, &TMainWindow::CmOpen);
//             RespondTo(win::WM_SIZE, &TMainWindow::WmResize);
//         }
//         void CmOpen(win::TMessage&);
//         void WmResize(win::TMessage& msg) { TWindow::WMSize(msg); ... }
//     };
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/windows.h"

namespace win {

// The framework's exit command: closes the main window, which ends the program.
constexpr UINT CM_EXIT = 24340;

// Standard dialog templates; with BWCCClassNames set the BWCC-styled ones (+3) are used.
constexpr int SD_FILEOPEN = 32512;
constexpr int SD_FILESAVE = 32513;
constexpr int SD_INPUTDIALOG = 32514;
constexpr int SD_BNFILEOPEN = 32515;
constexpr int SD_BNFILESAVE = 32516;
constexpr int SD_BNINPUTDIALOG = 32517;

// Longest path (with its NUL) the file dialog writes into the caller's buffer.
constexpr int MAXPATH = 80;

// Framework error codes passed to TModule::Error.
constexpr int EM_INVALIDCHILD = -1, EM_INVALIDCLIENT = -2, EM_INVALIDMAINWINDOW = -3,
              EM_INVALIDMODULE = -4, EM_INVALIDWINDOW = -5, EM_OUTOFMEMORY = -6;

// Switch for BWCC-styled standard dialogs (set by BWCC's start-up step, bwcc.h).
extern BOOL BWCCClassNames;

// The message box the framework's own error boxes use; BWCC's start-up step installs its own.
using MessageBoxFn = int (*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void SetFrameworkMessageBox(MessageBoxFn fn);
int FrameworkMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// One message as the framework hands it to a response. Result is what the window procedure
// returns (0 unless a response sets it).
struct TMessage {
    HWND Receiver = 0;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;

    WORD LP_Lo() const { return LOWORD(static_cast<DWORD>(LParam)); }
    WORD LP_Hi() const { return HIWORD(static_cast<DWORD>(LParam)); }
};
using RTMessage = TMessage&;

class TModule;
class TApplication;
class TScroller;

// The base of window and dialog objects: the window handle, the parent and child objects,
// creation, closing and message dispatch.
class TWindowsObject {
public:
    explicit TWindowsObject(TWindowsObject* parent, TModule* module = nullptr);
    // Deletes the child objects, destroys the window if it still exists and leaves the
    // parent's child list.
    virtual ~TWindowsObject();
    TWindowsObject(const TWindowsObject&) = delete;
    TWindowsObject& operator=(const TWindowsObject&) = delete;

    HWND HWindow = 0;
    TWindowsObject* Parent = nullptr;
    std::string Title;
    int Status = 0;  // 0, or an EM_ code when construction or creation failed

    TModule* GetModule() const { return Module; }
    TApplication* GetApplication() const;

    // Makes the interface element; TRUE on success.
    virtual BOOL Create() = 0;
    // Called once the window exists (WM_CREATE): creates the auto-create children.
    virtual void SetupWindow();
    // Whether the window may close: asks every child.
    virtual BOOL CanClose();
    // Closes the window if CanClose agrees (the main window: if the application agrees).
    virtual void CloseWindow();
    // Destroys the window and deletes this object.
    virtual void ShutDownWindow();
    // Destroys the window (and so its children's windows); the object stays.
    virtual void Destroy();
    virtual void Show(int showCommand);

    // Responses registered by message number or by command id.
    using Response = std::function<void(TMessage&)>;
    void RespondTo(UINT message, Response response);
    void RespondToCommand(UINT id, Response response);
    template <class T>
    void RespondTo(UINT message, void (T::*fn)(TMessage&)) {
        T* self = static_cast<T*>(this);
        RespondTo(message, [self, fn](TMessage& m) { (self->*fn)(m); });
    }
    template <class T>
    void RespondToCommand(UINT id, void (T::*fn)(TMessage&)) {
        T* self = static_cast<T*>(this);
        RespondToCommand(id, [self, fn](TMessage& m) { (self->*fn)(m); });
    }

    // Routes one message: a registered response, else the virtual handler, else DefWndProc.
    virtual void Dispatch(TMessage& msg);
    virtual void DefWndProc(TMessage& msg);
    virtual void DefCommandProc(TMessage& msg);
    virtual void DefChildProc(TMessage& msg);

    // The framework's own handlers.
    virtual void WMCommand(TMessage& msg);
    virtual void WMClose(TMessage& msg);
    virtual void WMDestroy(TMessage& msg);
    virtual void WMNCDestroy(TMessage& msg);
    virtual void CMExit(TMessage& msg);

    // The object of a window this framework made, or nullptr.
    static TWindowsObject* FromHandle(HWND window);

protected:
    // Binds the handle to this object (the framework's window procedure finds it again).
    void AttachHandle(HWND window);
    void DetachHandle();
    bool RunResponse(TMessage& msg);
    // Window procedure shared by every window this framework makes.
    static LRESULT StdWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The object whose window is being made: the first message binds it.
    static TWindowsObject*& Creating();
    friend class TModule;
    friend class TApplication;

    TModule* Module = nullptr;
    std::vector<TWindowsObject*> ChildList;
    bool AutoCreate = true;
    std::map<UINT, Response> MessageResponses;
    std::map<UINT, Response> CommandResponses;
};

// Creation attributes of a window; the program changes them before the window is made.
struct TWindowAttr {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int16_t X = CW_USEDEFAULT;
    int16_t Y = 0;
    int16_t W = CW_USEDEFAULT;
    int16_t H = 0;
    LPVOID Param = nullptr;
    HMENU Menu = 0;  // menu bar of a top-level window
    int Id = 0;      // control id of a child window
};

class TWindow : public TWindowsObject {
public:
    // Without a parent the style is WS_OVERLAPPEDWINDOW; with one WS_CHILD | WS_VISIBLE.
    TWindow(TWindowsObject* parent, LPCSTR title, TModule* module = nullptr);
    ~TWindow() override;

    TWindowAttr Attr;
    TScroller* Scroller = nullptr;  // owned: deleted with the window object

    // Window class: name and settings. The defaults: class styles CS_HREDRAW | CS_VREDRAW,
    // the arrow cursor, the application icon, background COLOR_WINDOW + 1.
    virtual LPCSTR GetClassName();
    virtual void GetWindowClass(WNDCLASS& wc);
    // Registers the class if it is not registered yet.
    BOOL Register();

    BOOL Create() override;
    void SetupWindow() override;

    // Called between BeginPaint and EndPaint, after the scroller moved the viewport origin.
    virtual void Paint(HDC dc, PAINTSTRUCT& paint);

    virtual void WMPaint(TMessage& msg);
    // Records the new outer size (normal size changes) and lets the scroller adjust.
    virtual void WMSize(TMessage& msg);
    virtual void WMMove(TMessage& msg);
    virtual void WMHScroll(TMessage& msg);
    virtual void WMVScroll(TMessage& msg);
    virtual void WMLButtonDown(TMessage& msg);
    virtual void WMLButtonUp(TMessage& msg);
    virtual void WMMouseMove(TMessage& msg);

    void Dispatch(TMessage& msg) override;
};

// Scrolls a window's contents: positions and ranges in units (here mostly pixels), the scroll
// bars kept in step, and the paint origin moved by the position.
class TScroller {
public:
    TScroller(TWindow* window, int xUnit, int yUnit, LONG xRange, LONG yRange);
    virtual ~TScroller();
    TScroller(const TScroller&) = delete;
    TScroller& operator=(const TScroller&) = delete;

    TWindow* Window;
    LONG XPos = 0, YPos = 0;
    LONG XRange, YRange;
    int XUnit, YUnit;
    int XLine = 1, YLine = 1;  // line step in units
    int XPage = 1, YPage = 1;  // page step in units: one client width or height
    BOOL AutoMode = TRUE;      // scroll while the left button is held outside the window
    BOOL TrackMode = TRUE;     // scroll live while a thumb is dragged
    BOOL AutoOrg = TRUE;       // move the paint origin by the position
    BOOL HasHScrollBar, HasVScrollBar;

    // Sets the ranges (scroll bar ranges capped at 32767) and clamps the position into them.
    void SetRange(LONG xRange, LONG yRange);
    // Page steps from the client size; called on every size change.
    virtual void SetPageSize();
    virtual void SetSBarRange();
    virtual void ScrollTo(LONG x, LONG y);
    void ScrollBy(LONG dx, LONG dy) { ScrollTo(XPos + dx, YPos + dy); }
    virtual void HScroll(UINT code, int thumbPos);
    virtual void VScroll(UINT code, int thumbPos);
    // Called while the left button is held and the mouse moves: scrolls toward the mouse when
    // it is outside the client area.
    virtual void AutoScroll();
    // Paint set-up: moves the viewport origin to minus the scroll position (AutoOrg).
    virtual void BeginView(HDC dc, PAINTSTRUCT& paint);
    virtual void EndView();
};

// A dialog from a template named or numbered in the resources.
class TDialog : public TWindowsObject {
public:
    TDialog(TWindowsObject* parent, LPCSTR name, TModule* module = nullptr);
    TDialog(TWindowsObject* parent, int resourceId, TModule* module = nullptr);
    ~TDialog() override;

    std::string TemplateName;  // empty when the template is a number
    int TemplateId = 0;
    BOOL IsModal = FALSE;

    // Runs the dialog modally; its result (IDOK, IDCANCEL, ...) or -1 when the template is
    // missing. The caller still owns the object (TModule::ExecDialog deletes it).
    virtual int Execute();
    // Makes the dialog modeless.
    BOOL Create() override;

    void SetupWindow() override;
    void CloseWindow() override;
    virtual void CloseWindow(int result);
    void ShutDownWindow() override;
    virtual void ShutDownWindow(int result);
    void Destroy() override;
    virtual void Destroy(int result);

    // Responses to the standard buttons: Ok asks CanClose, then ends with IDOK.
    virtual void Ok(TMessage& msg);
    virtual void Cancel(TMessage& msg);
    virtual void WMInitDialog(TMessage& msg);

    HWND GetItemHandle(int id);

    void WMCommand(TMessage& msg) override;
    void DefWndProc(TMessage& msg) override;
    void Dispatch(TMessage& msg) override;

protected:
    LPCSTR TemplateRef() const;
    static BOOL StdDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    int Result = 0;
    bool DefaultUsed = false;  // the message went on to the dialog manager's default
};

// The file-open (and save-as) dialog: an edit line for the name or pattern, the current
// directory, the files matching the pattern and the directories of the current one. On OK the
// chosen file's full path, lower-cased, is left in the caller's buffer (MAXPATH bytes); a name
// typed without an extension gets the pattern's extension. A directory or a pattern typed, or
// a directory chosen, is entered and listed instead of closing the dialog. A name that leads to
// no folder (or, in File Open, to no file), or to a drive other than C:, is named in a box and
// the dialog stays where it was; the lists hold only names DOS could have written, and the
// Directories list ends with the drive ("[-c-]").
class TFileDialog : public TDialog {
public:
    TFileDialog(TWindowsObject* parent, int resourceId, LPSTR filePath, TModule* module = nullptr);

    LPSTR FilePath;
    std::string PathName;   // the directory being listed, as a DOS path ("C:\\PICTURES")
    std::string Extension;  // the pattern's extension with its dot, e.g. ".pcx"
    std::string FileSpec;   // the pattern, e.g. "*.pcx"
    // File Open: OK takes only a file that is there (File Save As takes a new name too).
    bool MustExist = false;

    BOOL CanClose() override;
    void SetupWindow() override;
    void WMCommand(TMessage& msg) override;

protected:
    void UpdateListBoxes();
    void SelectFromList(int listId, bool activate);

    // The real names behind the lists' rows (the lists show them in lower case), in row order.
    std::vector<std::string> FileNames, DirNames;
};

class TModule {
public:
    TModule(LPCSTR name, HINSTANCE instance);
    virtual ~TModule();
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    std::string Name;
    HINSTANCE hInstance;
    int Status = 0;

    // Creates the window of a window object; on failure reports it in the framework's error
    // box, deletes the object and returns nullptr.
    TWindowsObject* MakeWindow(TWindowsObject* window);
    // Runs a dialog modally, deletes the object and returns the result (IDCANCEL when the
    // dialog could not be made).
    int ExecDialog(TWindowsObject* dialog);
    // The framework's error box for its own run-time errors.
    virtual void Error(int errorCode);
};

class TApplication : public TModule {
public:
    explicit TApplication(LPCSTR name, HINSTANCE instance = 0, HINSTANCE prevInstance = 0,
                          LPCSTR cmdLine = "", int cmdShow = SW_SHOWNORMAL);
    ~TApplication() override;

    TWindowsObject* MainWindow = nullptr;
    HINSTANCE hPrevInstance;
    std::string lpCmdLine;
    int nCmdShow;

    // Start-up steps, message loop and shut-down: InitApplication (first instance only),
    // InitInstance (InitMainWindow, then the main window made and shown with nCmdShow), the
    // message loop until the main window is destroyed, then the main window object deleted,
    // the program's classes removed and the presenter told the program ended.
    virtual void Run();
    virtual void InitApplication();
    virtual void InitInstance();
    // Makes the main window object (MainWindow); the default a plain TWindow titled Name.
    virtual void InitMainWindow();
    virtual void MessageLoop();
    virtual BOOL ProcessAppMsg(MSG& msg);
    // Whether the application may end: asks the main window.
    virtual BOOL CanClose();

    // The application object running now (nullptr outside Run).
    static TApplication* Current();
};

}  // namespace win
