// The BIOS data area at 0040:0000h as the video BIOS and the keyboard handler keep it, and the
// video BIOS's own read-only block at C000h with the VBE mode list and OEM string that the
// controller information points into.
#include <cstring>

#include "common/little_endian.h"
#include "platform/pc/machine_impl.h"
#include "platform/pc/vbe.h"
#include "platform/pc/vga_ports.h"
#include "platform/pc/video_rom.h"

namespace pc {

using namespace detail;

constexpr uint8_t kEgaMemoryCode256K = 3;
constexpr uint8_t kEgaSwitchesColour = 0x09;  // colour monitor, 80 x 25 on the primary adapter
constexpr uint8_t kVgaFlagsDefault = 0x11;    // VGA active, 400-line text
constexpr uint16_t kCursorShapeDefault = 0x0607;
constexpr uint32_t kTicksPerHour = 65543;  // 18.2 Hz, as the BIOS counts from midnight

uint8_t Machine::Impl::BdaByte(uint16_t offset) const { return memory[kBiosDataStart + offset]; }

uint16_t Machine::Impl::BdaWord(uint16_t offset) const {
    return pcxkit::ReadLe16(&memory[kBiosDataStart + offset]);
}

void Machine::Impl::SetBdaByte(uint16_t offset, uint8_t value) {
    memory[kBiosDataStart + offset] = value;
}

void Machine::Impl::SetBdaWord(uint16_t offset, uint16_t value) {
    pcxkit::WriteLe16(&memory[kBiosDataStart + offset], value);
}

void Machine::Impl::InitBiosData() {
    SetBdaWord(bda::kKeyboardHead, bda::kKeyboardBufferStart);
    SetBdaWord(bda::kKeyboardTail, bda::kKeyboardBufferStart);
    SetBdaWord(bda::kKeyboardBufferStartPtr, bda::kKeyboardBufferStart);
    SetBdaWord(bda::kKeyboardBufferEndPtr, bda::kKeyboardBufferEnd);
    SetBdaWord(bda::kCursorShape, kCursorShapeDefault);
    SetBdaWord(bda::kCrtcPort, vga::kCrtcColourPort);
    // Without an EGA-class BIOS nobody fills in the EGA bytes; they stay zero.
    if (config.adapter != host::Adapter::None) {
        SetBdaByte(bda::kEgaInfo, static_cast<uint8_t>(kEgaMemoryCode256K << bda::kEgaMemoryShift));
        SetBdaByte(bda::kEgaSwitches, kEgaSwitchesColour);
        if (config.adapter != host::Adapter::Ega) {
            SetBdaByte(bda::kVgaFlags, kVgaFlagsDefault);
        }
    }
    const TimeOfDay now = timer.GetTime();
    const uint32_t ticks = static_cast<uint32_t>(
        (static_cast<uint64_t>(now.hour) * 3600 + now.minute * 60 + now.second) * kTicksPerHour /
        3600);
    SetBdaWord(bda::kTimerTicks, static_cast<uint16_t>(ticks & 0xFFFF));
    SetBdaWord(bda::kTimerTicks + 2, static_cast<uint16_t>(ticks >> 16));
    WriteModeToBiosData();
}

void Machine::Impl::WriteModeToBiosData() {
    SetBdaByte(bda::kVideoMode, mode.biosModeByte);
    SetBdaWord(bda::kColumns, mode.columns);
    const uint32_t regen = mode.layout == Layout::Text
                               ? static_cast<uint32_t>(mode.columns) * mode.rows * 2
                               : static_cast<uint32_t>(mode.bytesPerLine) * mode.height;
    SetBdaWord(bda::kRegenLength, static_cast<uint16_t>(regen > 0xFFFF ? 0 : regen));
    SetBdaByte(bda::kActivePage, 0);
    SetBdaByte(bda::kRowsMinusOne, static_cast<uint8_t>(mode.rows - 1));
    SetBdaWord(bda::kCharHeight, mode.charHeight);
    for (uint8_t page = 0; page < 8; ++page) {
        SetCursor({}, page);
    }
}

Cursor Machine::Impl::GetCursor(uint8_t page) const {
    const uint16_t at = static_cast<uint16_t>(bda::kCursorPositions + (page & 7) * 2);
    return Cursor{BdaByte(at), BdaByte(static_cast<uint16_t>(at + 1))};
}

void Machine::Impl::SetCursor(Cursor cursor, uint8_t page) {
    const uint16_t at = static_cast<uint16_t>(bda::kCursorPositions + (page & 7) * 2);
    SetBdaByte(at, cursor.column);
    SetBdaByte(static_cast<uint16_t>(at + 1), cursor.row);
}

// A program may have stored anything in the head and tail words; anything outside the buffer
// or odd is treated as an empty buffer at its start, never as a place to read or write.
static bool ValidKeyPointer(uint16_t p) {
    return p >= bda::kKeyboardBufferStart && p < bda::kKeyboardBufferEnd &&
           (p - bda::kKeyboardBufferStart) % 2 == 0;
}

static uint16_t NextKeyPointer(uint16_t p) {
    p = static_cast<uint16_t>(p + 2);
    return p >= bda::kKeyboardBufferEnd ? bda::kKeyboardBufferStart : p;
}

bool Machine::Impl::KeyBufferEmpty() const {
    const uint16_t head = BdaWord(bda::kKeyboardHead);
    const uint16_t tail = BdaWord(bda::kKeyboardTail);
    return head == tail || !ValidKeyPointer(head) || !ValidKeyPointer(tail);
}

bool Machine::Impl::PushKeyWord(uint16_t word) {
    uint16_t head = BdaWord(bda::kKeyboardHead);
    uint16_t tail = BdaWord(bda::kKeyboardTail);
    if (!ValidKeyPointer(head) || !ValidKeyPointer(tail)) {
        head = tail = bda::kKeyboardBufferStart;
        SetBdaWord(bda::kKeyboardHead, head);
    }
    const uint16_t next = NextKeyPointer(tail);
    if (next == head) {
        return false;  // full: the BIOS would beep and drop the key
    }
    SetBdaWord(tail, word);
    SetBdaWord(bda::kKeyboardTail, next);
    return true;
}

std::optional<uint16_t> Machine::Impl::PopKeyWord() {
    if (KeyBufferEmpty()) {
        return std::nullopt;
    }
    const uint16_t head = BdaWord(bda::kKeyboardHead);
    const uint16_t word = BdaWord(head);
    SetBdaWord(bda::kKeyboardHead, NextKeyPointer(head));
    return word;
}

void Machine::Impl::InstallVideoRom() {
    uint8_t* rom = memory.data() + kBiosRomStart;
    std::memcpy(rom + rom::kOemStringOffset, rom::kOemString, sizeof rom::kOemString);
    std::memcpy(rom + rom::kVendorOffset, rom::kVendor, sizeof rom::kVendor);
    std::memcpy(rom + rom::kProductOffset, rom::kProduct, sizeof rom::kProduct);
    std::memcpy(rom + rom::kRevisionOffset, rom::kRevision, sizeof rom::kRevision);
    std::memcpy(rom + rom::kStaticTableOffset, rom::kStaticFunctionality,
                sizeof rom::kStaticFunctionality);
    // The mode list may be as long as the settings allow; it ends before the ROM does.
    size_t at = rom::kModeListOffset;
    const size_t end = kBiosRomEnd - kBiosRomStart - 2;
    if (config.adapter == host::Adapter::Vesa) {
        for (uint16_t number : config.vesaModes) {
            if (at >= end) {
                break;
            }
            pcxkit::WriteLe16(&rom[at], number);
            at += 2;
        }
    }
    pcxkit::WriteLe16(&rom[at], vbe::kModeListEnd);
}

}  // namespace pc
