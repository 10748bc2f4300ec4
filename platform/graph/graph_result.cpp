/*
 * Hands the library's one stored result to the program and turns result codes into sentences. The
 * code sits in the shared state, where each recording overwrites the one before, so a program that
 * wants the outcome of one operation must read it before starting the next. Describing a code
 * neither needs active graphics nor consumes the stored result.
 */
#include "platform/graph/graph_state.h"

namespace graph {

// The code is copied out before the reset, so a second call in a row returns grOk. A caller that
// tests the code and then describes it must keep it in a variable.
int16_t GraphResult() {
    const int16_t result = detail::S().result;
    detail::S().result = grOk;
    return result;
}

std::string_view GraphErrorMsg(int16_t code) {
    switch (code) {
        case grOk:
            return "No error.";
        case grNoInitGraph:
            return "Graphics is not active: call InitGraph first.";
        case grNotDetected:
            return "No graphics adapter was detected.";
        case grFileNotFound:
            return "The driver has not been registered and cannot be loaded from disk.";
        case grInvalidDriver:
            return "The driver image is malformed or names no known driver.";
        case grNoLoadMem:
            return "There is not enough heap memory to enter graphics.";
        case grNoScanMem:
            return "There is not enough memory for the scan fill.";
        case grNoFloodMem:
            return "There is not enough memory for the flood fill.";
        case grFontNotFound:
            return "The font has not been registered and cannot be loaded from disk.";
        case grNoFontMem:
            return "There is not enough memory for the font.";
        case grInvalidMode:
            return "The driver has no such mode on this adapter.";
        case grError:
            return "The graphics operation failed.";
        case grIOerror:
            return "A graphics file could not be read.";
        case grInvalidFont:
            return "The font image is malformed or names no known font.";
        case grInvalidFontNum:
            return "There is no font of that number.";
        case grInvalidVersion:
            return "The image is of a version this library does not read.";
        // Codes in the gap from -15 to -17 and positive values end up here.
        default:
            return "The graphics result code is unknown.";
    }
}

}  // namespace graph
