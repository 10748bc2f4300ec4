/*
 * Captures screen rows from banked video memory and hands them to the PCX encoder. Init ties the
 * writer to a screen, whose memory model then decides the layout. Both capture routines work
 * alike: ask which windows to use, turn each row of Region into a bank and an offset, show that
 * bank, copy the row into one reused line buffer and encode it. Both end by resetting the banks.
 */
#include "toolkit/transfer/vesa_pcx_writer.h"

#include <algorithm>

#include "platform/pc/pc.h"
#include "toolkit/pcx/video_memory.h"
#include "toolkit/transfer/bank_windows.h"
#include "toolkit/transfer/vesa_pcx_reader.h"
#include "toolkit/video/vga_regs.h"

namespace pcxkit {

bool TVesaPcxWriter::Init(std::string_view Name, TVesaScreen* screen) {
    const std::string_view name = CutPcxName(Name);
    PcxStatus = pcxBadScreen;
    VesaScreen = screen;
    // VesaScreen is stored before this call, so an overridden slot reached from the base Init
    // already finds it.
    if (!TPcxWriter::Init(name, screen)) {
        return false;
    }
    PcxStatus = pcxOk;
    return true;
}

TVesaPcxWriter::~TVesaPcxWriter() = default;

int16_t TVesaPcxWriter::ScreenMaxX() { return VesaScreen->MaxX(); }

int16_t TVesaPcxWriter::ScreenMaxY() { return VesaScreen->MaxY(); }

void TVesaPcxWriter::DetectLayout() {
    Layout =
        VesaScreen != nullptr ? LayoutOfMemoryModel(VesaScreen->MemoryModel()) : kLayoutUnsupported;
}

void TVesaPcxWriter::CapturePlanar() {
    TVesaScreen& screen = *VesaScreen;
    const TBankWindows windows = AskWindows(screen);
    // Without a Region or a line buffer nothing is encoded, yet the banks are still reset below.
    Owner<TScanLine> line =
        Region ? Make<TScanLine>(static_cast<int16_t>(Header->BytesPerLine)) : nullptr;
    if (line) {
        const uint16_t bytesPerScanLine = screen.BytesPerScanLine();
        pc::Machine& machine = pc::TheMachine();
        for (int32_t y = Region->Y1; y <= Region->Y2; ++y) {
            // The division rounds down, so an X1 inside a byte starts the row at that byte's first
            // pixel.
            const TBankAddress at =
                LineAddress(static_cast<uint16_t>(y),
                            static_cast<uint16_t>(Region->X1 / kPixelsPerByte), bytesPerScanLine);
            ShowBank(screen, windows, at.Bank);
            // The planes share one address, so one bank switch serves the row; each plane becomes
            // its own encoded line, plane 0 first.
            for (int32_t k = 0; k < Header->NPlanes; ++k) {
                SelectReadPlane(static_cast<uint8_t>(k));
                machine.ReadBlock(kVideoSegment, at.Offset, line->Data,
                                  static_cast<std::size_t>(line->Size));
                EncodeLine(*line);
            }
        }
        line.reset();
    }
    screen.ResetBanks();
}

void TVesaPcxWriter::CapturePacked() {
    TVesaScreen& screen = *VesaScreen;
    const TBankWindows windows = AskWindows(screen);
    const int64_t windowSize = int64_t{screen.WinSize()} * kWindowUnit;
    Owner<TScanLine> line =
        Region ? Make<TScanLine>(static_cast<int16_t>(Header->BytesPerLine)) : nullptr;
    if (line) {
        const uint16_t bytesPerScanLine = screen.BytesPerScanLine();
        const int64_t size = line->Size;
        pc::Machine& machine = pc::TheMachine();
        for (int32_t y = Region->Y1; y <= Region->Y2; ++y) {
            const TBankAddress at = LineAddress(
                static_cast<uint16_t>(y), static_cast<uint16_t>(Region->X1), bytesPerScanLine);
            ShowBank(screen, windows, at.Bank);
            // A row may straddle the window's end. With a 65536-byte window, offset 65500 and 100
            // bytes, 36 come from this bank and 64 from the start of the next.
            if (at.Offset + size > windowSize) {
                const auto first =
                    static_cast<std::size_t>(std::clamp<int64_t>(windowSize - at.Offset, 0, size));
                machine.ReadBlock(kVideoSegment, at.Offset, line->Data, first);
                ShowBank(screen, windows, static_cast<uint16_t>(at.Bank + 1));
                machine.ReadBlock(kVideoSegment, 0, line->Data + first,
                                  static_cast<std::size_t>(size) - first);
            } else {
                machine.ReadBlock(kVideoSegment, at.Offset, line->Data,
                                  static_cast<std::size_t>(size));
            }
            EncodeLine(*line);
        }
        line.reset();
    }
    screen.ResetBanks();
}

}  // namespace pcxkit
