// libpng reports errors by longjmp. Each function that calls into it sets its own jump point
// and keeps only plain locals, so a jump never skips a C++ destructor.
#include "tools/pcx/png_reader.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "codec/planes.h"
#include "tools/pcx/png_rows.h"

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

// Reads the first `count` rows, each into `row` over the one before.
bool SkipRows(png_structp png, uint8_t* row, int count) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        png_read_row(png, row, nullptr);
    }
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

// 16-bit samples become their top 8 bits. That loses nothing when no two samples of the
// picture share their top byte but differ in the low one (an 8-bit picture stored at 16 bits has
// 0x1212 for 0x12): the low byte first seen with each top byte is kept, and any other marks
// the picture as not held exactly. libpng's own reduction would hide that, so it is done here,
// as the last step of each row (after libpng's expansions, which keep 16 bits).
struct SampleCut {
    std::array<int16_t, 256> lowOf;  // -1: not seen yet
    bool lost = false;

    SampleCut() { lowOf.fill(-1); }
};

void CutSamples(png_structp png, png_row_infop row, png_bytep data) {
    if (row->bit_depth != 16) {
        return;
    }
    auto* cut = static_cast<SampleCut*>(png_get_user_transform_ptr(png));
    const size_t samples = size_t{row->width} * row->channels;
    bool lost = cut->lost;
    for (size_t i = 0; i < samples; ++i) {
        const uint8_t top = data[2 * i];
        const uint8_t low = data[2 * i + 1];
        int16_t& first = cut->lowOf[top];
        if (first != low) {
            lost = lost || first >= 0;
            first = first < 0 ? low : first;
        }
        data[i] = top;
    }
    cut->lost = lost;
    // libpng sets the row's depth and size from the depth given with the transform.
}

// Sets libpng's transformations for the picture ReadPngImage makes and says what it will be.
bool PrepareImage(png_structp png, png_infop info, bool chunky, SampleCut& cut,
                  pcxkit::PixelFormat& format, int& grayDepth) {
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
        png_set_read_user_transform_fn(png, CutSamples);
        png_set_user_transform_info(png, &cut, 8, 0);
    }
    if ((type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY) && !transparent) {
        format = pcxkit::PixelFormat::Indexed;
        if (depth < 8 && !chunky) {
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

// A chunk's length may claim up to 2 GB, and libpng takes the memory a chunk it keeps claims
// before it finds that the file ends long before: a PNG of 130 bytes whose tEXt, zTXt, iTXt or
// sPLT chunk claims 2 GB took 2 GB. So every chunk the conversion has no use for is skipped
// unread (text, profiles, suggested palettes, times, ...: all but the header, palette,
// transparency, data and resolution), and what libpng may take for one chunk, and how many it
// keeps, are capped well above what the chunks that are read can need.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;
constexpr png_uint_32 kMaxKeptChunks = 64;

void LimitWhatIsKept(png_structp png) {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static constexpr png_byte kRead[] = "pHYs";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kRead, 1);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxKeptChunks);
}

std::string TooLarge(uint64_t width, uint64_t height) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; a PCX picture is at most 32767 x 32767";
}

struct Size {
    uint32_t width;
    uint32_t height;
};

