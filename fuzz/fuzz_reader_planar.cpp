// The reader and Load on a planar screen (mode 12h), in memory and through the swap file.
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::RunReader(data, size, 0x12);
    return 0;
}
