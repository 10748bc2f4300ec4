// A DOS program for the window checks: prints every key word it takes from the BIOS keyboard
// buffer ("key 1E61"), and its exit procedure leaves EXITED.TXT behind. The eight programs give
// no outside sign of either, and the checks need both: that typed keys reach the buffer as the
// BIOS would store them, and that closing the window runs the exit chain.
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/pc/pc.h"

namespace {

constexpr char kMarkerFile[] = "EXITED.TXT";

dos::ExitProcedure SavedExitProc = nullptr;

void MarkExit() {
    dos::ExitProc = SavedExitProc;
    std::ofstream(kMarkerFile) << "exit chain ran, code " << dos::ExitCode << "\n";
}

void PrintKey(uint16_t word) {
    char line[16];
    std::snprintf(line, sizeof line, "key %04X", static_cast<unsigned>(word));
    dos::WriteLn(line);
}

}  // namespace

int main() {
    return dos::RunProgram([] {
        SavedExitProc = dos::ExitProc;
        dos::ExitProc = MarkExit;
        dos::WriteLn("ready");
        pc::Machine& machine = pc::TheMachine();
        // Esc ends the run the ordinary way; every other key is reported and the wait goes on.
        for (;;) {
            while (!dos::KeyPressed()) {
            }
            const uint16_t word = machine.ReadKey();
            PrintKey(word);
            if ((word & 0xFF) == 0x1B) {
                return;
            }
        }
    });
}
