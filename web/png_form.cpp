/*
 * Turns PNG files into pictures and pictures into PNG data, leaving the inflating and deflating to
 * the caller. To read, Open checks the chunks and collects the compressed image data, Feed takes
 * the inflated bytes in pieces and puts each full row into the picture, and Finish hands the
 * picture over. They must run in that order, because Open sizes the buffers that Feed fills. To
 * write, Head gives the bytes before the image data and Row appends one filtered row per call,
 * from the top down. Both directions keep the row above, which PNG filters predict from, so rows
 * cannot be skipped or reordered.
 */
#include "web/png_form.h"

#include <algorithm>
#include <cstring>

namespace pcxweb {
namespace {

namespace png = pcxkit::png;
using png::Be32;
using png::kSignature;

// A PCX window is described by signed 16-bit coordinates.
constexpr uint32_t kMaxSide = 32767;
// Deflate expands its input at most about 1032 times: a PNG whose rows need more than that of
// its size cannot hold them, and is refused before any memory is taken for them.
constexpr uint64_t kMaxInflation = 1100;
constexpr int kMaxEntries = png::kMaxPaletteEntries;

// The values are those of the colour type byte in IHDR, so they are compared with that byte and
// written to it as they stand.
enum ColourType : int { kGray = 0, kRgb = 2, kPalette = 3, kGrayAlpha = 4, kRgba = 6 };

// Adam7: where each pass starts and how far its pixels are apart, across and down.
constexpr int kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int kStepY[7] = {8, 8, 8, 4, 4, 2, 2};

// The data go in before FrameChunk runs, because it is given just the chunk's place and size and
// the CRC covers the data too. They start 8 bytes in, after the length and the type. They must not
// lie in `out` itself, which the resize may move.
void AppendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    const size_t at = out.size();
    out.resize(at + size + png::kChunkFraming);
    if (size > 0) {
        std::memcpy(&out[at + 8], data, size);
    }
    png::FrameChunk(&out[at], type, size);
}

// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool Fail(std::string* error, const std::string& why) {
    if (error) {
        *error = why;
    }
    return false;
}

bool Damaged(std::string* error, const std::string& why) {
    return Fail(error, "the PNG is damaged: " + why);
}

