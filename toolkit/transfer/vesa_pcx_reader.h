// The reader for banked VESA modes: screen size and layout from the VBE mode information, and
// draw slots that reach a frame buffer larger than 64 KB through the bank windows.
#pragma once

#include <string_view>

#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/video/vesa_screen.h"

namespace pcxkit {

class TVesaPcxReader : public TPcxReader {
public:
    TVesaPcxReader() = default;

    bool Init(std::string_view Name, TVesaScreen* screen);

    // --- Overridden slots.
    ~TVesaPcxReader() override;     // 0 `Done`
    int16_t ScreenMaxX() override;  // 2
    int16_t ScreenMaxY() override;  // 3
    void DetectLayout() override;   // 4: from MemoryModel, no BIOS call
    void ApplyPalette() override;   // 8
    void DrawPlanar() override;     // 11
    void DrawPacked() override;     // 12

    // --- Fields, in order after those of TPcxReader.
    TVesaScreen* VesaScreen = nullptr;  // the same object as Screen; not owned
};

// The layout of a VBE memory model: 3 planar, 4 packed, anything else unsupported.
uint8_t LayoutOfMemoryModel(uint8_t memoryModel);

}  // namespace pcxkit
