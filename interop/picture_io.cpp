#include "interop/picture_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec/dcx.h"
#include "codec/pcx_encoder.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/files.h"
#include "tools/pcx/picture.h"
#include "tools/pcx/png_reader.h"

namespace pcxkit::interop {
namespace {

bool Fail(std::string* error, std::string why) {
    if (error) {
        *error = std::move(why);
    }
    return false;
}

std::string TooLarge(uint64_t width, uint64_t height, uint64_t maxPixels) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " = " +
           std::to_string(width * height) + " pixels, more than the " + std::to_string(maxPixels) +
           " allowed";
}

// The bytes of page `page` (from 1), or false with *error.
bool PageBytes(std::span<const uint8_t> file, size_t page, std::span<const uint8_t>& bytes,
               std::string* error) {
    if (page == 0) {
        return Fail(error, "pages are counted from 1");
    }
    if (!IsDcx(file)) {
        if (page != 1) {
            return Fail(error, "it has no page " + std::to_string(page) + ", only 1 page");
        }
        bytes = file;
        return true;
    }
    std::vector<DcxPage> pages;
    if (!ReadDcxPages(file, pages, error)) {
        return false;
    }
    if (page > pages.size()) {
        return Fail(error, "it has no page " + std::to_string(page) + ", only " +
                               std::to_string(pages.size()) +
                               (pages.size() == 1 ? " page" : " pages"));
    }
    bytes = file.subspan(pages[page - 1].offset, pages[page - 1].size);
    return true;
}

}  // namespace

uint64_t DefaultMaxPixels() { return pcxtool::kDefaultMaxPngPixels; }
size_t MaxInputBytes() { return pcxtool::kMaxInputBytes; }

bool CountPages(std::span<const uint8_t> file, size_t* count, std::string* error) {
    if (!IsDcx(file)) {
        *count = 1;
        return true;
    }
    std::vector<DcxPage> pages;
    if (!ReadDcxPages(file, pages, error)) {
        return false;
    }
    *count = pages.size();
    return true;
}

bool ReadShape(std::span<const uint8_t> file, uint64_t maxPixels, Shape& shape, std::string* error,
               bool* more) {
    *more = false;
    size_t at = 0;
    static constexpr uint8_t kMagic[] = {0xB1, 0x68, 0xDE, 0x3A, 0, 0, 0, 0};
    if (!file.empty() && file.size() < kDcxMagicSize + kDcxOffsetSize &&
        std::equal(file.begin(), file.begin() + std::min(file.size(), kDcxMagicSize), kMagic)) {
        *more = true;  // the start of a DCX file, before where its first page is
        return Fail(error, "the DCX page table is not all there");
    }
    if (IsDcx(file)) {
        at = size_t(file[4]) | size_t(file[5]) << 8 | size_t(file[6]) << 16 | size_t(file[7]) << 24;
        if (at < kDcxMagicSize + kDcxOffsetSize) {
            std::vector<DcxPage> pages;
            if (!ReadDcxPages(file, pages, error)) {
                return false;
            }
        }
    }
    if (file.size() < kPcxFileHeaderSize || at > file.size() - kPcxFileHeaderSize) {
        *more = true;
        return Fail(error, "the header is not all there");
    }
    // Only the header is looked at: the data given so far may not hold the picture yet.
    PcxPicture p;
    if (!ReadPcx(file.subspan(at, kPcxFileHeaderSize), p, error, PcxExtent::Assumed)) {
        return false;
    }
    if (p.Pixels() > maxPixels) {
        return Fail(error, TooLarge(uint64_t(p.width), uint64_t(p.height), maxPixels));
    }
    shape.width = p.width;
    shape.height = p.height;
    shape.format = p.kind->format;
    return true;
}

bool Decode(std::span<const uint8_t> file, size_t page, uint64_t maxPixels, Picture& picture,
            std::string* error) {
    std::span<const uint8_t> bytes;
    if (!PageBytes(file, page, bytes, error)) {
        return false;
    }
    PcxPicture p;
    if (!ReadPcx(bytes, p, error)) {
        return false;
    }
    if (!p.Complete()) {
        return Fail(error, MissingText(p));
    }
    if (p.Pixels() > maxPixels) {
        return Fail(error, TooLarge(uint64_t(p.width), uint64_t(p.height), maxPixels));
    }
    picture.kind = p.kind;
    picture.kindName = KindName(*p.kind);
    picture.width = p.width;
    picture.height = p.height;
    picture.dpiX = p.dpiX;
    picture.dpiY = p.dpiY;
    picture.palette = p.palette;
    picture.format = p.kind->format;
    const size_t rowBytes = picture.RowBytes();
    picture.pixels.resize(rowBytes * size_t(p.height));
    PcxRowReader rows(bytes, p);
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(picture.pixels.data() + size_t(y) * rowBytes, rows.Next(), rowBytes);
    }
    return true;
}

