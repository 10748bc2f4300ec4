// Starting the custom-control library from a framework program: its message box becomes the
// framework's, and the framework's standard dialogs take their BWCC-styled templates.
#include "platform/win/bwcc.h"
#include "platform/win/owl.h"

namespace win {

void BWCCStartup() {
    BeginProgram(nullptr);  // the desktop, with the library's classes registered
    SetFrameworkMessageBox(BWCCMessageBox);
    BWCCClassNames = TRUE;
}

}  // namespace win
