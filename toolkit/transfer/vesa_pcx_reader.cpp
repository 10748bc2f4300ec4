/*
 * Draws a loaded picture on a banked VESA screen by replacing the screen-dependent steps of
 * TPcxReader. The screen's memory model decides the layout and, with it, how a 256-colour palette
 * is loaded. Both draw methods turn the placement into clipped rows, work out the bank and offset
 * of each row, show that bank and copy the row through the window, and reset the banks at the end.
 * VesaScreen must be set before they run, as only DetectLayout checks it for null.
 */
#include "toolkit/transfer/vesa_pcx_reader.h"

#include <algorithm>

#include "platform/pc/pc.h"
#include "toolkit/pcx/video_memory.h"
#include "toolkit/transfer/bank_windows.h"

namespace pcxkit {

namespace {

constexpr uint8_t kMemoryModelPlanar = 3;
constexpr uint8_t kMemoryModelPacked = 4;

}  // namespace

uint8_t LayoutOfMemoryModel(uint8_t memoryModel) {
    switch (memoryModel) {
        case kMemoryModelPlanar:
            return kLayoutPlanar;
        case kMemoryModelPacked:
            return kLayoutPacked;
        default:
            return kLayoutUnsupported;
    }
}

bool TVesaPcxReader::Init(std::string_view Name, TVesaScreen* screen) {
    const std::string_view name = CutPcxName(Name);
    PcxStatus = pcxBadScreen;
    // Stored before the base Init, so that an override reached from there, such as DetectLayout,
    // already finds the screen.
    VesaScreen = screen;
    if (!TPcxReader::Init(name, screen)) {
        return false;
    }
    PcxStatus = pcxOk;
    return true;
}

TVesaPcxReader::~TVesaPcxReader() = default;

int16_t TVesaPcxReader::ScreenMaxX() { return VesaScreen->MaxX(); }

int16_t TVesaPcxReader::ScreenMaxY() { return VesaScreen->MaxY(); }

void TVesaPcxReader::DetectLayout() {
    Layout =
        VesaScreen != nullptr ? LayoutOfMemoryModel(VesaScreen->MemoryModel()) : kLayoutUnsupported;
}

void TVesaPcxReader::ApplyPalette() {
    // The whole palette goes to the screen as one block from register 0, but only in the packed
    // model; a planar screen, or a picture without a 256-colour palette, takes the base class's
    // path.
    if (Has256Palette && VesaScreen->MemoryModel() == kMemoryModelPacked) {
        VesaScreen->SetColorBlock(0, kDacRegisters, Palette.get());
        return;
    }
    TPcxReader::ApplyPalette();
}

void TVesaPcxReader::DrawPacked() {
    if (!Lines || !Placement) {
        return;  // nothing loaded or placed yet
    }
    TVesaScreen& screen = *VesaScreen;
    const TBankWindows windows = AskWindows(screen);
    const TPlacement& p = *Placement;
    TScanLine* line = FirstShownLine(*Lines, p.Y1);
    const int32_t rows = RowsShown(p, screen.MaxY());
    const int32_t width = PackedWidthShown(p, screen.MaxX());
    const int32_t source = PackedSourceByte(p);
    const int64_t windowSize = int64_t{screen.WinSize()} * kWindowUnit;
    const uint16_t bytesPerScanLine = screen.BytesPerScanLine();
    pc::Machine& machine = pc::TheMachine();
    for (int32_t j = 0; j < rows && line != nullptr; ++j) {
        const TBankAddress at = LineAddress(static_cast<uint16_t>(p.DestY + j),
                                            static_cast<uint16_t>(p.DestX), bytesPerScanLine);
        ShowBank(screen, windows, at.Bank);
        const auto count = static_cast<int64_t>(BytesWithin(source, width, line->Size));
        if (count > 0) {
            const uint8_t* from = line->Data + source;
            // The row runs past the end of the window. With 640 bytes a line, row 102 starts at
            // offset 65280, so in a 64 KB window 256 bytes go here and the other 384 to offset 0
            // of the next bank.
            if (at.Offset + count > windowSize) {
                const auto first =
                    static_cast<std::size_t>(std::clamp<int64_t>(windowSize - at.Offset, 0, count));
                machine.WriteBlock(kVideoSegment, at.Offset, from, first);
                ShowBank(screen, windows, static_cast<uint16_t>(at.Bank + 1));
                machine.WriteBlock(kVideoSegment, 0, from + first,
                                   static_cast<std::size_t>(count) - first);
            } else {
                machine.WriteBlock(kVideoSegment, at.Offset, from, static_cast<std::size_t>(count));
            }
        }
        line = Lines->Next(line);
    }
    screen.ResetBanks();
}

void TVesaPcxReader::DrawPlanar() {
    if (!Lines || !Placement) {
        return;  // nothing loaded or placed yet
    }
    TVesaScreen& screen = *VesaScreen;
    const TBankWindows windows = AskWindows(screen);
    const TPlacement& p = *Placement;
    const uint16_t bytesPerScanLine = screen.BytesPerScanLine();
    const int32_t source = PlanarSourceByte(p);
    const int32_t count = PlanarBytesShown(p, bytesPerScanLine);
    const int32_t rows = RowsShown(p, screen.MaxY());
    TScanLine* line = FirstShownLine(*Lines, p.Y1);
    for (int32_t j = 0; j < rows && line != nullptr; ++j) {
        // Eight pixels share a byte, so DestX is cut down to a multiple of 8: 20 gives byte 2,
        // which starts at column 16.
        const TBankAddress at =
            LineAddress(static_cast<uint16_t>(p.DestY + j),
                        static_cast<uint16_t>(p.DestX / kPixelsPerByte), bytesPerScanLine);
        ShowBank(screen, windows, at.Bank);
        WritePlaneSegments(*line, source, count, at.Offset);
        line = Lines->Next(line);
    }
    screen.ResetBanks();
}

}  // namespace pcxkit
