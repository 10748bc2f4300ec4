// libpng reports errors by longjmp. Each member that calls into it sets its own jump point
// and keeps only plain locals, so a jump never skips a C++ destructor; results are stored in
// the object once libpng has returned.
#include "tools/pcx/png_io.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace pcxtool {

// Reads PNGs held in memory through libpng, in two ways. PngReader takes only palette PNGs: Begin
// checks the file and stores palette, size and interlacing, after which rows come one by one from
// ReadRow or together from ReadAll. ReadPngImage takes the other colour types too and fills a
// whole picture in one call. Both hand libpng a State, which serves as the read position and as
// the place where the error handler leaves its message. Size checks come before the memory for
// pixels is taken, and transformations are set before the first row is read.
struct PngReader::State {
    // Filled by OnError just before it jumps; callers read it once the wrapper has returned false.
    char message[256] = {};
    // Borrowed, not copied: the caller's buffer must stay alive and unmoved until the last row has
    // been read.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Never passes size: it starts at 8, after a check that the file has at least 8 bytes, and
    // moves only after ReadFromMemory has checked the length.
    size_t pos = 0;
};

namespace {

constexpr size_t kSignatureBytes = 8;
// A PCX window is described by signed 16-bit coordinates.
constexpr png_uint_32 kMaxSide = 32767;
// Deflate expands its input at most about 1032 times; a PNG whose pixels need more than that
// of its size is refused before any memory is taken for them.
constexpr uint64_t kMaxInflation = 1100;

// libpng requires that an error handler not return. The jump lands in whichever wrapper last
// called setjmp, so a libpng call that can fail belongs inside such a wrapper. A message longer
// than the buffer is cut off by snprintf.
template <typename State>
void OnError(png_structp png, png_const_charp msg) {
    auto* state = static_cast<State*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", msg ? msg : "unknown error");
    png_longjmp(png, 1);
}

// Warnings are dropped and reading goes on; with no handler given, libpng would print them to
// stderr.
void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngReader::State*>(png_get_io_ptr(png));
    // Compared with what is left rather than as pos + length, which could wrap for a huge length.
    // With 100 bytes in the file and pos at 90, a request for 11 fails.
    if (length > state->size - state->pos) {
        png_error(png, "the PNG data end early");
    }
    std::memcpy(data, state->data + state->pos, length);
    state->pos += length;
}

// Gives a phrase to follow "it is ". A palette type would fall to the default case, but Begin asks
// only about the types it refuses.
const char* ColourTypeName(int type) {
    switch (type) {
        case PNG_COLOR_TYPE_GRAY:
            return "a grayscale PNG";
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return "a grayscale PNG with alpha";
        case PNG_COLOR_TYPE_RGB:
            return "an RGB PNG";
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return "an RGBA PNG";
        default:
            return "a PNG of an unknown colour type";
    }
}

// Each returns false when libpng gave up (state->message says why).
constexpr double kMetresPerInch = 0.0254;

bool ReadHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // The signature was compared by the caller and pos starts behind it. Without this call libpng
    // would look for the signature in the first bytes of the header chunk and fail.
    png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
    png_read_info(png, info);
    return true;
}

bool PrepareRows(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // Gives each pixel its own byte without scaling it, so it stays an index: the 4-bit pair 0x3A
    // becomes 3 and 10.
    if (png_get_bit_depth(png, info) < 8) {
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    // Settles the transformations asked for above, so those calls must come first.
    png_read_update_info(png, info);
    return true;
}

// The jump point is set anew for each row, since the one from an earlier wrapper is dead once that
// function has returned.
bool ReadOneRow(png_structp png, uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_row(png, row, nullptr);
    return true;
}

// Takes one pointer per row of the picture. png_read_image runs through all passes of an
// interlaced PNG itself.
bool ReadImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    return true;
}

}  // namespace

