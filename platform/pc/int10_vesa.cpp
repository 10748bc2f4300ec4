// The VBE 2.0 BIOS extension of the vesa adapter (AH = 4Fh): controller information (00h), mode
// information (01h), set mode (02h), current mode (03h) and window control (05h). The other
// adapters have no VBE and leave AX as it was.
//
// Modes come from the configured list, in list order; a listed mode the extension does not know
// cannot be described, and a known mode that needs more video memory than the adapter has is
// described as not supported and cannot be set.
#include <algorithm>
#include <cstring>

#include "platform/pc/machine_impl.h"
#include "platform/pc/video_rom.h"

namespace pc {

using namespace detail;

namespace {

constexpr uint8_t kVbe = 0x4F;
constexpr uint16_t kVbeSuccess = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;
constexpr uint8_t kControllerInfo = 0x00;
constexpr uint8_t kModeInfo = 0x01;
constexpr uint8_t kSetMode = 0x02;
constexpr uint8_t kCurrentMode = 0x03;
constexpr uint8_t kWindowControl = 0x05;
constexpr uint8_t kSetWindow = 0x00;
constexpr uint8_t kGetWindow = 0x01;

constexpr uint16_t kVbeVersion = 0x0200;
constexpr uint16_t kOemSoftwareRevision = 0x0100;
constexpr uint16_t kKeepMemory = 0x8000;         // BX bit 15 of a mode set
constexpr uint16_t kLinearFrameBuffer = 0x4000;  // BX bit 14: not offered by this adapter
constexpr uint16_t kModeNumberMask = 0x3FFF;
constexpr uint16_t kFirstVbeMode = 0x100;
constexpr uint32_t kBytesPerKb = 1024;
constexpr uint32_t kKbPer64K = 64;

constexpr size_t kControllerBlockSize = 256;
constexpr size_t kModeBlockSize = 256;

// Controller block offsets.
constexpr size_t kCiSignature = 0x00;
constexpr size_t kCiVersion = 0x04;
constexpr size_t kCiOemString = 0x06;
constexpr size_t kCiCapabilities = 0x0A;
constexpr size_t kCiVideoModePtr = 0x0E;
constexpr size_t kCiTotalMemory = 0x12;
constexpr size_t kCiOemSoftwareRev = 0x14;
constexpr size_t kCiOemVendorName = 0x16;
constexpr size_t kCiOemProductName = 0x1A;
constexpr size_t kCiOemProductRev = 0x1E;

// Mode block offsets.
constexpr size_t kMiModeAttributes = 0x00;
constexpr size_t kMiWinAAttributes = 0x02;
constexpr size_t kMiWinBAttributes = 0x03;
constexpr size_t kMiWinGranularity = 0x04;
constexpr size_t kMiWinSize = 0x06;
constexpr size_t kMiWinASegment = 0x08;
constexpr size_t kMiWinBSegment = 0x0A;
constexpr size_t kMiBytesPerScanLine = 0x10;
constexpr size_t kMiXResolution = 0x12;
constexpr size_t kMiYResolution = 0x14;
constexpr size_t kMiXCharSize = 0x16;
constexpr size_t kMiYCharSize = 0x17;
constexpr size_t kMiNumberOfPlanes = 0x18;
constexpr size_t kMiBitsPerPixel = 0x19;
constexpr size_t kMiNumberOfBanks = 0x1A;
constexpr size_t kMiMemoryModel = 0x1B;
constexpr size_t kMiBankSize = 0x1C;
constexpr size_t kMiNumberOfImagePages = 0x1D;
constexpr size_t kMiReserved = 0x1E;

// ModeAttributes: supported, extended information present, colour, graphics. No BIOS text
// output in these modes, VGA-compatible windows, no linear frame buffer.
constexpr uint16_t kAttrSupported = 0x0001;
constexpr uint16_t kAttrExtendedInfo = 0x0002;
constexpr uint16_t kAttrColour = 0x0008;
constexpr uint16_t kAttrGraphics = 0x0010;
constexpr uint8_t kWindowExists = 0x01;
constexpr uint16_t kWindowKb = 64;
constexpr uint8_t kCharWidth = 8;
constexpr uint8_t kCharHeight = 16;
constexpr uint8_t kMemoryModelPlanar = 3;
constexpr uint8_t kMemoryModelPacked = 4;

struct KnownMode {
    uint16_t number, width, height;
    uint8_t bitsPerPixel;
};

constexpr KnownMode kKnownModes[] = {
    {0x100, 640, 400, 8},  {0x101, 640, 480, 8},  {0x102, 800, 600, 4},   {0x103, 800, 600, 8},
    {0x104, 1024, 768, 4}, {0x105, 1024, 768, 8}, {0x106, 1280, 1024, 4}, {0x107, 1280, 1024, 8},
};

void PutWord(uint8_t* block, size_t at, uint16_t value) {
    block[at] = static_cast<uint8_t>(value & 0xFF);
    block[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutFarPointer(uint8_t* block, size_t at, uint16_t segment, uint16_t offset) {
    PutWord(block, at, offset);
    PutWord(block, at + 2, segment);
}

// Bytes of video memory one screen of the mode takes (all four planes for a planar mode).
uint32_t PageBytes(const VbeModeDesc& d) {
    return static_cast<uint32_t>(d.bytesPerScanLine) * d.height * (d.memoryModel == 3 ? 4 : 1);
}

}  // namespace

void Machine::Impl::DescribeVbeModes() {
    vbeModes.clear();
    if (config.adapter != host::Adapter::Vesa) {
        return;
    }
    for (uint16_t number : config.vesaModes) {
        const auto known =
            std::find_if(std::begin(kKnownModes), std::end(kKnownModes),
                         [number](const KnownMode& k) { return k.number == number; });
        if (known == std::end(kKnownModes)) {
            continue;
        }
        VbeModeDesc d;
        d.number = number;
        d.width = known->width;
        d.height = known->height;
        d.bitsPerPixel = known->bitsPerPixel;
        const bool planar = known->bitsPerPixel == 4;
        d.memoryModel = planar ? kMemoryModelPlanar : kMemoryModelPacked;
        d.bytesPerScanLine = static_cast<uint16_t>(planar ? known->width / 8 : known->width);
        d.supported = PageBytes(d) <= vramBytes;
        vbeModes.push_back(d);
    }
}

const VbeModeDesc* Machine::Impl::FindVbeMode(uint16_t number) const {
    for (const VbeModeDesc& d : vbeModes) {
        if (d.number == number) {
            return &d;
        }
    }
    return nullptr;
}

void Machine::Impl::SetVbeMode(const VbeModeDesc& d, bool clear) {
    mode = VideoModeState{};
    mode.number = d.number;
    mode.vbe = true;
    // Not a BIOS mode number, so a look at the BIOS state alone sees no layout it knows.
    mode.biosModeByte = 0xFF;
    mode.layout = d.memoryModel == kMemoryModelPlanar ? Layout::Planar : Layout::Packed;
    mode.width = d.width;
    mode.height = d.height;
    mode.bytesPerLine = d.bytesPerScanLine;
    mode.columns = static_cast<uint16_t>(d.width / kCharWidth);
    mode.rows = static_cast<uint16_t>(d.height / kCharHeight);
    mode.charHeight = kCharHeight;
    mode.scanLineCode = d.height <= 200 ? 0 : d.height <= 350 ? 1 : d.height <= 400 ? 2 : 3;
    mode.colours = static_cast<uint16_t>(1u << d.bitsPerPixel);
    ResetAdapterForMode(clear);
}

static void FillControllerInfo(uint8_t* ci, uint32_t vramBytes) {
    std::memcpy(ci + kCiSignature, "VESA", 4);
    PutWord(ci, kCiVersion, kVbeVersion);
    PutFarPointer(ci, kCiOemString, kBiosRomSegment, rom::kOemStringOffset);
    PutWord(ci, kCiCapabilities, 0);  // a 6-bit DAC, VGA compatible
    PutFarPointer(ci, kCiVideoModePtr, kBiosRomSegment, rom::kModeListOffset);
    PutWord(ci, kCiTotalMemory, static_cast<uint16_t>(vramBytes / kBytesPerKb / kKbPer64K));
    PutWord(ci, kCiOemSoftwareRev, kOemSoftwareRevision);
    PutFarPointer(ci, kCiOemVendorName, kBiosRomSegment, rom::kVendorOffset);
    PutFarPointer(ci, kCiOemProductName, kBiosRomSegment, rom::kProductOffset);
    PutFarPointer(ci, kCiOemProductRev, kBiosRomSegment, rom::kRevisionOffset);
}

static void FillModeInfo(uint8_t* mi, const VbeModeDesc& d, uint8_t winA, uint8_t winB,
                         uint32_t vramBytes) {
    uint16_t attributes = kAttrExtendedInfo | kAttrColour | kAttrGraphics;
    if (d.supported) {
        attributes |= kAttrSupported;
    }
    PutWord(mi, kMiModeAttributes, attributes);
    mi[kMiWinAAttributes] = winA;
    mi[kMiWinBAttributes] = winB;
    PutWord(mi, kMiWinGranularity, kWindowKb);
    PutWord(mi, kMiWinSize, kWindowKb);
    PutWord(mi, kMiWinASegment, (winA & kWindowExists) ? kGraphicsSegment : 0);
    PutWord(mi, kMiWinBSegment, (winB & kWindowExists) ? kGraphicsSegment : 0);
    PutWord(mi, kMiBytesPerScanLine, d.bytesPerScanLine);
    PutWord(mi, kMiXResolution, d.width);
    PutWord(mi, kMiYResolution, d.height);
    mi[kMiXCharSize] = kCharWidth;
    mi[kMiYCharSize] = kCharHeight;
    mi[kMiNumberOfPlanes] = d.memoryModel == kMemoryModelPlanar ? 4 : 1;
    mi[kMiBitsPerPixel] = d.bitsPerPixel;
    mi[kMiNumberOfBanks] = 1;
    mi[kMiMemoryModel] = d.memoryModel;
    mi[kMiBankSize] = 0;
    const uint32_t pages = d.supported ? vramBytes / PageBytes(d) : 0;
    mi[kMiNumberOfImagePages] =
        static_cast<uint8_t>(pages > 0 ? std::min<uint32_t>(pages - 1, 255) : 0);
    mi[kMiReserved] = 1;
}

bool Machine::Impl::Int10Vesa(Regs& regs) {
    if (regs.ah() != kVbe) {
        return false;
    }
    if (config.adapter != host::Adapter::Vesa) {
        return true;  // no VBE: AX comes back unchanged
    }

    switch (regs.al()) {
        case kControllerInfo: {
            const Block out = FarBlock(regs, regs.di);
            if (out.size < kControllerBlockSize) {
                regs.ax = kVbeFailed;
                return true;
            }
            std::memset(out.data, 0, kControllerBlockSize);
            FillControllerInfo(out.data, vramBytes);
            regs.ax = kVbeSuccess;
            return true;
        }
        case kModeInfo: {
            const VbeModeDesc* d = FindVbeMode(regs.cx & kModeNumberMask);
            const Block out = FarBlock(regs, regs.di);
            if (!d || out.size < kModeBlockSize) {
                regs.ax = kVbeFailed;
                return true;
            }
            std::memset(out.data, 0, kModeBlockSize);
            FillModeInfo(out.data, *d, config.winAAttributes, config.winBAttributes, vramBytes);
            regs.ax = kVbeSuccess;
            return true;
        }
        case kSetMode: {
            const uint16_t number = regs.bx & kModeNumberMask;
            const bool clear = !(regs.bx & kKeepMemory);
            if (regs.bx & kLinearFrameBuffer) {
                regs.ax = kVbeFailed;
                return true;
            }
            if (number < kFirstVbeMode) {
                SetBiosMode(static_cast<uint8_t>(number), clear);
                regs.ax = mode.number == number && !mode.vbe ? kVbeSuccess : kVbeFailed;
                return true;
            }
            const VbeModeDesc* d = FindVbeMode(number);
            if (!d || !d->supported) {
                regs.ax = kVbeFailed;
                return true;
            }
            SetVbeMode(*d, clear);
            regs.ax = kVbeSuccess;
            return true;
        }
        case kCurrentMode:
            regs.bx = mode.number;
            regs.ax = kVbeSuccess;
            return true;
        case kWindowControl: {
            const uint8_t window = regs.bl();
            const uint8_t attributes = window == 0 ? config.winAAttributes : config.winBAttributes;
            if (window > 1 || !(attributes & kWindowExists) ||
                (regs.bh() != kSetWindow && regs.bh() != kGetWindow)) {
                regs.ax = kVbeFailed;
                return true;
            }
            if (regs.bh() == kSetWindow) {
                video.SetBank(window, regs.dx);
            } else {
                regs.dx = video.Bank(window);
            }
            regs.ax = kVbeSuccess;
            return true;
        }
        default:
            regs.ax = kVbeFailed;
            return true;
    }
}

}  // namespace pc
