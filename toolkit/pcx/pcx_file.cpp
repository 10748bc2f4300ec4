/*
 * Sets up and releases what the PCX reader and writer share. Init refuses a null screen or an
 * unsupported video mode before it takes any memory, then binds the path and zeroes two heap
 * blocks. TPcxReader::Init builds on that by opening the file. Later setup failures and the
 * destructor all go through ReleaseFile.
 */
#include "toolkit/pcx/pcx_file.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace pcxkit {

namespace {

// Video BIOS modes and the layout each gives; any other mode is unsupported.
constexpr uint8_t kMode320x200x16 = 0x0D;
constexpr uint8_t kMode640x200x16 = 0x0E;
constexpr uint8_t kMode640x350x16 = 0x10;
constexpr uint8_t kMode640x480x16 = 0x12;
constexpr uint8_t kMode320x200x256 = 0x13;

uint8_t LayoutOfMode(uint8_t mode) {
    switch (mode) {
        case kMode320x200x16:
        case kMode640x200x16:
        case kMode640x350x16:
        case kMode640x480x16:
            return kLayoutPlanar;
        case kMode320x200x256:
            return kLayoutPacked;
        default:
            return kLayoutUnsupported;
    }
}

// `bytes` must equal the size fixed in the block's deleter, because FreeMem is given that size and
// not this one.
template <typename Block>
Block TakeBlock(std::size_t bytes) {
    using Element = typename Block::element_type;
    return Block(
        static_cast<std::remove_extent_t<Element>*>(dos::GetMem(static_cast<uint32_t>(bytes))));
}

}  // namespace

std::string_view CutPcxName(std::string_view name) { return name.substr(0, kPcxNameLength); }

bool TPcxFile::Init(std::string_view Name, TVgaScreen* screen) {
    const std::string_view name = CutPcxName(Name);
    Startup();
    Screen = screen;
    if (Screen == nullptr) {
        return false;
    }
    DetectLayout();
    if (Layout == kLayoutUnsupported) {
        return false;
    }
    // The two refusals above leave PcxStatus as it was; from here on a failure reports
    // pcxSetupFailed.
    PcxStatus = pcxSetupFailed;
    const std::string path = dos::FExpand(name);
    PicFile.Assign(CutPcxName(path));
    Header = TakeBlock<THeaderBlock>(sizeof(TPcxHeader));
    Palette = TakeBlock<TPaletteBlock>(kPaletteBytes);
    if (!Header || !Palette) {
        ReleaseFile();
        return false;
    }
    std::memset(Header.get(), 0, sizeof(TPcxHeader));
    std::memset(Palette.get(), 0, kPaletteBytes);
    PcxStatus = pcxOk;
    return true;
}

TPcxFile::~TPcxFile() { ReleaseFile(); }

// Can run twice on one object, since a failed Init calls it and the destructor follows: the blocks
// are empty by then, and IsOpen guards the close.
void TPcxFile::ReleaseFile() {
    Header.reset();
    Palette.reset();
    ReadBuf.Reset();
    if (PicFile.IsOpen()) {
        PicFile.Close();
    }
}

void TPcxFile::Startup() {}

int16_t TPcxFile::ScreenMaxX() { return Screen->MaxX(); }

int16_t TPcxFile::ScreenMaxY() { return Screen->MaxY(); }

void TPcxFile::DetectLayout() {
    Layout = kLayoutUnsupported;
    Screen->ReadState();  // a failed read leaves the last state, whose mode then decides
    Layout = LayoutOfMode(Screen->VideoMode());
}

}  // namespace pcxkit