// Later arithmetic rests on these pairs: depths under 8 occur just with one channel, and no depth
// is 0, so no scaling divides by zero.
bool ValidDepth(int type, int depth) {
    switch (type) {
        case kGray:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case kPalette:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case kRgb:
        case kGrayAlpha:
        case kRgba:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

// Gray and palette pictures take the default. Header calls this after ValidDepth, so an unknown
// type does not get here.
int Channels(int type) {
    switch (type) {
        case kRgb:
            return 3;
        case kGrayAlpha:
            return 2;
        case kRgba:
            return 4;
        default:
            return 1;
    }
}

std::string Size(uint64_t width, uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

// The limit is printed from kMaxPixels but its sides are fixed text, so the two have to be changed
// together.
std::string TooManyPixels(uint64_t width, uint64_t height) {
    return "it is " + Size(width, height) + ", more than the " + std::to_string(kMaxPixels) +
           " (8192 x 8192) that the converter takes, as pcx frompng by default";
}

// --- Reading -----------------------------------------------------------------------------------

bool PngReading::Open(std::span<const uint8_t> file, std::string* error) {
    if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, 8) != 0) {
        return Fail(error, "not a PNG file (its signature is missing)");
    }
    size_t at = sizeof kSignature;
    bool sawHeader = false;
    bool sawData = false;
    std::vector<uint8_t> trns;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. `at` stays on the
    // start of a chunk and never passes the end of the file, so the subtraction below cannot wrap.
    while (at < file.size()) {
        if (file.size() - at < 8) {
            break;  // a cut-off chunk header: the rows read so far decide
        }
        const uint32_t length = Be32(&file[at]);
        const uint8_t* type = &file[at + 4];
        const size_t body = at + 8;
        const char name[5] = {char(type[0]), char(type[1]), char(type[2]), char(type[3]), 0};
        if (length > 0x7FFFFFFFu) {
            return Damaged(error, std::string("its ") + name + " chunk has an impossible length");
        }
        // Compares what is left with what is needed, instead of adding the length to an offset,
        // which could overflow a 32-bit size_t. The 4 is the CRC, so a chunk of 10 bytes needs 14
        // after its type.
        const bool whole = file.size() - body >= uint64_t{length} + 4;
        // Bit 5 of the first letter is its case: a capital, as in IHDR (0x49), marks a chunk a
        // reader must understand, and a small letter, as in tRNS (0x74), one it may skip.
        const bool critical = (type[0] & 0x20) == 0;
        // Every branch below can rely on the depth and colour type once this holds.
        if (!sawHeader && std::memcmp(type, "IHDR", 4) != 0) {
            return Damaged(error, "it does not start with its IHDR chunk");
        }
        if (!whole) {
            if (std::memcmp(type, "IDAT", 4) == 0 && sawHeader) {
                // The image data cut off: what there is goes on, and the rows tell.
                compressed_.insert(compressed_.end(), file.begin() + static_cast<long>(body),
                                   file.end());
                // Set so that the check after the loop passes. This chunk's CRC cannot be checked;
                // if rows are missing, Finish reports it.
                sawData = true;
                break;
            }
            return Damaged(error, std::string("its data end early, in its ") + name + " chunk");
        }
        const std::span<const uint8_t> data = file.subspan(body, length);
        // The CRC covers the type and the data but not the length, hence the start at `type` and
        // the 4 extra bytes.
        if (Be32(&file[body + length]) != png::Crc32(type, size_t{length} + 4)) {
            if (critical) {
                return Damaged(error, std::string("its ") + name + " chunk fails its CRC check");
            }
            at = body + length + 4;
            continue;  // an ancillary chunk that is wrong is only left out
        }
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (sawHeader) {
                return Damaged(error, "it has two IHDR chunks");
            }
            if (!Header(data, error)) {
                return false;
            }
            sawHeader = true;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // A bad palette is fatal just where the pixels need it; in other pictures it is a mere
            // suggestion and is passed over. The first good one before the image data counts, and
            // later ones are ignored.
            if (length % 3 != 0 || length == 0 || length > kMaxEntries * 3) {
                if (colourType_ == kPalette) {
                    return Damaged(error, "its palette is invalid");
                }
            } else if (!sawData && !sawPalette_) {
                // Entries that no index can name are cut off: at depth 2, a palette of 6 entries
                // keeps 4, which is 12 bytes.
                const size_t most = colourType_ == kPalette ? size_t{1} << depth_ : kMaxEntries;
                plte_.assign(
                    data.begin(),
                    data.begin() + static_cast<long>(std::min<size_t>(length / 3, most) * 3));
                sawPalette_ = true;
            }
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            // The bytes are only kept here, a later chunk replacing an earlier one; what they mean
            // depends on the colour type and is settled after the loop.
            if (!sawData) {
                trns.assign(data.begin(), data.end());
                // Taken once the palette is known to be before it.
                if (colourType_ == kPalette && !sawPalette_) {
                    trns.clear();
                }
            }
        } else if (std::memcmp(type, "pHYs", 4) == 0) {
            // Unit 1 is the metre; with any other the numbers give no more than a pixel's
            // proportions. Adding 0.5 rounds: 2835 pixels a metre become 72 per inch.
            if (length == 9 && data[8] == 1 && !sawData) {
                image_.dpiX = static_cast<int>(Be32(&data[0]) * png::kMetresPerInch + 0.5);
                image_.dpiY = static_cast<int>(Be32(&data[4]) * png::kMetresPerInch + 0.5);
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (colourType_ == kPalette && !sawPalette_) {
                return Damaged(error, "it has no palette before its image data");
            }
            // The IDAT chunks together hold one compressed stream, which may be split at any byte,
            // so they are joined before inflating.
            compressed_.insert(compressed_.end(), data.begin(), data.end());
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        } else if (critical) {
            return Damaged(error, std::string("it has a chunk this reader does not know, ") + name +
                                      ", that it may not skip");
        }
        at = body + length + 4;
    }
    if (!sawHeader) {
        return Damaged(error, "its data end early, before its IHDR chunk");
    }
    if (!sawData) {
        return Damaged(error, "it has no image data");
    }

    // Transparency as libpng takes it: a palette's alphas while any is not opaque, a gray or
    // colour key of the right size; anything else is left out.
    const uint32_t mask = depth_ == 16 ? 0xFFFFu : (1u << depth_) - 1;
    // More alphas than palette entries make the whole chunk ignored; with fewer, Place leaves the
    // remaining entries opaque. If all are 255, the picture can stay indexed.
    if (colourType_ == kPalette && !trns.empty() && trns.size() <= plte_.size() / 3) {
        alpha_ = trns;
        transparent_ =
            std::any_of(alpha_.begin(), alpha_.end(), [](uint8_t a) { return a != 255; });
    } else if (colourType_ == kGray && trns.size() == 2) {
        hasKey_ = true;
        // A key is stored in 16 bits whatever the depth, and just the low bits count: at depth 4,
        // 0x0123 becomes 3, which a sample can equal.
        key_[0] = (uint32_t{trns[0]} << 8 | trns[1]) & mask;
    } else if (colourType_ == kRgb && trns.size() == 6) {
        hasKey_ = true;
        for (int c = 0; c < 3; ++c) {
            key_[c] = (uint32_t{trns[2 * c]} << 8 | trns[2 * c + 1]) & mask;
        }
    }
    transparent_ = transparent_ || hasKey_;

    const uint64_t bits = uint64_t(depth_) * uint64_t(channels_);
    // Each row takes its packed samples plus one filter byte. For 1000 x 1000 in 8-bit RGB that is
    // 1000 * 3001 = 3001000 bytes, so a file under 2729 bytes is refused.
    const uint64_t rawBytes = uint64_t{height_} * ((uint64_t{width_} * bits + 7) / 8 + 1);
    if (rawBytes > uint64_t{file.size()} * kMaxInflation) {
        return Damaged(error, "its data are far too short for " + Size(width_, height_));
    }
    // Has to come before the pixels are allocated below.
    if (uint64_t{width_} * height_ > kMaxPixels) {
        return Fail(error, TooManyPixels(width_, height_));
    }

    pcxkit::Image& image = image_;
    image.width = static_cast<int>(width_);
    image.height = static_cast<int>(height_);
    // Gray without transparency is stored as indices too, with a palette that is an even ramp: at
    // depth 2 its entries are 0, 85, 170 and 255. For 16-bit gray the ramp has 256 entries, since
    // Place keeps the top 8 bits.
    if ((colourType_ == kPalette || colourType_ == kGray) && !transparent_) {
        image.format = pcxkit::PixelFormat::Indexed;
        pcxkit::Palette& p = image.palette;
        p.source = pcxkit::PaletteSource::Header;
        if (colourType_ == kGray) {
            p.entries = 1 << (depth_ == 16 ? 8 : depth_);
            for (int i = 0; i < p.entries; ++i) {
                std::memset(&p.rgb[static_cast<size_t>(i) * 3], i * 255 / (p.entries - 1), 3);
            }
        } else {
            p.entries = static_cast<int>(plte_.size() / 3);
            std::copy(plte_.begin(), plte_.end(), p.rgb.begin());
            // A palette may have fewer entries than its indices can name.
            checkIndices_ = p.entries < (1 << depth_);
        }
    } else {
        const bool alpha = transparent_ || colourType_ == kGrayAlpha || colourType_ == kRgba;
        image.format = alpha ? pcxkit::PixelFormat::Rgba : pcxkit::PixelFormat::Rgb;
    }
    // RowBytes depends on the width and format, so both are set before this.
    image.pixels.assign(image.RowBytes() * height_, 0);
    // The filters work on whole bytes and look back one pixel, or one byte where pixels are
    // smaller: 8 for 16-bit RGBA, 1 for 1-bit gray.
    bpp_ = std::max<size_t>(1, bits / 8);
    // A picture that is not interlaced is read as one pass numbered as the last, so finishing it
    // brings pass_ to kPasses just as the seventh Adam7 pass does.
    pass_ = interlaced_ ? 0 : kPasses - 1;
    StartPass();
    return true;
}

// The fields are filled before they are checked, so the messages can quote them; after a failure
// they must not be used.
bool PngReading::Header(std::span<const uint8_t> data, std::string* error) {
    if (data.size() != 13) {
        return Damaged(error, "its IHDR chunk has the wrong length");
    }
    width_ = Be32(&data[0]);
    height_ = Be32(&data[4]);
    depth_ = data[8];
    colourType_ = data[9];
    if (width_ == 0 || height_ == 0 || width_ > 0x7FFFFFFFu || height_ > 0x7FFFFFFFu) {
        return Damaged(error, "its size is " + Size(width_, height_));
    }
    if (!ValidDepth(colourType_, depth_)) {
        return Damaged(error, "colour type " + std::to_string(colourType_) + " with " +
                                  std::to_string(depth_) + "-bit samples does not exist");
    }
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) {
        return Damaged(error, "its compression, filter or interlace method is unknown");
    }
    // Such a PNG is valid but too large for PCX, so the message does not call it damaged. The
    // limit also keeps both sides small enough for the int fields of the picture.
    if (width_ > kMaxSide || height_ > kMaxSide) {
        return Fail(error,
                    "it is " + Size(width_, height_) + "; a PCX picture is at most 32767 x 32767");
    }
    interlaced_ = data[12] == 1;
    channels_ = Channels(colourType_);
    return true;
}

