// The screen object for adapters with a VESA BIOS extension: the controller information with its
// mode list, the information block of one mode at a time, the best mode found at start, setting or
// adopting a mode, and the bank windows through which transfers reach video memory beyond 64 KB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pc/vbe.h"
#include "toolkit/video/vga_screen.h"

namespace pcxkit {

// VesaStatus: 0 when the program loads; the start of Init and a successful GetVbeInfo store 0.
extern int16_t VesaStatus;
constexpr int16_t vesaOk = 0;
constexpr int16_t vesaNoVbe = 2;           // controller information not supported (AL <> 4Fh)
constexpr int16_t vesaVbeFailed = 3;       // controller information failed (AH <> 0)
constexpr int16_t vesaNoModeInfo = 4;      // mode information not supported (AL <> 4Fh)
constexpr int16_t vesaModeInfoFailed = 5;  // mode information failed (AH <> 0)

// Both VBE blocks are 256 bytes.
constexpr size_t kVbeBlockBytes = pc::vbe::kBlockSize;

// The mode number BestMode holds when no listed mode qualifies.
constexpr uint16_t kNoBestMode = 0x00FF;
// Ends the controller's mode list.
constexpr uint16_t kModeListEnd = pc::vbe::kModeListEnd;

// Gives a VBE block back to the DOS heap with its size.
struct TVbeBlockRelease {
    void operator()(uint8_t* block) const;
};
// A 256-byte block taken from the DOS heap, owned.
using TVbeBlock = std::unique_ptr<uint8_t, TVbeBlockRelease>;

class TVesaScreen : public TVgaScreen {
public:
    TVesaScreen() = default;

    // Runs the VGA screen's Init, reads the controller information and scans the mode list for
    // the best mode; false (with everything it took given back) when any of that fails.
    bool Init();

    // --- Virtual slots, in order: 0 Done, 1 MaxX, 2 MaxY, 3 ModeChanged (inherited), then ours.
    ~TVesaScreen() override;                  // 0 `Done`: gives both blocks back
    int16_t MaxX() const override;            // 1: XResolution - 1 of ModeInfo
    int16_t MaxY() const override;            // 2: YResolution - 1 of ModeInfo
    virtual void GetModeInfo(uint16_t Mode);  // 4: 4F01h into ModeInfo
    virtual void SetMode(uint16_t Mode);      // 5: 4F02h when the mode can be described
    virtual void GetVbeInfo();                // 6: 4F00h into VbeInfo
    virtual bool SelectMode(uint16_t Mode);   // 7: adopt a mode that is already set

    // --- Bank windows (not slots).
    // Window (0 = A, 1 = B) to show the 64 KB block Bank of video memory.
    void SetBank(uint8_t Window, uint8_t Bank);
    // The window to write through and its segment: A when it exists and is writeable, else B
    // when it is, else window 0 at A000h.
    void WriteWindow(uint16_t& Window, uint16_t& Segment) const;
    // The same for reading.
    void ReadWindow(uint16_t& Window, uint16_t& Segment) const;
    // Both windows back to bank 0, the write window first.
    void ResetBanks();

    // --- Fields of ModeInfo (little-endian; 0 when no block is held).
    uint16_t ModeAttributes() const;    // 00h, bit 0: supported by the hardware
    uint8_t WinAAttributes() const;     // 02h
    uint8_t WinBAttributes() const;     // 03h
    uint16_t WinSize() const;           // 06h, KB
    uint16_t WinASegment() const;       // 08h
    uint16_t WinBSegment() const;       // 0Ah
    uint16_t BytesPerScanLine() const;  // 10h
    uint16_t XResolution() const;       // 12h
    uint16_t YResolution() const;       // 14h
    uint8_t MemoryModel() const;        // 1Bh: 3 planar, 4 packed

    // The mode numbers at VideoModePtr of VbeInfo, read through the 1 MB address space, up to the
    // terminator FFFFh (not included). A list without a terminator ends after one 64 KB segment.
    std::vector<uint16_t> VideoModes() const;

    // --- Fields, in order after those of TVgaScreen.
    TVbeBlock VbeInfo;
    TVbeBlock ModeInfo;
    uint16_t BestMode = kNoBestMode;
    // Before the first successful SetMode or SelectMode this is BestMode, the mode ModeInfo
    // describes after Init, so a refused SetMode falls back to that description.
    uint16_t CurrentMode = kNoBestMode;
};

}  // namespace pcxkit
