// The framework's window objects: binding handles to objects, message dispatch by number and
// command id, set-up, closing and destruction with the children, painting with the scroller.
#include <algorithm>
#include <map>

#include "platform/win/owl.h"

namespace win {

// Connects window handles to C++ objects and carries each message to the object's handlers.
// StdWndProc looks the handle up, binding a new window to the object named by Creating() on its
// first message, and calls the virtual Dispatch. Dispatch tries the registered responses first,
// then the built-in handlers, then DefWindowProc. Parents own their children through ChildList,
// and closing a window ends in deletion of its object. Handles and objects therefore have separate
// lifetimes, joined by AttachHandle and parted by DetachHandle.
BOOL BWCCClassNames = FALSE;

namespace {

constexpr char kWindowClassName[] = "OWLWindow";

// Kept in a function so that the map exists at first use, whatever order static objects are built
// in.
std::map<HWND, TWindowsObject*>& Objects() {
    static std::map<HWND, TWindowsObject*> objects;
    return objects;
}

MessageBoxFn& FrameworkBox() {
    static MessageBoxFn fn = nullptr;
    return fn;
}

}  // namespace

void SetFrameworkMessageBox(MessageBoxFn fn) { FrameworkBox() = fn; }

int FrameworkMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Without a replacement function, or after setting it back to null, the ordinary MessageBox is
    // used.
    return FrameworkBox() ? FrameworkBox()(owner, text, caption, type)
                          : MessageBox(owner, text, caption, type);
}

// ---------------------------------------------------------------------------------------------
TWindowsObject::TWindowsObject(TWindowsObject* parent, TModule* module) : Parent(parent) {
    // An explicit module wins, then the parent's, then the running application.
    Module = module ? module : parent ? parent->Module : TApplication::Current();
    if (Parent) {
        // From here on the parent owns this object and deletes it in its destructor.
        Parent->ChildList.push_back(this);
    }
}

