// The codec core for programs that are not the pcx tool (the Python module, the gdk-pixbuf
// loader): whole pictures decoded from bytes in memory, pixels encoded into the smallest kind
// that holds them, the tool's JSON description of a file, and files read and written by the
// tool's own rules. Nothing here prints: every failure is the sentence the tool would say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "codec/pcx_decoder.h"
#include "codec/pcx_kinds.h"
#include "codec/pcx_palette.h"

namespace pcxkit::interop {

// Pictures of more pixels than this are refused unless the caller allows more: the pcx tool's
// own limit for pictures it holds whole.
uint64_t DefaultMaxPixels();
// The largest input read, as the tool's.
size_t MaxInputBytes();

// Bytes that are not cleared when allocated: a large picture's pixels are written once, by the
// decoder, and clearing them first would cost as much again.
class Bytes {
public:
    // False when there is no memory for them.
    bool Allocate(size_t size);
    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

// A picture decoded whole.
struct Picture {
    const PcxKind* kind = nullptr;
    std::string kindName;  // the name `pcx info --json` gives the kind ("256", "2x1", ...)
    int width = 0;
    int height = 0;
    int dpiX = 0;  // 0: the header holds no resolution
    int dpiY = 0;
    Palette palette;  // palette.entries is 0 for true colour
    PixelFormat format = PixelFormat::Indexed;
    Bytes pixels;  // rows of width x BytesPerPixel(format) bytes, top first

    size_t RowBytes() const { return size_t(width) * size_t(BytesPerPixel(format)); }
};

// The pages of the file: 1 for a PCX file, the page count of a DCX file. False with *error when
// it is a DCX file whose page table is bad.
bool CountPages(std::span<const uint8_t> file, size_t* pages, std::string* error);

// What ReadHeader learns before any pixel is decoded.
struct Shape {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Indexed;
};
// Checks the header of the file's picture (of a DCX file, its first page) and its size against
// maxPixels, from the first bytes of a file: a PCX file's header, or the start of a DCX file up
// to its first page's header. False with *error when it is no picture or too large; *more true
// when the bytes end before the header, and more of them could still make it one.
bool ReadShape(std::span<const uint8_t> file, uint64_t maxPixels, Shape& shape, std::string* error,
               bool* more);

// Decodes page `page` (from 1) of a PCX or DCX file. A picture whose data end early, or of more
// than maxPixels pixels, is refused. False with *error the tool's sentence.
bool Decode(std::span<const uint8_t> file, size_t page, uint64_t maxPixels, Picture& picture,
            std::string* error);

// The pixels `pcx topng` gives, as red, green, blue, alpha: width x height x 4 bytes at rgba.
// A large picture's rows are made on several threads.
void ToRgba(const Picture& picture, uint8_t* rgba);
// The same as rows of `stride` bytes, each of width x 4 bytes, or of width x 3 bytes of red,
// green and blue without `alpha`.
void ToRgbaRows(const Picture& picture, uint8_t* out, size_t stride, bool alpha);
// The picture scaled down to width x height (at most its own size) by averaging the pixels each
// one covers, as rows of `stride` bytes of red, green, blue (and alpha): what a thumbnail needs,
// without a full-size copy in between.
void ToRgbaScaled(const Picture& picture, int width, int height, uint8_t* out, size_t stride,
                  bool alpha);

// Pixels to encode: indices with their palette, or colours.
struct Pixels {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgb;
    const uint8_t* data = nullptr;     // rows of width x BytesPerPixel(format) bytes
    const Palette* palette = nullptr;  // for indices
    int dpiX = 0;
    int dpiY = 0;
};
// A PCX file of the pixels, of the smallest kind that holds them exactly as `pcx frompng`
// chooses it, or of `kind` (a name `--kind` takes) when it is not empty. False with *error.
bool Encode(const Pixels& pixels, const std::string& kind, uint64_t maxPixels,
            std::vector<uint8_t>& file, std::string* error);

// The object `pcx info --json` prints for the file, named `name`.
std::string InfoJson(const std::string& name, std::span<const uint8_t> file);

// The same for a file read as the tool reads it, named as the tool names it.
std::string InfoJsonOfFile(const std::string& path);

// Runs the tool's `topng` (pages: every page to numbered outputs) or `frompng` on one file, its
// reports collected into *lines ("FILE: what happened") instead of going to standard error.
// Returns the tool's exit status.
int RunConversion(const std::string& command, const std::string& in, const std::string& out,
                  bool allPages, std::vector<std::string>* lines);

// Reads a whole file as the tool does (with its size limit). False with *error a phrase.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);
// Writes a file as the tool does: under a temporary name put in place only when complete, so an
// existing file survives any failure. False with *error a phrase.
bool WriteFile(const std::string& path, std::span<const uint8_t> bytes, std::string* error);

}  // namespace pcxkit::interop
