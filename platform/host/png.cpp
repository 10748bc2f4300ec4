// PNG files through libpng: screenshots out, and pictures in for tests and the pcx tool.
//
// libpng reports errors by longjmp, so every function that calls into it keeps only plain
// locals alive across the jump and leaves the C++ objects to its caller.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/presenter.h"

namespace host {
namespace {

constexpr int kBitDepth = 8;
constexpr int kRgbBytes = 3;
constexpr size_t kSignatureBytes = 8;
// Pictures are at most this wide and high; larger ones are refused before memory is taken.
constexpr png_uint_32 kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 64ULL * 1024 * 1024;

struct PngErrorSink {
    char message[256] = {};
};

static void OnPngError(png_structp png, png_const_charp msg) {
    auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
    if (sink) {
        std::snprintf(sink->message, sizeof sink->message, "%s", msg ? msg : "unknown error");
    }
    png_longjmp(png, 1);
}

static void OnPngWarning(png_structp, png_const_charp) {
    // Warnings (an odd chunk, a gamma note) never change the pixels we keep.
}

static void SetError(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
}

static std::string Sentence(const char* start, const char* detail) {
    std::string s = start;
    s += detail;
    if (!s.empty() && s.back() != '.') {
        s += '.';
    }
    return s;
}

// Writes the frame's rows; false with sink->message set when libpng gave up.
static bool EncodeRows(std::FILE* file, const Frame& frame, PngErrorSink* sink) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), kBitDepth, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(frame.Row(y)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Reads the picture into rgb rows of the frame, whatever the file's colour type. The
// signature has already been read from the stream.
static bool DecodeRows(std::FILE* file, Frame& frame, PngErrorSink* sink) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, sink, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return false;
    }
    // Frame's vector may be resized below; a jump after that leaves it valid but partial,
    // which the caller discards. The row table is the one allocation a jump must give back.
    png_bytepp volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        if (rows) {
            png_free(png, rows);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_init_io(png, file);
    png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
    png_read_info(png, info);

    png_byte colorType = png_get_color_type(png, info);
    png_byte depth = png_get_bit_depth(png, info);
    if (depth == 16) {
        png_set_strip_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
        if (depth < 8) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    // Alpha is dropped rather than blended: the toolkit's pictures have none, and a test
    // comparing pixels wants the stored colours.
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * kRgbBytes) {
        std::snprintf(sink->message, sizeof sink->message,
                      "its pixel layout cannot be turned into RGB");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (static_cast<uint64_t>(width) * height > kMaxPixels) {
        std::snprintf(sink->message, sizeof sink->message, "it has more than %llu pixels",
                      static_cast<unsigned long long>(kMaxPixels));
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    frame.Resize(static_cast<int>(width), static_cast<int>(height));
    // Interlaced pictures need every row present at once; one pointer per row of the frame.
    rows = static_cast<png_bytepp>(png_malloc(png, sizeof(png_bytep) * height));
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = frame.Row(static_cast<int>(y));
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// A screenshot on an open file, which is left open.
static bool WritePngStream(std::FILE* file, const Frame& frame, std::string* error) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgb.size() !=
            static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * kRgbBytes) {
        SetError(error, "The picture to write has no pixels or a pixel buffer of the wrong size.");
        return false;
    }
    PngErrorSink sink;
    if (!EncodeRows(file, frame, &sink)) {
        SetError(error, Sentence("The PNG could not be encoded: ", sink.message));
        return false;
    }
    if (std::fflush(file) != 0 || std::ferror(file)) {
        SetError(error, Sentence("The PNG could not be written: ", std::strerror(errno)));
        return false;
    }
    return true;
}

// Reading needs no seeking: the signature is taken as it comes.
static bool ReadPngStream(std::FILE* file, Frame& frame, std::string* error) {
    png_byte signature[kSignatureBytes];
    if (std::fread(signature, 1, kSignatureBytes, file) != kSignatureBytes ||
        png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
        SetError(error, "The file is not a PNG picture (its signature is missing).");
        return false;
    }
    // The signature was consumed above, so the stream need not be seekable (stdin works).
    PngErrorSink sink;
    Frame decoded;
    bool ok = DecodeRows(file, decoded, &sink);
    if (!ok) {
        SetError(error, Sentence("The PNG picture is damaged or unsupported: ", sink.message));
        return false;
    }
    frame = std::move(decoded);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const Frame& frame, std::string* error) {
    // Written beside the target and renamed over it, so a failed write never leaves a torn
    // file under the real name.
    std::string temp = path + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        SetError(error, "Cannot create '" + path + "': " + std::strerror(errno) + ".");
        return false;
    }
    std::string why;
    bool ok = WritePngStream(file, frame, &why);
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        why = std::string("The PNG could not be written: ") + std::strerror(errno) + ".";
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = std::string("The finished PNG could not be renamed: ") + std::strerror(errno) + ".";
    }
    if (!ok) {
        std::remove(temp.c_str());
        SetError(error, "Cannot write '" + path + "': " + why);
    }
    return ok;
}

bool ReadPng(const std::string& path, Frame& frame, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        SetError(error, "Cannot open '" + path + "': " + std::strerror(errno) + ".");
        return false;
    }
    std::string why;
    bool ok = ReadPngStream(file, frame, &why);
    std::fclose(file);
    if (!ok) {
        SetError(error, "Cannot read '" + path + "': " + why);
    }
    return ok;
}

}  // namespace host