TWindowsObject::~TWindowsObject() {
    // Works on a copy, because each child's destructor erases itself from ChildList and would
    // upset a loop over the list itself.
    std::vector<TWindowsObject*> kids = ChildList;
    for (TWindowsObject* k : kids) {
        delete k;
    }
    if (HWindow) {
        HWND h = HWindow;
        // Detached before the window is destroyed, so the messages DestroyWindow sends no longer
        // reach an object whose derived parts are already gone.
        DetachHandle();
        DestroyWindow(h);
    }
    if (Parent) {
        auto& sib = Parent->ChildList;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    if (TApplication* app = TApplication::Current(); app && app->MainWindow == this) {
        app->MainWindow = nullptr;
    }
    // A deleted object must not stay here, or the next new window would be bound to it.
    if (Creating() == this) {
        Creating() = nullptr;
    }
}

// The object whose CreateWindow call is under way. Create sets it and StdWndProc clears it when
// the first message arrives; it returns a reference so both can assign to it.
TWindowsObject*& TWindowsObject::Creating() {
    static TWindowsObject* creating = nullptr;
    return creating;
}

// Null when the module is not an application, so callers test the result before using it.
TApplication* TWindowsObject::GetApplication() const { return dynamic_cast<TApplication*>(Module); }

void TWindowsObject::SetupWindow() {
    std::vector<TWindowsObject*> kids = ChildList;
    for (TWindowsObject* k : kids) {
        if (k->AutoCreate && !k->HWindow && !k->Create()) {
            // A child that fails is recorded in Status, and the remaining children are still
            // created.
            Status = EM_INVALIDCHILD;
        }
    }
}

BOOL TWindowsObject::CanClose() {
    for (TWindowsObject* c : ChildList) {
        // Children without a window are not asked, and the first refusal ends the search.
        if (c->HWindow && !c->CanClose()) {
            return FALSE;
        }
    }
    return TRUE;
}

void TWindowsObject::CloseWindow() {
    TApplication* app = GetApplication();
    bool main = app && app->MainWindow == this;
    // For the main window the question goes to the application, since closing it ends the program.
    if (main ? app->CanClose() : CanClose()) {
        ShutDownWindow();
    }
}

void TWindowsObject::ShutDownWindow() {
    // Destroying the window first, while the object is still whole and attached, lets WM_DESTROY
    // and WM_NCDESTROY reach its own handlers. The latter clears HWindow, so the destructor does
    // not destroy the window again.
    Destroy();
    // The object must come from new, and no caller may touch it after this, including code that
    // returns from CloseWindow.
    delete this;
}

void TWindowsObject::Destroy() {
    if (HWindow) {
        DestroyWindow(HWindow);
    }
}

void TWindowsObject::Show(int showCommand) {
    if (HWindow) {
        ShowWindow(HWindow, showCommand);
    }
}

void TWindowsObject::RespondTo(UINT message, Response response) {
    // A second response for the same message replaces the first.
    MessageResponses[message] = std::move(response);
}
void TWindowsObject::RespondToCommand(UINT id, Response response) {
    CommandResponses[id] = std::move(response);
}

bool TWindowsObject::RunResponse(TMessage& msg) {
    if (msg.Message == WM_COMMAND) {
        return false;  // commands go by id in WMCommand
    }
    auto it = MessageResponses.find(msg.Message);
    if (it == MessageResponses.end()) {
        return false;
    }
    Response r = it->second;  // the response may delete this object
    r(msg);
    return true;
}

void TWindowsObject::Dispatch(TMessage& msg) {
    // A registered response replaces the built-in handling altogether; if it wants the default as
    // well, it must call it itself.
    if (RunResponse(msg)) {
        return;
    }
    switch (msg.Message) {
        case WM_COMMAND:
            WMCommand(msg);
            break;
        case WM_CLOSE:
            WMClose(msg);
            break;
        case WM_DESTROY:
            WMDestroy(msg);
            break;
        case WM_NCDESTROY:
            WMNCDestroy(msg);
            break;
        default:
            DefWndProc(msg);
            break;
    }
}

void TWindowsObject::DefWndProc(TMessage& msg) {
    msg.Result = DefWindowProc(msg.Receiver, msg.Message, msg.WParam, msg.LParam);
}

void TWindowsObject::DefCommandProc(TMessage& msg) {
    if (msg.WParam == CM_EXIT) {
        CMExit(msg);
    } else {
        DefWndProc(msg);
    }
}

void TWindowsObject::DefChildProc(TMessage& msg) { DefWndProc(msg); }

void TWindowsObject::WMCommand(TMessage& msg) {
    // The lookup goes by id alone, so a menu item and a control with the same id share one
    // response.
    auto it = CommandResponses.find(msg.WParam);
    if (it != CommandResponses.end()) {
        Response r = it->second;
        r(msg);
        return;
    }
    // The low word of lParam is the control's window handle for a notification, and zero for a
    // menu or accelerator command.
    if (msg.LP_Lo() != 0) {
        DefChildProc(msg);
    } else {
        DefCommandProc(msg);
    }
}

void TWindowsObject::WMClose(TMessage& /*msg*/) { CloseWindow(); }

void TWindowsObject::WMDestroy(TMessage& msg) {
    TApplication* app = GetApplication();
    if (app && app->MainWindow == this) {
        // Ends the message loop, for the main window only; other windows can go without stopping
        // the program.
        PostQuitMessage(0);
    }
    DefWndProc(msg);
}

void TWindowsObject::WMNCDestroy(TMessage& msg) {
    DefWndProc(msg);
    // WM_NCDESTROY is the last message a window gets, so the handle is dropped only after the
    // default handling. With HWindow at zero, Create can make a new window for the same object.
    DetachHandle();
}

void TWindowsObject::CMExit(TMessage& msg) {
    TApplication* app = GetApplication();
    if (app && app->MainWindow == this) {
        CloseWindow();
    } else {
        DefWndProc(msg);
    }
}

TWindowsObject* TWindowsObject::FromHandle(HWND window) {
    auto it = Objects().find(window);
    return it == Objects().end() ? nullptr : it->second;
}

void TWindowsObject::AttachHandle(HWND window) {
    HWindow = window;
    Objects()[window] = this;
}

void TWindowsObject::DetachHandle() {
    if (HWindow) {
        Objects().erase(HWindow);
    }
    HWindow = 0;
}

LRESULT TWindowsObject::StdWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindowsObject* obj = FromHandle(window);
    // Messages arrive before CreateWindow has returned a handle, so the first one for an unknown
    // handle binds it. By the time WM_CREATE runs SetupWindow, HWindow is already valid.
    if (!obj && Creating()) {
        obj = Creating();
        Creating() = nullptr;
        obj->AttachHandle(window);
    }
    if (!obj) {
        return DefWindowProc(window, message, wParam, lParam);
    }
    TMessage msg;
    msg.Receiver = window;
    msg.Message = message;
    msg.WParam = wParam;
    msg.LParam = lParam;
    obj->Dispatch(msg);
    // Dispatch may have deleted obj, as WM_CLOSE does, so only the local message is read here.
    return msg.Result;
}

