// The 80 x 25 text screen at B800h: a character byte and an attribute byte per cell. DOS
// console output and the BIOS teletype write at the cursor, wrap at the right edge and scroll
// the screen up at the bottom, blanking the new line in light gray on black.
#include <algorithm>

#include "platform/pc/machine_impl.h"

namespace pc {

using namespace detail;

constexpr uint8_t kLightGrayOnBlack = 0x07;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint32_t kTextCellBytes = 2;

static uint8_t* Cell(std::vector<uint8_t>& memory, const VideoModeState& mode, int column,
                     int row) {
    return memory.data() + kTextScreenStart +
           (static_cast<size_t>(row) * mode.columns + static_cast<size_t>(column)) * kTextCellBytes;
}

void Machine::Impl::ClearTextScreen() {
    for (uint32_t at = kTextScreenStart; at < kTextScreenEnd; at += kTextCellBytes) {
        memory[at] = kBlank;
        memory[at + 1] = kLightGrayOnBlack;
    }
}

void Machine::Impl::ScrollTextUp() {
    const size_t rowBytes = static_cast<size_t>(mode.columns) * kTextCellBytes;
    uint8_t* screen = memory.data() + kTextScreenStart;
    std::copy(screen + rowBytes, screen + rowBytes * mode.rows, screen);
    uint8_t* last = screen + rowBytes * (mode.rows - 1);
    for (size_t i = 0; i < rowBytes; i += kTextCellBytes) {
        last[i] = kBlank;
        last[i + 1] = kLightGrayOnBlack;
    }
}

void Machine::Impl::TextPut(uint8_t ch, std::optional<uint8_t> attribute) {
    // In a graphics mode the teletype would draw into the picture; the programs only write to
    // the console in text mode, so there the characters are simply dropped.
    if (mode.layout != Layout::Text) {
        return;
    }
    Cursor cursor = GetCursor();
    if (cursor.column >= mode.columns) {
        cursor.column = static_cast<uint8_t>(mode.columns - 1);
    }
    if (cursor.row >= mode.rows) {
        cursor.row = static_cast<uint8_t>(mode.rows - 1);
    }
    switch (ch) {
        case kBell:
            break;
        case kBackspace:
            if (cursor.column > 0) {
                --cursor.column;
            }
            break;
        case kCarriageReturn:
            cursor.column = 0;
            break;
        case kLineFeed:
            if (cursor.row + 1 < mode.rows) {
                ++cursor.row;
            } else {
                ScrollTextUp();
            }
            break;
        default: {
            uint8_t* cell = Cell(memory, mode, cursor.column, cursor.row);
            cell[0] = ch;
            if (attribute) {
                cell[1] = *attribute;
            }
            if (++cursor.column >= mode.columns) {
                cursor.column = 0;
                if (cursor.row + 1 < mode.rows) {
                    ++cursor.row;
                } else {
                    ScrollTextUp();
                }
            }
            break;
        }
    }
    SetCursor(cursor);
}

void Machine::ConsoleWrite(std::string_view text) {
    impl_->Changed();
    for (char c : text) {
        impl_->TextPut(static_cast<uint8_t>(c), kLightGrayOnBlack);
    }
}

}  // namespace pc
