// One byte per pixel: mode 13h straight at A000h, the VBE modes through the write window,
// moved with 4F05h whenever a run reaches another bank.
#include <algorithm>
#include <array>

#include "platform/graph/graph_state.h"
#include "platform/graph/surface.h"
#include "platform/graph/video_bios.h"
#include "platform/pc/pc.h"

namespace graph::detail::packed {

namespace {

constexpr int kChunk = 256;
constexpr int32_t kBankUnknown = -1;

// Bank the write window was last moved to within this drawing operation; kBankUnknown matches no
// bank, so the first banked run after Begin sets the window.
int32_t gBank = kBankUnknown;

// Writes count pixels of row y, split where they would leave the window. With a pitch of 640 and
// both granularity and window size 65536, x = 200 on row 102 is byte 65480, so 256 pixels go as 56
// bytes at the end of bank 0 and 200 at the start of bank 1.
void WriteRun(int x, int y, const uint8_t* pixels, int count) {
    const Screen& screen = S().screen;
    uint32_t linear = static_cast<uint32_t>(y) * screen.pitch + static_cast<uint32_t>(x);
    if (!screen.banked) {
        pc::TheMachine().WriteBlock(screen.segment, static_cast<uint16_t>(linear), pixels,
                                    static_cast<size_t>(count));
        return;
    }
    while (count > 0) {
        const uint32_t bank = linear / screen.granularity;
        const uint32_t offset = linear - bank * screen.granularity;
        // Banks step by the granularity but a run may fill the whole window, so a window larger
        // than the granularity needs fewer bank switches.
        const int run = static_cast<int>(
            std::min<uint32_t>(static_cast<uint32_t>(count), screen.windowSize - offset));
        if (static_cast<int32_t>(bank) != gBank) {
            SetVbeBank(screen.writeWindow, static_cast<uint16_t>(bank));
            gBank = static_cast<int32_t>(bank);
        }
        pc::TheMachine().WriteBlock(screen.segment, static_cast<uint16_t>(offset), pixels,
                                    static_cast<size_t>(run));
        pixels += run;
        count -= run;
        linear += static_cast<uint32_t>(run);
    }
}

}  // namespace

void Begin() { gBank = kBankUnknown; }

void FillSpan(int x1, int x2, int y, uint8_t fg, uint8_t bg, uint8_t pattern) {
    std::array<uint8_t, kChunk> row{};
    for (int x = x1; x <= x2; x += kChunk) {
        const int count = std::min(kChunk, x2 - x + 1);
        for (int i = 0; i < count; ++i) {
            // The bit follows the absolute x, not the position in the chunk, so the pattern runs
            // on across chunks and neighbouring spans.
            row[i] = (pattern & (0x80 >> ((x + i) & 7))) != 0 ? fg : bg;
        }
        WriteRun(x, y, row.data(), count);
    }
}

}  // namespace graph::detail::packed
