// Interrupt 10h mode services: set mode (AH = 00h), get mode (0Fh), cursor (01h-03h) and the
// teletype (0Eh). Setting a mode clears video memory unless bit 7 of AL asks otherwise, loads
// the standard palette and puts the registers the toolkit touches back to their defaults.
#include "platform/pc/machine_impl.h"

namespace pc {

using namespace detail;

namespace {

struct StandardMode {
    uint8_t number;
    Layout layout;
    uint16_t width, height, bytesPerLine, columns, rows;
    uint8_t charHeight, scanLineCode;
    uint16_t colours;
};

constexpr StandardMode kStandardModes[] = {
    {0x03, Layout::Text, 640, 400, 160, 80, 25, 16, 2, 16},
    {0x0D, Layout::Planar, 320, 200, 40, 40, 25, 8, 0, 16},
    {0x0E, Layout::Planar, 640, 200, 80, 80, 25, 8, 0, 16},
    {0x10, Layout::Planar, 640, 350, 80, 80, 25, 14, 1, 16},
    {0x12, Layout::Planar, 640, 480, 80, 80, 30, 16, 3, 16},
    {0x13, Layout::Packed, 320, 200, 320, 40, 25, 8, 0, 256},
};

const StandardMode* FindStandardMode(uint8_t number) {
    for (const StandardMode& m : kStandardModes) {
        if (m.number == number) {
            return &m;
        }
    }
    return nullptr;
}

}  // namespace

void Machine::Impl::ResetAdapterForMode(bool clear) {
    seq.Reset();
    gfx.Reset();
    dac.Load(StandardPalette());
    video.SetMode(mode.layout, mode.vbe);
    if (clear) {
        video.Clear();
        if (mode.layout == Layout::Text) {
            ClearTextScreen();
        }
    }
    WriteModeToBiosData();
}

void Machine::Impl::SetBiosMode(uint8_t number, bool clear) {
    const StandardMode* m = FindStandardMode(number);
    if (!m) {
        return;  // a mode this adapter does not have: the BIOS leaves everything as it is
    }
    mode = VideoModeState{};
    mode.number = m->number;
    mode.vbe = false;
    mode.biosModeByte = m->number;
    mode.layout = m->layout;
    mode.width = m->width;
    mode.height = m->height;
    mode.bytesPerLine = m->bytesPerLine;
    mode.columns = m->columns;
    mode.rows = m->rows;
    mode.charHeight = m->charHeight;
    mode.scanLineCode = m->scanLineCode;
    mode.colours = m->colours;
    ResetAdapterForMode(clear);
}

bool Machine::Impl::Int10Modes(Regs& regs) {
    switch (regs.ah()) {
        case int10::kSetMode:
            SetBiosMode(regs.al() & int10::kModeMask, !(regs.al() & int10::kKeepMemory));
            return true;
        case int10::kSetCursorShape:
            SetBdaWord(bda::kCursorShape, regs.cx);
            return true;
        case int10::kSetCursor:
            SetCursor(Cursor{regs.dl(), regs.dh()}, regs.bh());
            return true;
        case int10::kGetCursor: {
            const Cursor cursor = GetCursor(regs.bh());
            regs.set_dl(cursor.column);
            regs.set_dh(cursor.row);
            regs.cx = BdaWord(bda::kCursorShape);
            return true;
        }
        case int10::kSelectPage:
            // One page is all the emulated screen shows.
            return true;
        case int10::kTeletype:
            TextPut(regs.al(), std::nullopt);
            return true;
        case int10::kGetMode:
            regs.set_al(BdaByte(bda::kVideoMode));
            regs.set_ah(static_cast<uint8_t>(BdaWord(bda::kColumns) & 0xFF));
            regs.set_bh(BdaByte(bda::kActivePage));
            return true;
        default:
            return false;
    }
}

}  // namespace pc
