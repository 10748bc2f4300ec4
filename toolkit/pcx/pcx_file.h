// The common base of the PCX reader and writer: the file, the bound screen, how the screen's
// current mode holds its pixels, and the header and palette blocks both sides fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "codec/pcx_header.h"
#include "platform/dos/dos.h"
#include "toolkit/object/object.h"
#include "toolkit/pcx/status.h"
#include "toolkit/video/vga_screen.h"

namespace pcxkit {

// File names given to readers and writers are cut to this many characters, before and after
// they are expanded to a full path.
constexpr std::size_t kPcxNameLength = 79;

// Image kinds.
constexpr uint8_t kKindPlanar16 = 0;  // 16 colours in bit planes
constexpr uint8_t kKind256 = 1;       // one byte per pixel

// A plane segment holds eight pixels a byte; planar screens and their lines have four planes.
constexpr int32_t kPixelsPerByte = 8;
constexpr int32_t kScreenPlanes = 4;

// Screen layouts.
constexpr uint8_t kLayoutPlanar = 0;  // four bit planes (the VGA 16-colour modes)
constexpr uint8_t kLayoutPacked = 1;  // one byte per pixel
constexpr uint8_t kLayoutUnsupported = 2;

// A fixed-size block of the DOS heap, given back with the size it was taken with.
template <typename T, std::size_t Bytes = sizeof(T)>
struct THeapRelease {
    void operator()(T* block) const { dos::FreeMem(block, static_cast<uint32_t>(Bytes)); }
};
using THeaderBlock = std::unique_ptr<TPcxHeader, THeapRelease<TPcxHeader>>;
using TPaletteBlock = std::unique_ptr<uint8_t[], THeapRelease<uint8_t, kPaletteBytes>>;

class TPcxFile : public Object {
public:
    TPcxFile() = default;

    // Binds the (cut and expanded) name and the screen, detects the layout and takes the header
    // and palette blocks. No file is opened here. Only run as part of a reader's or writer's Init.
    bool Init(std::string_view Name, TVgaScreen* screen);

    // --- Virtual slots, in order.
    ~TPcxFile() override;          // 0 `Done`
    virtual void Startup();        // 1: a hook, empty here
    virtual int16_t ScreenMaxX();  // 2
    virtual int16_t ScreenMaxY();  // 3
    virtual void DetectLayout();   // 4: Layout from the screen's current mode

    // --- Fields, in order.
    dos::File PicFile;
    dos::Block ReadBuf;  // the decoder's read buffer, only while Load runs
    int16_t BufPos = 0;
    uint8_t Kind = kKindPlanar16;
    uint8_t Layout = kLayoutUnsupported;
    THeaderBlock Header;
    TVgaScreen* Screen = nullptr;  // not owned; outlives the reader or writer
    uint8_t Has256Palette = 0;
    TPaletteBlock Palette;  // 256 entries of red, green, blue, 0..63 once read

protected:
    // Gives back the header and palette blocks and closes the file, as Done does; a failing
    // Init calls it so nothing stays allocated or open.
    void ReleaseFile();
};

// The first characters of a name that readers and writers use.
std::string_view CutPcxName(std::string_view name);

}  // namespace pcxkit
