// The writer for banked VESA modes: screen size and layout from the VBE mode information, and
// capture slots that read rows through the bank windows.
#pragma once

#include <string_view>

#include "toolkit/pcx/pcx_writer.h"
#include "toolkit/video/vesa_screen.h"

namespace pcxkit {

class TVesaPcxWriter : public TPcxWriter {
public:
    TVesaPcxWriter() = default;

    bool Init(std::string_view Name, TVesaScreen* screen);

    // --- Overridden slots.
    ~TVesaPcxWriter() override;     // 0 `Done`
    int16_t ScreenMaxX() override;  // 2
    int16_t ScreenMaxY() override;  // 3
    void DetectLayout() override;   // 4
    void CapturePlanar() override;  // 11
    void CapturePacked() override;  // 12

    // --- Fields, in order after those of TPcxWriter.
    TVesaScreen* VesaScreen = nullptr;  // the same object as Screen; not owned
};

}  // namespace pcxkit