void ToRgba(const Picture& picture, uint8_t* rgba) {
    const size_t rowBytes = picture.RowBytes();
    const size_t outBytes = size_t(picture.width) * kRgbaBytes;
    for (int y = 0; y < picture.height; ++y) {
        RowToRgba(picture.pixels.data() + size_t(y) * rowBytes, picture.format, picture.palette,
                  picture.width, picture.width, rgba + size_t(y) * outBytes);
    }
}

bool Encode(const Pixels& pixels, const std::string& kindName, uint64_t maxPixels,
            std::vector<uint8_t>& file, std::string* error) {
    if (pixels.width <= 0 || pixels.height <= 0) {
        return Fail(error, "a picture has at least one row of one pixel");
    }
    if (uint64_t(pixels.width) * uint64_t(pixels.height) > maxPixels) {
        return Fail(error, TooLarge(uint64_t(pixels.width), uint64_t(pixels.height), maxPixels));
    }
    const PcxKind* asked = nullptr;
    if (!kindName.empty()) {
        asked = KindByName(kindName);
        if (!asked) {
            return Fail(error,
                        "the kind is mono, 16, 256, rgb, rgba or BITSxPLANES of a PCX kind, "
                        "not '" +
                            kindName + "'");
        }
    }
    Image image;
    image.format = pixels.format;
    image.width = pixels.width;
    image.height = pixels.height;
    image.dpiX = pixels.dpiX;
    image.dpiY = pixels.dpiY;
    const size_t size = image.RowBytes() * size_t(image.height);
    image.pixels.assign(pixels.data, pixels.data + size);
    if (pixels.format == PixelFormat::Indexed) {
        if (!pixels.palette || pixels.palette->entries <= 0 ||
            pixels.palette->entries > kMaxPaletteEntries) {
            return Fail(error, "indices need a palette of 1 to 256 colours");
        }
        image.palette = *pixels.palette;
        for (size_t i = 0; i < size; ++i) {
            if (image.pixels[i] >= image.palette.entries) {
                return Fail(error, pcxtool::BadIndex(i / size_t(image.width), image.pixels[i],
                                                     image.palette.entries));
            }
        }
    }
    Image reduced = Reduced(std::move(image));
    const PcxKind& kind = asked ? *asked : SmallestExactKind(reduced);
    Image fitted;
    if (!FitToKind(std::move(reduced), kind, fitted, error)) {
        return false;
    }
    file = EncodePcx(fitted, kind, true);
    return true;
}

std::string InfoJson(const std::string& name, std::span<const uint8_t> file) {
    pcxtool::PcxInput input;
    std::string error;
    if (file.size() > pcxtool::kMaxInputBytes) {
        error = "the input is larger than 1 GB, more than pcx reads";
    } else if (input.bytes.Reserve(file.size())) {
        std::copy(file.begin(), file.end(), input.bytes.Room());
        input.bytes.Grow(file.size());
        const std::span<const uint8_t> all(input.bytes.data(), input.bytes.size());
        input.dcx = IsDcx(all);
        if (input.dcx) {
            ReadDcxPages(all, input.pages, &error);
        } else {
            input.pages = {{0, input.bytes.size()}};
        }
    } else {
        error = "there is no memory to read it";
    }
    return pcxtool::InfoJson(name, input, error);
}

std::string InfoJsonOfFile(const std::string& path) {
    pcxtool::PcxInput input;
    std::string error;
    pcxtool::LoadPcxInput(path, input, &error);
    return pcxtool::InfoJson(pcxtool::InputName(path), input, error);
}

int RunConversion(const std::string& command, const std::string& in, const std::string& out,
                  bool allPages, std::vector<std::string>* lines) {
    const pcxtool::ReportSink sink = [&](const std::string& file, const std::string& text) {
        lines->push_back(file + ": " + text);
    };
    pcxtool::SetThreadReportSink(&sink);
    pcxtool::Options options;
    options.allPages = allPages;
    int status = pcxtool::kExitUsage;
    if (command == "topng") {
        status = pcxtool::RunToPng(in, out, options);
    } else if (command == "frompng") {
        status = pcxtool::RunFromPng(in, out, options);
    } else {
        lines->push_back(command + ": no such conversion");
    }
    pcxtool::SetThreadReportSink(nullptr);
    return status;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
    return pcxtool::ReadInput(path, bytes, error);
}

bool WriteFile(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
    pcxtool::Output output;
    if (!output.Open(path, error)) {
        return false;
    }
    if (!output.Write(bytes.data(), bytes.size())) {
        output.Abort();
        return Fail(error, std::string("writing failed: ") + std::strerror(errno));
    }
    return output.Commit(error);
}

}  // namespace pcxkit::interop
