// The banked VESA reader and Load on a packed 640 x 480 screen (mode 101h), in memory and
// through the swap file: rows that cross a 64 KB bank boundary are drawn through the windows.
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::RunVesaReader(data, size);
    return 0;
}
