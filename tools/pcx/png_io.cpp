// libpng reports errors by longjmp. The functions that call it keep only plain locals alive
// across the jump; their C++ results live in the caller's objects.
#include "tools/pcx/png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace pcxtool {
namespace {

constexpr size_t kSignatureBytes = 8;
// A PCX window is described by signed 16-bit coordinates.
constexpr png_uint_32 kMaxSide = 32767;
constexpr int kMaxEntries = 256;

struct PngState {
    char message[256] = {};
    // Writing
    std::FILE* file = nullptr;
    bool writeFailed = false;
    // Reading from memory
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

static void OnError(png_structp png, png_const_charp msg) {
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", msg ? msg : "unknown error");
    png_longjmp(png, 1);
}

static void OnWarning(png_structp, png_const_charp) {}

static void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    // A failed write is remembered rather than jumped out of; the caller checks it.
    if (!state->writeFailed && std::fwrite(data, 1, length, state->file) != length) {
        state->writeFailed = true;
    }
}

static void FlushFile(png_structp png) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (std::fflush(state->file) != 0) state->writeFailed = true;
}

static void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (length > state->size - state->pos) png_error(png, "the PNG data end early");
    std::memcpy(data, state->data + state->pos, length);
    state->pos += length;
}

static const char* ColourTypeName(int type) {
    switch (type) {
        case PNG_COLOR_TYPE_GRAY: return "a grayscale PNG";
        case PNG_COLOR_TYPE_GRAY_ALPHA: return "a grayscale PNG with alpha";
        case PNG_COLOR_TYPE_RGB: return "an RGB PNG";
        case PNG_COLOR_TYPE_RGB_ALPHA: return "an RGBA PNG";
        default: return "a PNG of an unknown colour type";
    }
}

static bool Encode(PngState& state, const IndexedImage& image, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &state, WriteToFile, FlushFile);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[kMaxEntries];
    int entries = image.Entries();
    for (int i = 0; i < entries; ++i) {
        colours[i].red = image.palette[static_cast<size_t>(i) * 3];
        colours[i].green = image.palette[static_cast<size_t>(i) * 3 + 1];
        colours[i].blue = image.palette[static_cast<size_t>(i) * 3 + 2];
    }
    png_set_PLTE(png, info, colours, entries);
    png_write_info(png, info);
    // One index a byte in memory; libpng packs them to the file's bit depth.
    if (image.bitDepth < 8) png_set_packing(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Fills image from the PNG. false with state.message set; image.indices may be partly filled.
static bool Decode(PngState& state, IndexedImage& image, std::string& refusal) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    png_bytepp volatile rows = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        if (rows) png_free(png, rows);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, ReadFromMemory);
    png_set_user_limits(png, PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int type = png_get_color_type(png, info);
    if (type != PNG_COLOR_TYPE_PALETTE) {
        refusal = std::string("it is ") + ColourTypeName(type) +
                  "; frompng needs an indexed (palette) PNG of at most 256 colours";
    } else if (width > kMaxSide || height > kMaxSide) {
        refusal = "it is " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels; a PCX picture is at most 32767 x 32767";
    }
    if (!refusal.empty()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_colorp colours = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &colours, &entries);
    image.palette.resize(static_cast<size_t>(entries) * 3);
    for (int i = 0; i < entries; ++i) {
        image.palette[static_cast<size_t>(i) * 3] = colours[i].red;
        image.palette[static_cast<size_t>(i) * 3 + 1] = colours[i].green;
        image.palette[static_cast<size_t>(i) * 3 + 2] = colours[i].blue;
    }
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    try {
        image.indices.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        std::snprintf(state.message, sizeof state.message, "there is not enough memory for it");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rows = static_cast<png_bytepp>(png_malloc(png, sizeof(png_bytep) * height));
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.indices.data() + static_cast<size_t>(y) * width;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool WriteIndexedPng(std::FILE* file, const IndexedImage& image, std::string* error) {
    PngState state;
    state.file = file;
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(image.indices.data() + static_cast<size_t>(y) * image.width);
    }
    if (!Encode(state, image, rows.data())) {
        if (error) *error = std::string("the PNG could not be made: ") + state.message;
        return false;
    }
    if (state.writeFailed) {
        if (error) *error = std::string("writing failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReadIndexedPng(const std::vector<uint8_t>& bytes, IndexedImage& image, std::string* error) {
    if (bytes.size() < kSignatureBytes || png_sig_cmp(bytes.data(), 0, kSignatureBytes) != 0) {
        if (error) *error = "not a PNG file (its signature is missing)";
        return false;
    }
    PngState state;
    state.data = bytes.data();
    state.size = bytes.size();
    std::string refusal;
    bool ok = Decode(state, image, refusal);
    if (!ok && error) {
        *error = refusal.empty() ? std::string("the PNG is damaged: ") + state.message : refusal;
    }
    return ok;
}

}  // namespace pcxtool
