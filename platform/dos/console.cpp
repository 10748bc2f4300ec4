// Console output to the emulated text screen, echoed to standard output; keyboard test and
// Delay from the machine.
#include <cstdio>
#include <string>

#include "platform/dos/dos.h"
#include "platform/pc/pc.h"

namespace dos {

bool DirectVideo = true;

namespace {

constexpr char kDosLineEnd[] = "\r\n";

void Echo(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

void Write(std::string_view text) {
    pc::TheMachine().ConsoleWrite(text);
    Echo(text);
    std::fflush(stdout);
}

void WriteLn(std::string_view text) {
    std::string line(text);
    line += kDosLineEnd;
    pc::TheMachine().ConsoleWrite(line);
    Echo(text);
    Echo("\n");
    std::fflush(stdout);
}

bool KeyPressed() { return pc::TheMachine().KeyPressed(); }

void Delay(uint32_t milliseconds) { pc::TheMachine().Delay(milliseconds); }

}  // namespace dos
