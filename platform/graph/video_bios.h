// The video BIOS services the drivers use: mode query and set, adapter detection, and the VBE
// controller, mode, mode-set and window functions.
#pragma once

#include <cstdint>

#include "platform/graph/graph_state.h"

namespace graph::detail {

uint8_t CurrentBiosMode();       // AH = 0Fh
bool SetBiosMode(uint8_t mode);  // AH = 00h; true when the BIOS then reports that mode
AdapterClass DetectAdapter();    // AH = 12h BL = 10h, then AX = 1B00h

struct VbeModeInfo {
    uint16_t attributes = 0;
    uint8_t winAAttributes = 0;
    uint8_t winBAttributes = 0;
    uint16_t granularityKb = 0;
    uint16_t winSizeKb = 0;
    uint16_t winASegment = 0;
    uint16_t winBSegment = 0;
    uint16_t bytesPerScanLine = 0;
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;
    uint8_t memoryModel = 0;
};

bool VbeListsMode(uint16_t mode);                       // AX = 4F00h and its mode list
bool GetVbeModeInfo(uint16_t mode, VbeModeInfo& info);  // AX = 4F01h
bool SetVbeMode(uint16_t mode);                         // AX = 4F02h
void SetVbeBank(uint8_t window, uint16_t bank);         // AX = 4F05h, BH = 0

}  // namespace graph::detail
