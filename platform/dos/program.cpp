// Program termination: Halt unwinds to RunProgram, which runs the exit-procedure chain.
#include <exception>

#include "platform/dos/dos.h"
#include "platform/host/settings.h"
#include "platform/pc/pc.h"

namespace dos {

ExitProcedure ExitProc = nullptr;
int ExitCode = 0;

namespace {

// Thrown by Halt and caught only by RunProgram: it is how a program leaves from any depth.
struct HaltSignal {
    int code;
};

// Most recently installed first; each procedure reinstalls its predecessor before its own work,
// so the loop ends when the oldest has run. A Halt inside a procedure ends only that procedure.
void RunExitChain() {
    while (ExitProc != nullptr) {
        const ExitProcedure procedure = ExitProc;
        ExitProc = nullptr;
        try {
            procedure();
        } catch (const HaltSignal&) {
        }
    }
}

}  // namespace

void Halt(int code) {
    ExitCode = code;
    throw HaltSignal{code};
}

int RunProgram(const std::function<void()>& body) {
    host::GetSettings();  // a bad setting ends the process here, before anything runs
    pc::Machine& machine = pc::TheMachine();
    // Closing the window ends the program the way Halt does.
    machine.SetQuitHandler([] { Halt(0); });
    ExitCode = 0;
    try {
        if (body) {
            body();
        }
    } catch (const HaltSignal&) {
    }
    RunExitChain();
    machine.SetQuitHandler({});
    machine.ProgramEnded();
    return ExitCode;
}

}  // namespace dos
