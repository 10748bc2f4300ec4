// The reader and Load on a packed screen (mode 13h), in memory and through the swap file.
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::RunReader(data, size, 0x13);
    return 0;
}