// ---------------------------------------------------------------------------------------------
TWindow::TWindow(TWindowsObject* parent, LPCSTR title, TModule* module)
    : TWindowsObject(parent, module) {
    Title = title ? title : "";
    Attr.Style = parent ? (WS_CHILD | WS_VISIBLE) : WS_OVERLAPPEDWINDOW;
}

TWindow::~TWindow() {
    // The window owns its scroller, which must therefore be allocated with new.
    delete Scroller;
    Scroller = nullptr;
}

LPCSTR TWindow::GetClassName() { return kWindowClassName; }

void TWindow::GetWindowClass(WNDCLASS& wc) {
    wc = WNDCLASS{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = StdWndProc;
    wc.hInstance = Module ? Module->hInstance : ProgramInstance();
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // Windows takes a system colour number plus one in place of a brush handle.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = GetClassName();
}

BOOL TWindow::Register() {
    WNDCLASS existing;
    LPCSTR name = GetClassName();
    // A name that is already registered is accepted as it stands, so a window type that changes
    // GetWindowClass also needs a class name of its own.
    if (GetClassInfo(Module ? Module->hInstance : ProgramInstance(), name, &existing)) {
        return TRUE;
    }
    WNDCLASS wc;
    GetWindowClass(wc);
    // Set again after the virtual call, so the name registered is the one that was looked up and
    // that Create will use.
    wc.lpszClassName = name;
    if (!wc.lpfnWndProc) {
        wc.lpfnWndProc = StdWndProc;
    }
    return RegisterClass(&wc) ? TRUE : FALSE;
}

BOOL TWindow::Create() {
    if (HWindow) {
        return TRUE;
    }
    if (!Register()) {
        Status = EM_INVALIDWINDOW;
        return FALSE;
    }
    HWND parent = Parent ? Parent->HWindow : 0;
    bool child = (Attr.Style & WS_CHILD) != 0;
    // Windows cannot make a child without a parent window, so the parent has to be created first.
    if (child && !parent) {
        Status = EM_INVALIDCHILD;
        return FALSE;
    }
    Creating() = this;
    // WM_CREATE is handled inside this call, so the children are set up before it returns. A
    // failed child leaves its mark in Status, yet Create still returns TRUE. For a child window
    // the menu argument carries the control id.
    HWND h = CreateWindow(GetClassName(), Title.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W, Attr.H,
                          parent, child ? static_cast<HMENU>(Attr.Id) : Attr.Menu,
                          Module ? Module->hInstance : ProgramInstance(), Attr.Param);
    // Still set if creation failed before any message came; left there, it would capture the next
    // unrelated window.
    if (Creating() == this) {
        Creating() = nullptr;
    }
    if (!h) {
        HWindow = 0;
        Status = EM_INVALIDWINDOW;
        return FALSE;
    }
    return TRUE;
}

void TWindow::SetupWindow() {
    TWindowsObject::SetupWindow();
    if (Scroller) {
        // Ranges go before page sizes, because setting a range can show or hide a bar and so
        // change the client area being measured.
        Scroller->SetSBarRange();
        Scroller->SetPageSize();
    }
}

void TWindow::Paint(HDC /*dc*/, PAINTSTRUCT& /*paint*/) {}

void TWindow::WMPaint(TMessage& msg) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(HWindow, &ps);
    if (Scroller) {
        // BeginView must come before Paint, as it moves the origin that Paint draws from.
        Scroller->BeginView(dc, ps);
    }
    Paint(dc, ps);
    if (Scroller) {
        Scroller->EndView();
    }
    EndPaint(HWindow, &ps);
    msg.Result = 0;
}