// Sets up the next pass that has pixels (a small picture's first passes may have none).
void PngReading::StartPass() {
    for (; pass_ < kPasses; ++pass_) {
        const int p = interlaced_ ? pass_ : kPasses - 1;
        const uint32_t sx = interlaced_ ? uint32_t(kStartX[p]) : 0;
        const uint32_t sy = interlaced_ ? uint32_t(kStartY[p]) : 0;
        const uint32_t dx = interlaced_ ? uint32_t(kStepX[p]) : 1;
        const uint32_t dy = interlaced_ ? uint32_t(kStepY[p]) : 1;
        // Rounds up, and the comparison keeps the unsigned subtraction from wrapping. The second
        // pass starts at column 4 with step 8: a width of 5 gives (5 - 4 + 7) / 8 = 1 pixel, a
        // width of 4 gives none.
        passWidth_ = width_ > sx ? (width_ - sx + dx - 1) / dx : 0;
        passHeight_ = height_ > sy ? (height_ - sy + dy - 1) / dy : 0;
        if (passWidth_ > 0 && passHeight_ > 0) {
            rowBytes_ = (passWidth_ * size_t(depth_) * size_t(channels_) + 7) / 8;
            // One byte more than the samples, for the filter type in front. The row above starts
            // as zeros in every pass, because the filters of a pass do not look back into the one
            // before.
            row_.assign(rowBytes_ + 1, 0);
            previous_.assign(rowBytes_, 0);
            passRow_ = 0;
            filled_ = 0;
            return;
        }
    }
}