// The size in the header chunk, read before libpng does: libpng refuses a picture past the
// limits set above in words of its own, and the user is told the limit instead.
std::optional<Size> HeaderSize(std::span<const uint8_t> bytes) {
    constexpr size_t kIhdrAt = kSignatureBytes + 4;
    if (bytes.size() < kIhdrAt + 12 || std::memcmp(bytes.data() + kIhdrAt, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const auto be32 = [&](size_t at) {
        return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
               uint32_t{bytes[at + 2]} << 8 | uint32_t{bytes[at + 3]};
    };
    return Size{be32(kIhdrAt + 4), be32(kIhdrAt + 8)};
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
    SampleCut cut;
    // Rows that need no transformation come from the stream, unless its data fail; then libpng
    // reads the PNG from its first row, skipping those the stream gave.
    std::span<const uint8_t> bytes;
    bool fastLater = false;  // begun by the first ReadRows: a caller may read no row at all
    bool fast = false;
    PngRowStream stream;
    size_t rowBytes = 0;  // as the PNG holds them
    size_t bytesPerPixel = 1;
    int depth = 8;
    bool spread = false;  // rows of fewer than 8 bits a pixel become a byte a pixel
};

PngReader::PngReader() = default;

PngReader::~PngReader() {
    if (state_ && state_->png) {
        png_destroy_read_struct(&state_->png, state_->info ? &state_->info : nullptr, nullptr);
    }
}

bool PngReader::Open(std::span<const uint8_t> bytes, uint64_t maxPixels, std::string* error,
                     bool chunky, PngRows how) {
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
    LimitWhatIsKept(png);
    if (const auto size = HeaderSize(bytes);
        size && (size->width > kMaxSide || size->height > kMaxSide)) {
        return FailWith(error, TooLarge(size->width, size->height));
    }
    if (!ReadHeader(png, info)) {
        return FailWith(error, std::string("the PNG is damaged: ") + source.message);
    }
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width > kMaxSide || height > kMaxSide) {
        return FailWith(error, TooLarge(width, height));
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
    // As the PNG holds its rows: what libpng reports after PrepareImage is what it makes of them.
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    const size_t channels = png_get_channels(png, info);
    int grayDepth = 0;
    if (!PrepareImage(png, info, chunky, state_->cut, image.format, grayDepth)) {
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
        if (chunky) {
            chunkyBits_ = png_get_bit_depth(png, info) < 8 ? png_get_bit_depth(png, info) : 0;
        }
    }
    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER) {
        image.dpiX = static_cast<int>(xRes * kMetresPerInch + 0.5);
        image.dpiY = static_cast<int>(yRes * kMetresPerInch + 0.5);
    }
    // Rows as the PNG holds them, which need no transformation but spreading chunky indices.
    const bool asHeld =
        image.format == pcxkit::PixelFormat::Indexed
            ? depth <= 8 && (type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY)
            : depth == 8 &&
                  (image.format == pcxkit::PixelFormat::Rgb ? type == PNG_COLOR_TYPE_RGB
                                                            : type == PNG_COLOR_TYPE_RGBA);
    if (how == PngRows::Fastest && asHeld &&
        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        State& s = *state_;
        s.depth = depth;
        s.rowBytes = (size_t(width) * channels * size_t(depth) + 7) / 8;
        s.spread = depth < 8 && !chunky;
        s.bytes = bytes;
        s.bytesPerPixel = depth < 8 ? 1 : channels;
        s.fastLater = true;
    }
    return true;
}

bool PngReader::Interlaced() const {
    return png_get_interlace_type(state_->png, state_->info) != PNG_INTERLACE_NONE;
}

bool PngReader::ChecksIndices() const { return state_->checkIndices; }

bool PngReader::SamplesCut() const { return state_->cut.lost; }

bool PngReader::ReadRows(uint8_t* const* rows, int count, std::string* error) {
    State& s = *state_;
    if (s.fastLater) {
        s.fastLater = false;
        s.fast = s.stream.Begin(s.bytes, s.rowBytes, s.bytesPerPixel, shape_.height);
    }
    int i = 0;
    for (; s.fast && i < count; ++i) {
        const uint8_t* row = s.stream.Next();
        if (row == nullptr) {
            s.fast = false;
            std::vector<uint8_t> skipped(png_get_rowbytes(s.png, s.info));
            if (!SkipRows(s.png, skipped.data(), s.stream.Given())) {
                return FailWith(error, std::string("the PNG is damaged: ") + s.source.message);
            }
            break;
        }
        if (s.spread) {
            pcxkit::planes::ChunkyToPixels(row, s.depth,
                                           std::span<uint8_t>(rows[i], size_t(shape_.width)));
        } else {
            std::memcpy(rows[i], row, s.rowBytes);
        }
    }
    if (i < count && !ReadSomeRows(s.png, rows + i, count - i)) {
        return FailWith(error, std::string("the PNG is damaged: ") + s.source.message);
    }
    return true;
}

bool PngReader::ReadAll(uint8_t* const* rows, std::string* error) {
    if (state_->fast || state_->fastLater) {
        return ReadRows(rows, shape_.height, error);
    }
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
                  uint64_t maxPixels, bool* samplesCut, PngRows how) {
    PngReader reader;
    if (!reader.Open(bytes, maxPixels, error, false, how)) {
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
    if (samplesCut) {
        *samplesCut = reader.SamplesCut();
    }
    return true;
}

}  // namespace pcxtool