PngReader::~PngReader() {
    if (png_) {
        // libpng goes first, as it still holds pointers to state_. Begin may have failed between
        // the two allocations, so info_ can be null while png_ is not.
        png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    delete state_;
}

bool PngReader::Begin(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < kSignatureBytes || png_sig_cmp(bytes.data(), 0, kSignatureBytes) != 0) {
        error_ = "not a PNG file (its signature is missing)";
        return false;
    }
    state_ = new State;
    state_->data = bytes.data();
    state_->size = bytes.size();
    state_->pos = kSignatureBytes;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, state_, OnError<State>, OnWarning);
    if (png_) {
        info_ = png_create_info_struct(png_);
    }
    // Whichever of the two was made is left for the destructor to free.
    if (!png_ || !info_) {
        error_ = "there is not enough memory to read a PNG";
        return false;
    }
    png_set_read_fn(png_, state_, ReadFromMemory);
    if (!ReadHeader(png_, info_)) {
        error_ = std::string("the PNG is damaged: ") + state_->message;
        return false;
    }
    png_uint_32 width = png_get_image_width(png_, info_);
    png_uint_32 height = png_get_image_height(png_, info_);
    int type = png_get_color_type(png_, info_);
    if (type != PNG_COLOR_TYPE_PALETTE) {
        error_ = std::string("it is ") + ColourTypeName(type) +
                 "; frompng needs an indexed (palette) PNG of at most 256 colours";
        return false;
    }
    // The limit also keeps the later casts of width and height to int in range.
    if (width > kMaxSide || height > kMaxSide) {
        error_ = "it is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels; a PCX picture is at most 32767 x 32767";
        return false;
    }
    const uint64_t depth = png_get_bit_depth(png_, info_);
    // Size of the inflated data: each row is rounded up to whole bytes and has one filter byte in
    // front. A row of 10 pixels at 4 bits takes (40 + 7) / 8 + 1 = 6 bytes, so 100 rows take 600.
    // The 64-bit arithmetic keeps the product from overflowing.
    const uint64_t rawBytes = uint64_t{height} * ((uint64_t{width} * depth + 7) / 8 + 1);
    if (rawBytes > uint64_t{bytes.size()} * kMaxInflation) {
        error_ = "the PNG is damaged: its data are far too short for " + std::to_string(width) +
                 " x " + std::to_string(height) + " pixels";
        return false;
    }
    png_colorp colours = nullptr;
    int entries = 0;
    // The colours stay in libpng's memory, so they are copied into palette_ here.
    png_get_PLTE(png_, info_, &colours, &entries);
    palette_.resize(static_cast<size_t>(entries) * 3);
    for (int i = 0; i < entries; ++i) {
        palette_[static_cast<size_t>(i) * 3] = colours[i].red;
        palette_[static_cast<size_t>(i) * 3 + 1] = colours[i].green;
        palette_[static_cast<size_t>(i) * 3 + 2] = colours[i].blue;
    }
    interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
    if (!PrepareRows(png_, info_)) {
        error_ = std::string("the PNG is damaged: ") + state_->message;
        return false;
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    return true;
}

// The row must have room for width_ bytes, one index each. In an interlaced PNG one call yields a
// row of a single pass, not a finished row; ReadAll gives finished ones.
bool PngReader::ReadRow(uint8_t* row) {
    if (!ReadOneRow(png_, row)) {
        error_ = std::string("the PNG is damaged: ") + state_->message;
        return false;
    }
    return true;
}

// Reads from the first row on, so it takes the place of ReadRow and cannot follow it. The indices
// are not compared with the palette size here.
bool PngReader::ReadAll(std::vector<uint8_t>& indices) {
    std::vector<png_bytep> rows;
    try {
        indices.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
        rows.resize(static_cast<size_t>(height_));
    } catch (const std::bad_alloc&) {
        error_ = "there is not enough memory for a picture of this size";
        return false;
    }
    for (int y = 0; y < height_; ++y) {
        // Rows lie end to end with no padding: at width 640, row 2 starts at byte 1280.
        rows[static_cast<size_t>(y)] = indices.data() + static_cast<size_t>(y) * width_;
    }
    if (!ReadImage(png_, rows.data())) {
        error_ = std::string("the PNG is damaged: ") + state_->message;
        return false;
    }
    return true;
}