void TWindow::WMSize(TMessage& msg) {
    if (Scroller && msg.WParam != SIZE_MINIMIZED) {
        Scroller->SetPageSize();
    }
    // Only the normal size is remembered, so Attr never takes on the size of an icon or a
    // maximized window.
    if (msg.WParam == SIZE_RESTORED && HWindow && !IsIconic(HWindow)) {
        RECT r;
        GetWindowRect(HWindow, &r);
        Attr.W = static_cast<int16_t>(r.right - r.left);
        Attr.H = static_cast<int16_t>(r.bottom - r.top);
    }
    DefWndProc(msg);
}

void TWindow::WMMove(TMessage& msg) {
    if (HWindow && !IsIconic(HWindow) && !IsZoomed(HWindow)) {
        RECT r;
        GetWindowRect(HWindow, &r);
        POINT p;
        p.x = r.left;
        p.y = r.top;
        if ((Attr.Style & WS_CHILD) && Parent && Parent->HWindow) {
            // A child's position is relative to its parent's client area, which is the form
            // CreateWindow expects if the window is made again from Attr.
            ScreenToClient(Parent->HWindow, &p);
        }
        Attr.X = p.x;
        Attr.Y = p.y;
    }
    DefWndProc(msg);
}

void TWindow::WMHScroll(TMessage& msg) {
    if (Scroller) {
        // The thumb position travels in one 16-bit word, which is why the scroller scales long
        // ranges to at most 32767.
        Scroller->HScroll(msg.WParam, static_cast<int16_t>(msg.LP_Lo()));
    } else {
        DefWndProc(msg);
    }
}

void TWindow::WMVScroll(TMessage& msg) {
    if (Scroller) {
        Scroller->VScroll(msg.WParam, static_cast<int16_t>(msg.LP_Lo()));
    } else {
        DefWndProc(msg);
    }
}

void TWindow::WMLButtonDown(TMessage& msg) {
    if (Scroller && Scroller->AutoMode) {
        // With the mouse captured, moves outside the window keep arriving, and AutoScroll depends
        // on them.
        SetCapture(HWindow);
    }
    DefWndProc(msg);
}

void TWindow::WMLButtonUp(TMessage& msg) {
    // Released only if this window holds the capture, so a capture taken by another window is left
    // alone.
    if (Scroller && Scroller->AutoMode && GetCapture() == HWindow) {
        ReleaseCapture();
    }
    DefWndProc(msg);
}

void TWindow::WMMouseMove(TMessage& msg) {
    if (Scroller && Scroller->AutoMode && GetCapture() == HWindow) {
        Scroller->AutoScroll();
    }
    DefWndProc(msg);
}

void TWindow::Dispatch(TMessage& msg) {
    if (RunResponse(msg)) {
        return;
    }
    switch (msg.Message) {
        case WM_CREATE:
            SetupWindow();
            msg.Result = 0;
            break;
        case WM_PAINT:
            WMPaint(msg);
            break;
        case WM_SIZE:
            WMSize(msg);
            break;
        case WM_MOVE:
            WMMove(msg);
            break;
        case WM_HSCROLL:
            WMHScroll(msg);
            break;
        case WM_VSCROLL:
            WMVScroll(msg);
            break;
        case WM_LBUTTONDOWN:
            WMLButtonDown(msg);
            break;
        case WM_LBUTTONUP:
            WMLButtonUp(msg);
            break;
        case WM_MOUSEMOVE:
            WMMouseMove(msg);
            break;
        default:
            // The base class looks for a response again, but the search above has just failed, so
            // it goes on to its own handlers.
            TWindowsObject::Dispatch(msg);
            break;
    }
}

}  // namespace win
