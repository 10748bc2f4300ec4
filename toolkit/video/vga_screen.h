// The toolkit's picture of a VGA-compatible adapter: the video BIOS state (mode, columns, scan
// lines), a snapshot of the 256 DAC registers, the DAC palette services of the BIOS, and the
// toolkit's own palette operations (restore from the snapshot, the built-in 16-colour palette,
// fades).
//
// A palette is a block of 3-byte entries, red, green, blue, each 0..63 (the DAC form); entry k
// holds the colour of register First + k unless a routine says otherwise. Pointer arguments point
// at the first byte of such a block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/bios.h"
#include "platform/pc/vga_ports.h"
#include "toolkit/object/object.h"

namespace pcxkit {

constexpr int kDacRegisters = pc::vga::kDacRegisters;
constexpr size_t kPaletteEntryBytes = 3;
constexpr size_t kPaletteBytes = kDacRegisters * kPaletteEntryBytes;  // 768
constexpr size_t kPalette16Bytes = 16 * kPaletteEntryBytes;           // 48

// A full DAC palette: 256 entries of red, green, blue.
using TPalette = uint8_t[kPaletteBytes];
// One of the unit's 16-entry tables.
using TPalette16 = uint8_t[kPalette16Bytes];

// The number of bytes of the functionality/state block the screen keeps (offsets 00h..32h).
constexpr size_t kBiosStateBytes = 51;

// Offsets into BiosState that the toolkit reads.
constexpr size_t kStateVideoMode = pc::int10::kStateMode;
constexpr size_t kStateColumns = pc::int10::kStateColumns;
constexpr size_t kStateScanLines = pc::int10::kStateScanLines;

// VgaStatus: set by ReadState only, 0 at unit start-up.
extern int16_t VgaStatus;
constexpr int16_t vgaOk = 0;           // the last state read succeeded
constexpr int16_t vgaStateFailed = 1;  // the BIOS functionality/state call failed

// The unit's palette tables, 16 entries each, in DAC form.
extern const TPalette16 Default16Palette;
extern const TPalette16 GrayScale16;
extern const TPalette16 RedYellowScale;
extern const TPalette16 GreenCyanScale;
extern const TPalette16 BlueMagentaScale;

class TVgaScreen : public Object {
public:
    TVgaScreen() = default;

    // Reads the BIOS state and takes the palette snapshot; false when the state cannot be read.
    // Make<TVgaScreen>() runs it and gives the object back on failure.
    bool Init();

    // --- Virtual slots, in order.
    ~TVgaScreen() override;        // 0 `Done`
    virtual int16_t MaxX() const;  // 1: Columns * 8 - 1
    virtual int16_t MaxY() const;  // 2: from the scan-line code
    virtual bool ModeChanged();    // 3: ReadState again, after a mode change

    // --- Operations (not slots).
    // Re-reads the functionality/state block into BiosState; sets VgaStatus.
    bool ReadState();
    // SavedPalette := DAC registers 0..255.
    void SaveDefaultPalette();
    // Registers 0..15 := Default16Palette.
    void SetDefault16Palette();
    // One DAC register; the low bytes of the components reach the BIOS.
    void SetDacColor(int16_t Index, int16_t Red, int16_t Green, int16_t Blue);
    // Count registers from First on, from 3 * Count bytes at Palette.
    void SetColorBlock(int16_t First, int16_t Count, const uint8_t* Palette);
    // Count registers from First on, into 3 * Count bytes at Palette.
    void ReadColorBlock(int16_t First, int16_t Count, uint8_t* Palette);
    // Registers First.. to gray of the same brightness; Count is cut at the end of the DAC.
    void SumToGray(int16_t First, int16_t Count);
    // Registers First.. back to SavedPalette; a First outside 0..255 or an empty run does nothing.
    void RestorePalette(int16_t First, int16_t Count);

    // --- Fields of BiosState the toolkit reads.
    uint8_t VideoMode() const;     // byte 04h
    uint16_t Columns() const;      // word 05h
    uint8_t ScanLineCode() const;  // byte 2Ah

    // --- Fields, in order.
    TPalette SavedPalette = {};
    uint8_t BiosState[kBiosStateBytes] = {};
};

// Whether the graphics controller's bit-mask register reads back; leaves it at FFh.
bool IsVga();

// Fades registers First..First+Count-1 from black up to Target, a full 256-entry palette indexed
// by register number. Takes exactly 64 vertical retraces.
void FadeIn(int16_t First, int16_t Count, const uint8_t* Target);
// Fades the same run from its present colours down to black, in 64 vertical retraces.
void FadeOut(int16_t First, int16_t Count);

// Unit start-up: VgaStatus := 0.
void VgaScreenStartup();

}  // namespace pcxkit
