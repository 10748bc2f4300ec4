// libpng reports errors by longjmp. Each function that calls into it sets its own jump point
// and keeps only plain locals, so a jump never skips a C++ destructor.
#include "tools/pcx/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace pcxtool {

namespace {

// A PNG held in memory as libpng reads it, and the reason libpng last gave up.
struct MemoryPng {
    char message[256] = {};
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

constexpr size_t kSignatureBytes = 8;
// A PCX window is described by signed 16-bit coordinates.
constexpr png_uint_32 kMaxSide = 32767;
// Deflate expands its input at most about 1032 times; a PNG whose pixels need more than that
// of its size is refused before any memory is taken for them.
constexpr uint64_t kMaxInflation = 1100;

template <typename State>
void OnError(png_structp png, png_const_charp msg) {
    auto* state = static_cast<State*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", msg ? msg : "unknown error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<MemoryPng*>(png_get_io_ptr(png));
    if (length > state->size - state->pos) {
        png_error(png, "the PNG data end early");
    }
    std::memcpy(data, state->data + state->pos, length);
    state->pos += length;
}

constexpr double kMetresPerInch = 0.0254;

// Each returns false when libpng gave up (state->message says why).
bool ReadHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
    png_read_info(png, info);
    return true;
}

bool ReadImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    return true;
}

bool ReadSomeRows(png_structp png, uint8_t* const* rows, int count) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        png_read_row(png, rows[i], nullptr);
    }
    return true;
}

// Sets libpng's transformations for the picture ReadPngImage makes and says what it will be.
bool PrepareImage(png_structp png, png_infop info, bool packed, pcxkit::PixelFormat& format,
                  int& grayDepth) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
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
        png_set_strip_16(png);
    }
    if ((type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY) && !transparent) {
        format = pcxkit::PixelFormat::Indexed;
        if (depth < 8 && !packed) {
            png_set_packing(png);
        }
        if (type == PNG_COLOR_TYPE_GRAY) {
            grayDepth = depth == 16 ? 8 : depth;
        }
    } else {
        if (type == PNG_COLOR_TYPE_PALETTE) {
            png_set_palette_to_rgb(png);
        }
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            if (depth < 8) {
                png_set_expand_gray_1_2_4_to_8(png);
            }
            png_set_gray_to_rgb(png);
        }
        if (transparent) {
            png_set_tRNS_to_alpha(png);
        }
        const bool alpha = transparent || (type & PNG_COLOR_MASK_ALPHA) != 0;
        format = alpha ? pcxkit::PixelFormat::Rgba : pcxkit::PixelFormat::Rgb;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool FailWith(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

}  // namespace

std::string TooManyPixels(uint64_t width, uint64_t height, uint64_t maxPixels,
                          const char* command) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + std::to_string(maxPixels) + " that " + command + " " +
           (maxPixels == kDefaultMaxPngPixels ? "reads by default" : "was allowed") +
           "; --max-pixels N raises the limit";
}

struct PngReader::State {
    MemoryPng source;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool checkIndices = false;
};

PngReader::PngReader() = default;

PngReader::~PngReader() {
    if (state_ && state_->png) {
        png_destroy_read_struct(&state_->png, state_->info ? &state_->info : nullptr, nullptr);
    }
}

bool PngReader::Open(std::span<const uint8_t> bytes, uint64_t maxPixels, std::string* error,
                     bool packed) {
    if (bytes.size() < kSignatureBytes || png_sig_cmp(bytes.data(), 0, kSignatureBytes) != 0) {
        return FailWith(error, "not a PNG file (its signature is missing)");
    }
    if (state_ == nullptr) {
        try {
            state_ = std::make_unique<State>();
        } catch (const std::bad_alloc&) {
            return FailWith(error, "there is not enough memory to read a PNG");
        }
    }
    if (state_->png != nullptr) {
        return FailWith(error, "a PNG reader reads one PNG only");
    }
    MemoryPng& source = state_->source;
    source.data = bytes.data();
    source.size = bytes.size();
    source.pos = kSignatureBytes;
    png_structp& png = state_->png;
    png_infop& info = state_->info;
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError<MemoryPng>, OnWarning);
    info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        return FailWith(error, "there is not enough memory to read a PNG");
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    if (!ReadHeader(png, info)) {
        return FailWith(error, std::string("the PNG is damaged: ") + source.message);
    }
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > kMaxSide || height > kMaxSide) {
        return FailWith(error, "it is " + std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels; a PCX picture is at most 32767 x 32767");
    }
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
    pcxkit::Image& image = shape_;
    image = pcxkit::Image{};
    int grayDepth = 0;
    if (!PrepareImage(png, info, packed, image.format, grayDepth)) {
        return FailWith(error, std::string("the PNG is damaged: ") + source.message);
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    if (image.format == pcxkit::PixelFormat::Indexed) {
        pcxkit::Palette& p = image.palette;
        p.source = pcxkit::PaletteSource::Header;
        if (grayDepth > 0) {
            p.entries = 1 << grayDepth;
            for (int i = 0; i < p.entries; ++i) {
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
            // A gray ramp covers every sample; a palette may have fewer entries than indices.
            state_->checkIndices = entries < (1 << png_get_bit_depth(png, info));
        }
        if (packed) {
            packedBits_ = png_get_bit_depth(png, info) < 8 ? png_get_bit_depth(png, info) : 0;
        }
    }
    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER) {
        image.dpiX = static_cast<int>(xRes * kMetresPerInch + 0.5);
        image.dpiY = static_cast<int>(yRes * kMetresPerInch + 0.5);
    }
    return true;
}

bool PngReader::Interlaced() const {
    return png_get_interlace_type(state_->png, state_->info) != PNG_INTERLACE_NONE;
}

bool PngReader::ChecksIndices() const { return state_->checkIndices; }

bool PngReader::ReadRows(uint8_t* const* rows, int count, std::string* error) {
    if (!ReadSomeRows(state_->png, rows, count)) {
        return FailWith(error, std::string("the PNG is damaged: ") + state_->source.message);
    }
    return true;
}

bool PngReader::ReadAll(uint8_t* const* rows, std::string* error) {
    if (!ReadImage(state_->png, const_cast<png_bytepp>(rows))) {
        return FailWith(error, std::string("the PNG is damaged: ") + state_->source.message);
    }
    return true;
}

std::string BadIndex(size_t row, int colour, int entries) {
    return "a pixel in row " + std::to_string(row + 1) + " uses colour " + std::to_string(colour) +
           " but the palette has only " + std::to_string(entries) + " entries";
}

bool ReadPngImage(std::span<const uint8_t> bytes, pcxkit::Image& image, std::string* error,
                  uint64_t maxPixels) {
    PngReader reader;
    if (!reader.Open(bytes, maxPixels, error)) {
        return false;
    }
    image = reader.Shape();  // rows of one byte a pixel
    const auto height = static_cast<size_t>(image.height);
    std::vector<png_bytep> rows;
    try {
        image.pixels.assign(image.RowBytes() * height, 0);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        return FailWith(error, "there is not enough memory for a picture of this size");
    }
    for (size_t y = 0; y < height; ++y) {
        rows[y] = image.pixels.data() + y * image.RowBytes();
    }
    if (!reader.ReadAll(rows.data(), error)) {
        return false;
    }
    if (reader.ChecksIndices()) {
        const size_t width = static_cast<size_t>(image.width);
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            if (image.pixels[i] >= image.palette.entries) {
                return FailWith(error, BadIndex(i / width, image.pixels[i], image.palette.entries));
            }
        }
    }
    return true;
}

}  // namespace pcxtool