// A piece may end anywhere in a row; filled_ carries the position to the next call. With 301-byte
// rows, a piece of 700 bytes completes two rows and leaves 98 bytes of the third. Bytes after the
// last row are ignored.
bool PngReading::Feed(std::span<const uint8_t> bytes, std::string* error) {
    size_t at = 0;
    while (at < bytes.size() && !Done()) {
        const size_t take = std::min(bytes.size() - at, row_.size() - filled_);
        std::memcpy(row_.data() + filled_, bytes.data() + at, take);
        filled_ += take;
        at += take;
        if (filled_ < row_.size()) {
            break;
        }
        if (!Unfilter(error)) {
            return false;
        }
        Place();
        // Saved after Unfilter has used the old row above, and before StartPass, which clears
        // previous_ for a new pass.
        std::memcpy(previous_.data(), row_.data() + 1, rowBytes_);
        filled_ = 0;
        if (++passRow_ == passHeight_) {
            ++pass_;
            StartPass();
        }
    }
    return true;
}

// Works in place: afterwards the bytes behind the filter type are plain samples, as Place expects.
// It must run once per row.
bool PngReading::Unfilter(std::string* error) {
    if (!png::Unfilter(row_.data(), previous_.data(), rowBytes_, bpp_)) {
        return Damaged(error, "a row has the unknown filter " + std::to_string(row_[0]));
    }
    return true;
}