namespace {

// Sets libpng's transformations for the picture ReadPngImage makes and says what it will be.
bool PrepareImage(png_structp png, png_infop info, pcxkit::PixelFormat& format, int& grayDepth) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // A tRNS chunk on a palette lists alphas for its first entries, the rest being opaque. If
    // every listed alpha is 0xFF nothing is transparent and the picture can stay indexed; FF FF 80
    // makes it RGBA.
    if (transparent && type == PNG_COLOR_TYPE_PALETTE) {
        png_bytep alpha = nullptr;
        int count = 0;
        png_get_tRNS(png, info, &alpha, &count, nullptr);
        transparent = false;
        for (int i = 0; i < count; ++i) {
            transparent = transparent || alpha[i] != 0xFF;
        }
    }
    grayDepth = 0;
    if (depth == 16) {
        // Drops the low byte of each sample: 0x12FF becomes 0x12.
        png_set_strip_16(png);
    }
    if ((type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY) && !transparent) {
        format = pcxkit::PixelFormat::Indexed;
        if (depth < 8) {
            png_set_packing(png);
        }
        if (type == PNG_COLOR_TYPE_GRAY) {
            // Nonzero only for indexed gray, which tells ReadPngImage to build a ramp instead of
            // reading a palette. 16-bit gray counts as 8, as its samples have been cut to that.
            grayDepth = depth == 16 ? 8 : depth;
        }
    } else {
        if (type == PNG_COLOR_TYPE_PALETTE) {
            png_set_palette_to_rgb(png);
        }
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            if (depth < 8) {
                // Unlike packing, this scales samples to the full range, as they become colours
                // here and not indices: a 4-bit 7 becomes 0x77.
                png_set_expand_gray_1_2_4_to_8(png);
            }
            png_set_gray_to_rgb(png);
        }
        if (transparent) {
            png_set_tRNS_to_alpha(png);
        }
        // A colour type with an alpha channel gives RGBA even if every pixel is opaque; the alpha
        // values are not looked at.
        const bool alpha = transparent || (type & PNG_COLOR_MASK_ALPHA) != 0;
        format = alpha ? pcxkit::PixelFormat::Rgba : pcxkit::PixelFormat::Rgb;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// Returns false in every case, so a caller can report and leave in one statement. A null error
// drops the reason.
bool FailWith(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

}  // namespace

std::string TooManyPixels(uint64_t width, uint64_t height, uint64_t maxPixels) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + std::to_string(maxPixels) + " that frompng " +
           (maxPixels == kDefaultMaxPngPixels ? "reads by default" : "was allowed") +
           "; --max-pixels N raises the limit";
}

