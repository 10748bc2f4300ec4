// The VBE 2.0 BIOS extension of the vesa adapter (AH = 4Fh): controller information (00h), mode
// information (01h), set mode (02h), current mode (03h) and window control (05h). The other
// adapters have no VBE and leave AX as it was.
//
// Modes come from the configured list, in list order; a listed mode the extension does not know
// cannot be described, and a known mode that needs more video memory than the adapter has is
// described as not supported and cannot be set.
#include <algorithm>
#include <cstring>

#include "common/little_endian.h"
#include "platform/pc/machine_impl.h"
#include "platform/pc/vbe.h"
#include "platform/pc/video_rom.h"

namespace pc {

using namespace detail;

namespace {

constexpr uint16_t kVbeVersion = 0x0200;
constexpr uint16_t kOemSoftwareRevision = 0x0100;
constexpr uint32_t kBytesPerKb = 1024;
constexpr uint32_t kKbPer64K = 64;

// Every mode is described as colour graphics with extended information: no BIOS text output in
// these modes, VGA-compatible windows, no linear frame buffer.
constexpr uint16_t kWindowKb = 64;
// The character cell only serves to derive columns and rows: 800 x 600 gives 100 columns and 37
// whole rows.
constexpr uint8_t kCharWidth = 8;
constexpr uint8_t kCharHeight = 16;

struct KnownMode {
    uint16_t number, width, height;
    uint8_t bitsPerPixel;
};

// The depth decides the layout in DescribeVbeModes: 4 bits means planar, 8 bits means packed with
// one byte per pixel.
constexpr KnownMode kKnownModes[] = {
    {0x100, 640, 400, 8},  {0x101, 640, 480, 8},  {0x102, 800, 600, 4},   {0x103, 800, 600, 8},
    {0x104, 1024, 768, 4}, {0x105, 1024, 768, 8}, {0x106, 1280, 1024, 4}, {0x107, 1280, 1024, 8},
};

// A far pointer is stored offset word first, then segment word, both little-endian.
void PutFarPointer(uint8_t* block, size_t at, uint16_t segment, uint16_t offset) {
    pcxkit::WriteLe16(block + at, offset);
    pcxkit::WriteLe16(block + at + 2, segment);
}

// Bytes of video memory one screen of the mode takes (all four planes for a planar mode).
uint32_t PageBytes(const VbeModeDesc& d) {
    // A planar scan line counts the bytes of one plane, hence the factor of four. Mode 102h takes
    // 100 * 600 * 4 = 240000 bytes, mode 103h 800 * 600 = 480000.
    return static_cast<uint32_t>(d.bytesPerScanLine) * d.height *
           (d.memoryModel == vbe::kModelPlanar ? 4 : 1);
}

}  // namespace

// Rebuilds vbeModes from the configuration and vramBytes, so both must be set before this runs.
// For other adapters the list is left empty.
void Machine::Impl::DescribeVbeModes() {
    vbeModes.clear();
    if (config.adapter != host::Adapter::Vesa) {
        return;
    }
    for (uint16_t number : config.vesaModes) {
        const auto known =
            std::find_if(std::begin(kKnownModes), std::end(kKnownModes),
                         [number](const KnownMode& k) { return k.number == number; });
        // InstallVideoRom writes the configured numbers without this filter, so a program can meet
        // a number in the ROM list for which mode information then fails.
        if (known == std::end(kKnownModes)) {
            continue;
        }
        VbeModeDesc d;
        d.number = number;
        d.width = known->width;
        d.height = known->height;
        d.bitsPerPixel = known->bitsPerPixel;
        const bool planar = known->bitsPerPixel == 4;
        d.memoryModel = planar ? vbe::kModelPlanar : vbe::kModelPacked;
        d.bytesPerScanLine = static_cast<uint16_t>(planar ? known->width / 8 : known->width);
        // Mode 107h needs 1280 * 1024 = 1310720 bytes, so with 1 MB (1048576) it stays in the list
        // but is marked unsupported, while 105h with 786432 fits.
        d.supported = PageBytes(d) <= vramBytes;
        vbeModes.push_back(d);
    }
}

// The pointer leads into vbeModes and is good only until DescribeVbeModes rebuilds the list. If a
// number is listed twice, the first entry is returned.
const VbeModeDesc* Machine::Impl::FindVbeMode(uint16_t number) const {
    for (const VbeModeDesc& d : vbeModes) {
        if (d.number == number) {
            return &d;
        }
    }
    return nullptr;
}

// Does not look at desc.supported; Int10Vesa checks it before calling. The mode state must be
// complete before ResetAdapterForMode, which sets up the video layout and the BIOS data area from
// it.
void Machine::Impl::SetVbeMode(const VbeModeDesc& desc, bool clear) {
    mode = VideoModeState{};
    mode.number = desc.number;
    mode.vbe = true;
    // Not a BIOS mode number, so a look at the BIOS state alone sees no layout it knows.
    mode.biosModeByte = 0xFF;
    mode.layout = desc.memoryModel == vbe::kModelPlanar ? Layout::Planar : Layout::Packed;
    mode.width = desc.width;
    mode.height = desc.height;
    mode.bytesPerLine = desc.bytesPerScanLine;
    mode.columns = static_cast<uint16_t>(desc.width / kCharWidth);
    mode.rows = static_cast<uint16_t>(desc.height / kCharHeight);
    mode.charHeight = kCharHeight;
    // The codes are those of the BIOS state block, which ends at 480 lines, so 600, 768 and 1024
    // lines also get 3.
    mode.scanLineCode = desc.height <= 200   ? 0
                        : desc.height <= 350 ? 1
                        : desc.height <= 400 ? 2
                                             : 3;
    // 4 bits per pixel give 16 colours, 8 bits give 256.
    mode.colours = static_cast<uint16_t>(1u << desc.bitsPerPixel);
    ResetAdapterForMode(clear);
}

// Writes only the fields it knows, so the caller clears the block first and makes sure it is
// vbe::kBlockSize bytes long. The strings and the mode list are not copied: the far pointers lead
// to what InstallVideoRom put in the video ROM.
static void FillControllerInfo(uint8_t* ci, uint32_t vramBytes) {
    std::memcpy(ci + vbe::kCiSignature, "VESA", 4);
    pcxkit::WriteLe16(ci + vbe::kCiVersion, kVbeVersion);
    PutFarPointer(ci, vbe::kCiOemString, kBiosRomSegment, rom::kOemStringOffset);
    pcxkit::WriteLe16(ci + vbe::kCiCapabilities, 0);  // a 6-bit DAC, VGA compatible
    PutFarPointer(ci, vbe::kCiVideoModePtr, kBiosRomSegment, rom::kModeListOffset);
    // Counted in units of 64 KB: 1 MB is reported as 16.
    pcxkit::WriteLe16(ci + vbe::kCiTotalMemory,
                      static_cast<uint16_t>(vramBytes / kBytesPerKb / kKbPer64K));
    pcxkit::WriteLe16(ci + vbe::kCiOemSoftwareRev, kOemSoftwareRevision);
    PutFarPointer(ci, vbe::kCiOemVendorName, kBiosRomSegment, rom::kVendorOffset);
    PutFarPointer(ci, vbe::kCiOemProductName, kBiosRomSegment, rom::kProductOffset);
    PutFarPointer(ci, vbe::kCiOemProductRev, kBiosRomSegment, rom::kRevisionOffset);
}

// Expects a cleared block of vbe::kBlockSize bytes, as FillControllerInfo does. An unsupported
// mode is still described in full, only without the supported attribute and with no image pages.
static void FillModeInfo(uint8_t* mi, const VbeModeDesc& d, uint8_t winA, uint8_t winB,
                         uint32_t vramBytes) {
    uint16_t attributes = vbe::kAttrExtendedInfo | vbe::kAttrColour | vbe::kAttrGraphics;
    if (d.supported) {
        attributes |= vbe::kAttrSupported;
    }
    pcxkit::WriteLe16(mi + vbe::kMiModeAttributes, attributes);
    mi[vbe::kMiWinAAttributes] = winA;
    mi[vbe::kMiWinBAttributes] = winB;
    // Granularity and size are equal, so one step of the window position moves by a whole window.
    pcxkit::WriteLe16(mi + vbe::kMiWinGranularity, kWindowKb);
    pcxkit::WriteLe16(mi + vbe::kMiWinSize, kWindowKb);
    // A window that does not exist reports segment 0; those that exist share the same graphics
    // segment.
    pcxkit::WriteLe16(mi + vbe::kMiWinASegment,
                      (winA & vbe::kWindowExists) ? vga::kGraphicsSegment : 0);
    pcxkit::WriteLe16(mi + vbe::kMiWinBSegment,
                      (winB & vbe::kWindowExists) ? vga::kGraphicsSegment : 0);
    pcxkit::WriteLe16(mi + vbe::kMiBytesPerScanLine, d.bytesPerScanLine);
    pcxkit::WriteLe16(mi + vbe::kMiXResolution, d.width);
    pcxkit::WriteLe16(mi + vbe::kMiYResolution, d.height);
    mi[vbe::kMiXCharSize] = kCharWidth;
    mi[vbe::kMiYCharSize] = kCharHeight;
    mi[vbe::kMiNumberOfPlanes] = d.memoryModel == vbe::kModelPlanar ? 4 : 1;
    mi[vbe::kMiBitsPerPixel] = d.bitsPerPixel;
    mi[vbe::kMiNumberOfBanks] = 1;
    mi[vbe::kMiMemoryModel] = d.memoryModel;
    mi[vbe::kMiBankSize] = 0;
    // The field holds the number of pages less one. Mode 101h takes 307200 bytes, so 1 MB holds
    // three whole pages and the field is 2. It is a byte, hence the cap at 255.
    const uint32_t pages = d.supported ? vramBytes / PageBytes(d) : 0;
    mi[vbe::kMiNumberOfImagePages] =
        static_cast<uint8_t>(pages > 0 ? std::min<uint32_t>(pages - 1, 255) : 0);
    mi[vbe::kMiReserved] = 1;
}

// Returning true means the call belongs here, not that it worked: success or failure is told in
// AX. False is returned only when AH is not the VBE function.
bool Machine::Impl::Int10Vesa(Regs& regs) {
    if (regs.ah() != vbe::kVbe) {
        return false;
    }
    if (config.adapter != host::Adapter::Vesa) {
        return true;  // no VBE: AX comes back unchanged
    }

    switch (regs.al()) {
        case vbe::kControllerInfo: {
            const Block out = FarBlock(regs, regs.di);
            // The whole block must fit in the caller's buffer; otherwise nothing is written and
            // the call fails.
            if (out.size < vbe::kBlockSize) {
                regs.ax = vbe::kFailed;
                return true;
            }
            std::memset(out.data, 0, vbe::kBlockSize);
            FillControllerInfo(out.data, vramBytes);
            regs.ax = vbe::kSuccess;
            return true;
        }
        case vbe::kModeInfo: {
            // The mask drops the flag bits that may accompany a mode number, so the lookup
            // compares the bare number.
            const VbeModeDesc* d = FindVbeMode(regs.cx & vbe::kModeNumberMask);
            const Block out = FarBlock(regs, regs.di);
            if (!d || out.size < vbe::kBlockSize) {
                regs.ax = vbe::kFailed;
                return true;
            }
            std::memset(out.data, 0, vbe::kBlockSize);
            FillModeInfo(out.data, *d, config.winAAttributes, config.winBAttributes, vramBytes);
            regs.ax = vbe::kSuccess;
            return true;
        }
        case vbe::kSetMode: {
            const uint16_t number = regs.bx & vbe::kModeNumberMask;
            const bool clear = !(regs.bx & vbe::kKeepMemory);
            // Refused before anything changes, as the modes are described without a linear frame
            // buffer; the current mode stays in force.
            if (regs.bx & vbe::kLinearFrameBuffer) {
                regs.ax = vbe::kFailed;
                return true;
            }
            if (number < vbe::kFirstVbeMode) {
                SetBiosMode(static_cast<uint8_t>(number), clear);
                // SetBiosMode returns nothing and ignores a number it does not know, so the result
                // is read from the mode state. After a request for 13h mode.number is 13h; after
                // one for 05h, which is not in its table, the old mode remains and the call fails.
                regs.ax = mode.number == number && !mode.vbe ? vbe::kSuccess : vbe::kFailed;
                return true;
            }
            const VbeModeDesc* d = FindVbeMode(number);
            if (!d || !d->supported) {
                regs.ax = vbe::kFailed;
                return true;
            }
            SetVbeMode(*d, clear);
            regs.ax = vbe::kSuccess;
            return true;
        }
        case vbe::kCurrentMode:
            // Both SetBiosMode and SetVbeMode store their number here, so the answer also covers
            // plain BIOS modes.
            regs.bx = mode.number;
            regs.ax = vbe::kSuccess;
            return true;
        case vbe::kWindowControl: {
            const uint8_t window = regs.bl();
            // Any window number other than 0 picks window B's attributes here; the test below
            // refuses numbers above 1 before they reach the video object.
            const uint8_t attributes = window == 0 ? config.winAAttributes : config.winBAttributes;
            if (window > 1 || !(attributes & vbe::kWindowExists) ||
                (regs.bh() != vbe::kSetWindow && regs.bh() != vbe::kGetWindow)) {
                regs.ax = vbe::kFailed;
                return true;
            }
            if (regs.bh() == vbe::kSetWindow) {
                // DX is the window position in the units of the granularity that FillModeInfo
                // reports.
                video.SetBank(window, regs.dx);
            } else {
                regs.dx = video.Bank(window);
            }
            regs.ax = vbe::kSuccess;
            return true;
        }
        // With VBE present an unknown function gets an explicit failure, unlike on the other
        // adapters, where AX is left alone.
        default:
            regs.ax = vbe::kFailed;
            return true;
    }
}

}  // namespace pc