// Samples under 8 bits are packed from the top bit down: at depth 2, pixel 5 begins at bit 10, so
// it is in byte 1, shifted right by 4. The channel plays no part there, since such pictures have
// just one. 16-bit samples have their high byte first.
uint32_t PngReading::Sample(const uint8_t* row, size_t x, int channel) const {
    if (depth_ < 8) {
        const size_t bit = x * size_t(depth_);
        const int shift = 8 - depth_ - static_cast<int>(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << depth_) - 1);
    }
    const size_t i = x * size_t(channels_) + size_t(channel);
    if (depth_ == 8) {
        return row[i];
    }
    return uint32_t{row[2 * i]} << 8 | row[2 * i + 1];
}

// The unfiltered row's pixels into the picture, as libpng's transformations for the tool make
// them: 16-bit samples keep their top 8 bits, small gray samples are scaled up, a key or the
// palette's alphas give alpha.
void PngReading::Place() {
    const uint8_t* row = row_.data() + 1;
    const int p = interlaced_ ? pass_ : kPasses - 1;
    const size_t sx = interlaced_ ? size_t(kStartX[p]) : 0;
    const size_t dx = interlaced_ ? size_t(kStepX[p]) : 1;
    // Maps the row of the pass to its row in the picture: row 3 of the fifth pass, which starts at
    // 2 with step 4, is row 14.
    const size_t y = (interlaced_ ? size_t(kStartY[p]) + passRow_ * size_t(kStepY[p]) : passRow_);
    const size_t px = size_t(pcxkit::BytesPerPixel(image_.format));
    uint8_t* out = image_.pixels.data() + y * image_.RowBytes();
    // Multiplying before dividing makes the largest sample exactly 255: at depth 4, 9 becomes 9 *
    // 255 / 15 = 153.
    const auto eight = [this](uint32_t v) -> uint8_t {
        if (depth_ == 16) {
            return static_cast<uint8_t>(v >> 8);
        }
        return static_cast<uint8_t>(depth_ < 8 ? v * 255 / ((1u << depth_) - 1) : v);
    };
    const size_t entries = plte_.size() / 3;
    for (size_t i = 0; i < passWidth_; ++i) {
        uint8_t* o = out + (sx + i * dx) * px;
        // Small gray samples are not scaled here, because the ramp palette made in Open already
        // holds the scaled values.
        if (image_.format == pcxkit::PixelFormat::Indexed) {
            const uint32_t v = Sample(row, i, 0);
            o[0] = static_cast<uint8_t>(depth_ == 16 ? v >> 8 : v);
            continue;
        }
        uint8_t rgba[4] = {0, 0, 0, 255};
        switch (colourType_) {
            case kGray: {
                const uint32_t v = Sample(row, i, 0);
                rgba[0] = rgba[1] = rgba[2] = eight(v);
                // The key is compared at full depth, not after the cut to 8 bits: 0x1234 and
                // 0x12FF both turn into 0x12, yet just the one equal to the key becomes
                // transparent.
                if (hasKey_ && v == key_[0]) {
                    rgba[3] = 0;
                }
                break;
            }
            case kRgb: {
                // Starts false without a key, and stays true only if all three samples match.
                bool keyed = hasKey_;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t v = Sample(row, i, c);
                    rgba[c] = eight(v);
                    keyed = keyed && v == key_[c];
                }
                if (keyed) {
                    rgba[3] = 0;
                }
                break;
            }
            case kPalette: {
                const uint32_t v = Sample(row, i, 0);
                // Palette pictures come here just when they have transparency. An index past the
                // palette keeps the opaque black that rgba starts with.
                if (v < entries) {
                    std::memcpy(rgba, &plte_[size_t{v} * 3], 3);
                }
                if (v < alpha_.size()) {
                    rgba[3] = alpha_[v];
                }
                break;
            }
            case kGrayAlpha:
                rgba[0] = rgba[1] = rgba[2] = eight(Sample(row, i, 0));
                rgba[3] = eight(Sample(row, i, 1));
                break;
            default:
                for (int c = 0; c < 4; ++c) {
                    rgba[c] = eight(Sample(row, i, c));
                }
                break;
        }
        // Copies as many bytes as the format has per pixel, so an RGB picture drops the alpha.
        std::memcpy(o, rgba, px);
    }
}