bool ReadPngImage(const std::vector<uint8_t>& bytes, pcxkit::Image& image, std::string* error,
                  uint64_t maxPixels) {
    if (bytes.size() < kSignatureBytes || png_sig_cmp(bytes.data(), 0, kSignatureBytes) != 0) {
        return FailWith(error, "not a PNG file (its signature is missing)");
    }
    // Declared before release, so it is destroyed after it and outlives the libpng structures that
    // point to it.
    PngReader::State state;
    state.data = bytes.data();
    state.size = bytes.size();
    state.pos = kSignatureBytes;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError<PngReader::State>, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Frees the libpng structures on each return below. It holds references, so it sees the
    // pointers as they are at that moment.
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() {
            if (png) {
                png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
            }
        }
    } release{png, info};
    if (!png || !info) {
        return FailWith(error, "there is not enough memory to read a PNG");
    }
    png_set_read_fn(png, &state, ReadFromMemory);
    if (!ReadHeader(png, info)) {
        return FailWith(error, std::string("the PNG is damaged: ") + state.message);
    }
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > kMaxSide || height > kMaxSide) {
        return FailWith(error, "it is " + std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels; a PCX picture is at most 32767 x 32767");
    }
    // Taken before PrepareImage, whose update changes the depth and channels reported by info. For
    // 16-bit RGBA this is 64 bits a pixel, so a row of 100 pixels counts 801 bytes.
    const uint64_t bits = uint64_t{png_get_bit_depth(png, info)} * png_get_channels(png, info);
    const uint64_t rawBytes = uint64_t{height} * ((uint64_t{width} * bits + 7) / 8 + 1);
    if (rawBytes > uint64_t{bytes.size()} * kMaxInflation) {
        return FailWith(error, "the PNG is damaged: its data are far too short for " +
                                   std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels");
    }
    // Refused before a row is read: a small file can describe a picture whose pixels would take
    // far more memory and time than anyone meant to give it.
    if (uint64_t{width} * height > maxPixels) {
        return FailWith(error, TooManyPixels(width, height, maxPixels));
    }
    // Refusals above leave the caller's picture untouched; a failure from here on leaves it reset
    // or partly filled.
    image = pcxkit::Image{};
    int grayDepth = 0;
    if (!PrepareImage(png, info, image.format, grayDepth)) {
        return FailWith(error, std::string("the PNG is damaged: ") + state.message);
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    if (image.format == pcxkit::PixelFormat::Indexed) {
        pcxkit::Palette& p = image.palette;
        p.source = pcxkit::PaletteSource::Header;
        if (grayDepth > 0) {
            p.entries = 1 << grayDepth;
            for (int i = 0; i < p.entries; ++i) {
                // Spreads the grays evenly from black to white, the same value in all three
                // channels: depth 2 gives 0, 85, 170 and 255. There are at least two entries, so
                // the divisor is never zero.
                std::memset(&p.rgb[static_cast<size_t>(i) * 3], i * 255 / (p.entries - 1), 3);
            }
        } else {
            png_colorp colours = nullptr;
            int entries = 0;
            png_get_PLTE(png, info, &colours, &entries);
            p.entries = entries;
            for (int i = 0; i < entries; ++i) {
                p.rgb[static_cast<size_t>(i) * 3] = colours[i].red;
                p.rgb[static_cast<size_t>(i) * 3 + 1] = colours[i].green;
                p.rgb[static_cast<size_t>(i) * 3 + 2] = colours[i].blue;
            }
        }
    }
    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    // With any other unit pHYs gives only the pixels' aspect ratio, so the resolution is left as
    // it was.
    if (png_get_pHYs(png, info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER) {
        // Rounds to the nearest whole number: 2835 dots per metre is 72.009 and gives 72.
        image.dpiX = static_cast<int>(xRes * kMetresPerInch + 0.5);
        image.dpiY = static_cast<int>(yRes * kMetresPerInch + 0.5);
    }
    std::vector<png_bytep> rows;
    // A size that passed the checks can still be more than the machine has, so this becomes an
    // ordinary error.
    try {
        image.pixels.assign(image.RowBytes() * height, 0);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        return FailWith(error, "there is not enough memory for a picture of this size");
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = image.pixels.data() + y * image.RowBytes();
    }
    if (!ReadImage(png, rows.data())) {
        return FailWith(error, std::string("the PNG is damaged: ") + state.message);
    }
    // A 4-bit palette PNG with 10 colours can still hold index 12, which would point past the
    // palette. A gray ramp has an entry for each possible sample and needs no check.
    if (image.format == pcxkit::PixelFormat::Indexed && grayDepth == 0) {
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            if (image.pixels[i] >= image.palette.entries) {
                // With one byte a pixel, i / width is the row from 0 and the message counts from
                // 1: at width 100, pixel 250 is in row 3.
                return FailWith(error, "a pixel in row " + std::to_string(i / width + 1) +
                                           " uses colour " + std::to_string(image.pixels[i]) +
                                           " but the palette has only " +
                                           std::to_string(image.palette.entries) + " entries");
            }
        }
    }
    return true;
}

}  // namespace pcxtool
