// Choosing the driver and mode for InitGraph, and which modes of a driver this adapter offers.
#pragma once

#include <array>
#include <cstdint>

#include "platform/graph/graph_state.h"

namespace graph::detail {

struct Choice {
    int16_t driver = 0;
    int16_t mode = 0;
    bool proposed = false;  // by a user driver's detect routine
};

// grOk with the choice filled in, or grNotDetected.
int16_t ChooseDriver(int16_t driver, int16_t mode, Choice& choice);
// grOk with the registered image of a driver number, grFileNotFound or grInvalidDriver.
int16_t FindDriverImage(int16_t driver, const image::DriverInfo*& info);
std::array<bool, image::kMaxModes> AvailableModes(const image::DriverInfo& info, int16_t driver,
                                                  AdapterClass adapter);

}  // namespace graph::detail