// Call once, after the last Feed: the picture is moved out and an empty one left in its place.
bool PngReading::Finish(pcxkit::Image& image, std::string* error) {
    if (!Done()) {
        return Damaged(error, "its image data end early");
    }
    // Waits until here because the indices are known once all rows are in. Each pixel is one byte,
    // so i / width is its row: at width 100, pixel 250 is reported in row 3.
    if (checkIndices_) {
        const size_t width = size_t(image_.width);
        for (size_t i = 0; i < image_.pixels.size(); ++i) {
            if (image_.pixels[i] >= image_.palette.entries) {
                return Fail(error, "a pixel in row " + std::to_string(i / width + 1) +
                                       " uses colour " + std::to_string(image_.pixels[i]) +
                                       " but the palette has only " +
                                       std::to_string(image_.palette.entries) + " entries");
            }
        }
    }
    image = std::move(image_);
    image_ = pcxkit::Image{};
    return true;
}

// --- Writing -----------------------------------------------------------------------------------

PngWriting::PngWriting(const PngShape& shape) : shape_(shape) {
    int channels = 1;
    switch (shape.format) {
        case pcxkit::PixelFormat::Indexed:
            colourType_ = kPalette;
            depth_ = png::IndexDepth(shape.palette.entries);
            break;
        case pcxkit::PixelFormat::Rgb:
            colourType_ = kRgb;
            channels = 3;
            break;
        case pcxkit::PixelFormat::Rgba:
            colourType_ = kRgba;
            channels = 4;
            break;
    }
    // Rounds up to whole bytes: 9 indices at depth 1 take 2 bytes, 10 at depth 4 take 5.
    filter_.rowBytes = (size_t(shape.width) * size_t(channels) * size_t(depth_) + 7) / 8;
    filter_.bytesPerPixel = std::max<size_t>(1, size_t(channels * depth_) / 8);
    // Indices are labels whose differences mean little, so the choice by smallest sum is kept for
    // colours.
    filter_.adaptive = colourType_ != kPalette;
    packed_.assign(filter_.rowBytes, 0);
    previous_.assign(filter_.rowBytes, 0);
}

// Ends where the image data begin; the IDAT chunks and IEND are left to the caller. The palette
// and the resolution have to come before the image data in a PNG.
std::vector<uint8_t> PngWriting::Head() const {
    std::vector<uint8_t> out(kSignature, kSignature + sizeof kSignature);
    uint8_t ihdr[13];
    png::WriteHeader(ihdr, static_cast<uint32_t>(shape_.width),
                     static_cast<uint32_t>(shape_.height), depth_, colourType_);
    AppendChunk(out, "IHDR", ihdr, sizeof ihdr);
    if (colourType_ == kPalette) {
        // Keeps the size passed on within the entries a PNG palette can have, even if the shape's
        // count is out of range.
        const size_t entries = size_t(std::clamp(shape_.palette.entries, 0, kMaxEntries));
        AppendChunk(out, "PLTE", shape_.palette.rgb.data(), entries * 3);
    }
    // Left out unless both resolutions are positive.
    if (shape_.dpiX > 0 && shape_.dpiY > 0) {
        uint8_t phys[9];
        png::WriteResolution(phys, shape_.dpiX, shape_.dpiY);
        AppendChunk(out, "pHYs", phys, sizeof phys);
    }
    return out;
}

// The filters pcx topng chooses: for indices Up where the row is mostly the one above, else
// none; for colours the filter that leaves the smallest sum of magnitudes.
void PngWriting::Row(const uint8_t* row, std::vector<uint8_t>& out) {
    // The row at the picture's depth: indices of fewer than 8 bits share bytes.
    if (colourType_ != kPalette || depth_ == 8) {
        std::memcpy(packed_.data(), row, filter_.rowBytes);
    } else {
        png::PackIndices(row, size_t(shape_.width), depth_, packed_.data());
    }
    const size_t at = out.size();
    // Adds to what `out` already holds, so several rows can be gathered in one piece; the extra
    // byte is the filter type.
    out.resize(at + filter_.rowBytes + 1);
    png::FilterRow(filter_, packed_.data(), previous_.data(), first_, out.data() + at);
    // The swap makes this row the one above for the next call without copying it. It must follow
    // FilterRow, which needs both rows; the older row left in packed_ is overwritten next time.
    previous_.swap(packed_);
    first_ = false;
}

}  // namespace pcxweb
