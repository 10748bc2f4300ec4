// The framework's dialogs: modal and modeless dialogs from templates with the standard OK and
// Cancel responses. The file-open dialog built on them is the file-dialog unit's.
#include "platform/win/framework/standard_dialogs.h"
#include "platform/win/owl.h"

namespace win {

// The name may be a string or a resource number packed into the pointer, as MAKEINTRESOURCE(100)
// gives; the number goes to TemplateId. A null name counts as number 0.
TDialog::TDialog(TWindowsObject* parent, LPCSTR name, TModule* module)
    : TWindowsObject(parent, module) {
    if (IS_INTRESOURCE(name)) {
        TemplateId = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    } else if (name) {
        TemplateName = name;
    }
}

TDialog::TDialog(TWindowsObject* parent, int resourceId, TModule* module)
    : TWindowsObject(parent, module), TemplateId(resourceId) {}

TDialog::~TDialog() = default;

// A stored name wins over the number. The pointer may lead into TemplateName, so it holds only
// while that string is unchanged.
LPCSTR TDialog::TemplateRef() const {
    return TemplateName.empty() ? MAKEINTRESOURCE(static_cast<WORD>(TemplateId))
                                : TemplateName.c_str();
}

// Blocks until the dialog ends. Creating() carries this object to StdDlgProc, which ties it to the
// new window at its first message. A modal dialog doesn't delete itself, so Result can still be
// written afterwards.
int TDialog::Execute() {
    AddStandardDialogs();
    IsModal = TRUE;
    Creating() = this;
    int r = DialogBoxParam(Module ? Module->hInstance : ProgramInstance(), TemplateRef(),
                           Parent ? Parent->HWindow : 0, StdDlgProc, 0);
    // Still set if no message ever came, as when creation failed; left there, the next dialog's
    // window would be tied to this object.
    if (Creating() == this) {
        Creating() = nullptr;
    }
    Result = r;
    return r;
}

BOOL TDialog::Create() {
    AddStandardDialogs();
    IsModal = FALSE;
    Creating() = this;
    HWND h = CreateDialog(Module ? Module->hInstance : ProgramInstance(), TemplateRef(),
                          Parent ? Parent->HWindow : 0, StdDlgProc);
    if (Creating() == this) {
        Creating() = nullptr;
    }
    if (!h) {
        Status = EM_INVALIDWINDOW;
        return FALSE;
    }
    return TRUE;
}

BOOL TDialog::StdDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindowsObject* obj = FromHandle(dialog);
    // The first message for a handle without an object. Creating() is emptied before anything is
    // dispatched, so a dialog opened meanwhile can't claim this one.
    if (!obj && Creating()) {
        auto* pending = dynamic_cast<TDialog*>(Creating());
        Creating() = nullptr;
        if (pending) {
            pending->AttachHandle(dialog);
        }
        obj = pending;
    }
    auto* dlg = dynamic_cast<TDialog*>(obj);
    if (!dlg) {
        return FALSE;
    }
    TMessage msg;
    msg.Receiver = dialog;
    msg.Message = message;
    msg.WParam = wParam;
    msg.LParam = lParam;
    dlg->DefaultUsed = false;
    dlg->Dispatch(msg);
    if (message == WM_INITDIALOG) {
        return msg.Result ? TRUE : FALSE;
    }
    // The object may be gone now (a modeless dialog that closed itself).
    TWindowsObject* still = FromHandle(dialog);
    if (still != obj) {
        return TRUE;
    }
    // Read only once the handle is known to have its object still. FALSE passes the message on to
    // the dialog manager.
    return dlg->DefaultUsed ? FALSE : TRUE;
}

// A response the program registered for the message comes first and replaces the handling below.
void TDialog::Dispatch(TMessage& msg) {
    if (RunResponse(msg)) {
        return;
    }
    switch (msg.Message) {
        case WM_INITDIALOG:
            WMInitDialog(msg);
            break;
        case WM_COMMAND:
            WMCommand(msg);
            break;
        case WM_CLOSE: {
            TMessage m = msg;
            // May delete a modeless dialog, so no member is touched after it.
            Cancel(m);
            break;
        }
        case WM_DESTROY:
            WMDestroy(msg);
            DefaultUsed = true;
            break;
        case WM_NCDESTROY:
            WMNCDestroy(msg);
            DefaultUsed = true;
            break;
        default:
            DefWndProc(msg);
            break;
    }
}

void TDialog::DefWndProc(TMessage& msg) {
    // The dialog manager's own handling follows when the dialog procedure returns FALSE.
    msg.Result = 0;
    DefaultUsed = true;
}

void TDialog::WMInitDialog(TMessage& msg) {
    SetupWindow();
    msg.Result = TRUE;
}

void TDialog::SetupWindow() { TWindowsObject::SetupWindow(); }

void TDialog::WMCommand(TMessage& msg) {
    auto it = CommandResponses.find(msg.WParam);
    if (it != CommandResponses.end()) {
        // Copied because the response may close a modeless dialog, which deletes the object and
        // this map with it.
        Response r = it->second;
        r(msg);
        return;
    }
    if (msg.WParam == static_cast<WPARAM>(IDOK)) {
        Ok(msg);
        return;
    }
    if (msg.WParam == static_cast<WPARAM>(IDCANCEL)) {
        Cancel(msg);
        return;
    }
    TWindowsObject::WMCommand(msg);
}

void TDialog::Ok(TMessage& /*msg*/) { CloseWindow(IDOK); }
// Skips CanClose, which Ok goes through: a dialog whose CanClose checks or stores its input can be
// left without either.
void TDialog::Cancel(TMessage& /*msg*/) { ShutDownWindow(IDCANCEL); }

void TDialog::CloseWindow() { CloseWindow(IDCANCEL); }
void TDialog::CloseWindow(int result) {
    if (CanClose()) {
        ShutDownWindow(result);
    }
}

void TDialog::ShutDownWindow() { ShutDownWindow(IDCANCEL); }
void TDialog::ShutDownWindow(int result) {
    // Read before Destroy, while the object is sure to exist. A modeless dialog then deletes
    // itself, so it must come from new; a modal one is left to whoever called Execute.
    bool modal = IsModal;
    Destroy(result);
    if (!modal) {
        delete this;
    }
}

void TDialog::Destroy() { Destroy(IDCANCEL); }
// For a modal dialog the result becomes what Execute returns; a modeless one drops it.
void TDialog::Destroy(int result) {
    if (IsModal) {
        if (HWindow) {
            EndDialog(HWindow, result);
        }
    } else {
        TWindowsObject::Destroy();
    }
}

HWND TDialog::GetItemHandle(int id) { return HWindow ? GetDlgItem(HWindow, id) : 0; }

}  // namespace win
