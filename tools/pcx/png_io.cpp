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

struct PngWriter::State {
    char message[256] = {};
    std::FILE* file = nullptr;
    bool writeFailed = false;
    int writeErrno = 0;
};

struct PngReader::State {
    char message[256] = {};
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

namespace {

constexpr size_t kSignatureBytes = 8;
// A PCX window is described by signed 16-bit coordinates.
constexpr png_uint_32 kMaxSide = 32767;
constexpr int kMaxEntries = 256;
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

void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngWriter::State*>(png_get_io_ptr(png));
    // A failed write is remembered rather than jumped out of; the writer checks it.
    if (!state->writeFailed && std::fwrite(data, 1, length, state->file) != length) {
        state->writeFailed = true;
        state->writeErrno = errno;
    }
}

void FlushFile(png_structp) {}

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<PngReader::State*>(png_get_io_ptr(png));
    if (length > state->size - state->pos) {
        png_error(png, "the PNG data end early");
    }
    std::memcpy(data, state->data + state->pos, length);
    state->pos += length;
}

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
bool StartWriting(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, int depth,
                  const png_color* colours, int entries) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, entries);
    png_write_info(png, info);
    // One index a byte in memory; libpng packs them to the file's bit depth.
    if (depth < 8) {
        png_set_packing(png);
    }
    return true;
}

bool WriteOneRow(png_structp png, const uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_write_row(png, row);
    return true;
}

bool EndWriting(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_write_end(png, info);
    return true;
}

bool ReadHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
    png_read_info(png, info);
    return true;
}

bool PrepareRows(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    if (png_get_bit_depth(png, info) < 8) {
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadOneRow(png_structp png, uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_row(png, row, nullptr);
    return true;
}

bool ReadImage(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    return true;
}

}  // namespace

PngWriter::~PngWriter() {
    if (png_) {
        png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    }
    delete state_;
}

bool PngWriter::Begin(std::FILE* file, int width, int height, int bitDepth,
                      const std::vector<uint8_t>& palette) {
    state_ = new State;
    state_->file = file;
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, state_, OnError<State>, OnWarning);
    if (png_) {
        info_ = png_create_info_struct(png_);
    }
    if (!png_ || !info_) {
        error_ = "there is not enough memory to make a PNG";
        return false;
    }
    png_set_write_fn(png_, state_, WriteToFile, FlushFile);
    png_color colours[kMaxEntries] = {};
    int entries = static_cast<int>(palette.size() / 3);
    if (entries > kMaxEntries) {
        entries = kMaxEntries;
    }
    for (int i = 0; i < entries; ++i) {
        colours[i] = {palette[static_cast<size_t>(i) * 3], palette[static_cast<size_t>(i) * 3 + 1],
                      palette[static_cast<size_t>(i) * 3 + 2]};
    }
    if (!StartWriting(png_, info_, static_cast<png_uint_32>(width),
                      static_cast<png_uint_32>(height), bitDepth, colours, entries)) {
        error_ = std::string("the PNG could not be made: ") + state_->message;
        return false;
    }
    return true;
}

bool PngWriter::WriteRow(const uint8_t* row) {
    if (!error_.empty()) {
        return false;
    }
    if (!WriteOneRow(png_, row)) {
        error_ = std::string("the PNG could not be made: ") + state_->message;
        return false;
    }
    if (state_->writeFailed) {
        error_ = std::string("writing failed: ") + std::strerror(state_->writeErrno);
        return false;
    }
    return true;
}

bool PngWriter::Finish() {
    if (!error_.empty()) {
        return false;
    }
    if (!EndWriting(png_, info_)) {
        error_ = std::string("the PNG could not be made: ") + state_->message;
        return false;
    }
    if (state_->writeFailed) {
        error_ = std::string("writing failed: ") + std::strerror(state_->writeErrno);
        return false;
    }
    return true;
}

PngReader::~PngReader() {
    if (png_) {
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
    if (width > kMaxSide || height > kMaxSide) {
        error_ = "it is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels; a PCX picture is at most 32767 x 32767";
        return false;
    }
    const uint64_t depth = png_get_bit_depth(png_, info_);
    const uint64_t rawBytes = uint64_t{height} * ((uint64_t{width} * depth + 7) / 8 + 1);
    if (rawBytes > uint64_t{bytes.size()} * kMaxInflation) {
        error_ = "the PNG is damaged: its data are far too short for " + std::to_string(width) +
                 " x " + std::to_string(height) + " pixels";
        return false;
    }
    png_colorp colours = nullptr;
    int entries = 0;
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

bool PngReader::ReadRow(uint8_t* row) {
    if (!ReadOneRow(png_, row)) {
        error_ = std::string("the PNG is damaged: ") + state_->message;
        return false;
    }
    return true;
}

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
        rows[static_cast<size_t>(y)] = indices.data() + static_cast<size_t>(y) * width_;
    }
    if (!ReadImage(png_, rows.data())) {
        error_ = std::string("the PNG is damaged: ") + state_->message;
        return false;
    }
    return true;
}

}  // namespace pcxtool
