// The PNG container is written here rather than through libpng: its chunks are few and plain,
// and writing them lets the picture's data be compressed in parts on several cores. A PNG holds
// one zlib stream, but deflate blocks that end on a byte boundary with a full flush may be
// joined one after another: each part is compressed on its own, primed with the 32 KB of data
// before it so that matches across the seam are still found, and ends flushed, the last one
// finished. A picture that fits in one part is compressed whole, by libdeflate where the build
// has it, which is fastest for the small pictures of a batch.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <thread>

#include "tools/pcx/png_io.h"

#if PCXKIT_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace pcxtool {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr double kMetresPerInch = 0.0254;
constexpr size_t kWindow = 32 * 1024;
// A part is at least this much filtered data, and a large picture is cut into about 16 parts:
// each seam costs a few bytes, so fewer seams keep the file as small as one stream would be.
// The parts in flight together hold about kBytesInFlight, so memory stays within a few MB.
constexpr size_t kMinPartBytes = 256 * 1024;
constexpr size_t kPartsPerPicture = 16;
constexpr size_t kBytesInFlight = 4 * 1024 * 1024;
// Levels chosen by measurement on 4096 x 4096 pictures (bench/peers): zlib's smallest that keeps
// every file no larger than Pillow's at its default level; libdeflate's that does the same for a
// picture of one part.
constexpr int kZlibLevel = 7;
constexpr int kLibdeflateLevel = 6;
constexpr int kMaxEntries = 256;

enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

void PutBe32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}

uint32_t Crc(uint32_t crc, const uint8_t* data, size_t size) {
#if PCXKIT_HAVE_LIBDEFLATE
    return libdeflate_crc32(crc, data, size);
#else
    return static_cast<uint32_t>(::crc32(crc, data, static_cast<uInt>(size)));
#endif
}

uint32_t Adler(uint32_t adler, const uint8_t* data, size_t size) {
#if PCXKIT_HAVE_LIBDEFLATE
    return libdeflate_adler32(adler, data, size);
#else
    return static_cast<uint32_t>(::adler32(adler, data, static_cast<uInt>(size)));
#endif
}

uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return static_cast<uint8_t>(a);
    }
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// One part of the zlib stream: raw deflate, byte-aligned at its end.
struct Part {
    std::vector<uint8_t> deflated;
    bool ok = true;
};

Part CompressPart(std::vector<uint8_t> data, std::vector<uint8_t> dictionary, bool last) {
    Part part;
    z_stream z{};
    if (deflateInit2(&z, kZlibLevel, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        part.ok = false;
        return part;
    }
    if (!dictionary.empty()) {
        deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
    }
    part.deflated.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = data.data();
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = part.deflated.data();
    z.avail_out = static_cast<uInt>(part.deflated.size());
    const int status = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    part.ok = last ? status == Z_STREAM_END : (status == Z_OK && z.avail_in == 0);
    part.deflated.resize(z.total_out);
    deflateEnd(&z);
    return part;
}

}  // namespace

struct PngWriter::State {
    std::FILE* file = nullptr;
    int writeErrno = 0;
    bool failed = false;

    int width = 0;
    int height = 0;
    PngFormat format;
    size_t bytesPerPixel = 1;  // for the filters: at least one
    size_t rowBytes = 0;       // packed, without the filter byte
    bool adaptive = false;     // choose a filter for each row; indexed rows are kept as they are
    int rowsWritten = 0;

    std::vector<uint8_t> previous;  // the last row, unfiltered (zeros before the first)
    std::vector<uint8_t> packed;
    std::vector<uint8_t> candidates[5];

    std::vector<uint8_t> pending;  // filtered data not yet sent to a part
    std::vector<uint8_t> window;   // the last 32 KB sent, the next part's dictionary
    bool sentAny = false;
    uint32_t adler = 1;
    std::deque<std::future<Part>> inFlight;
    size_t partBytes = kMinPartBytes;
    unsigned maxInFlight = 1;

    bool Put(const uint8_t* data, size_t size) {
        if (failed) {
            return false;
        }
        if (std::fwrite(data, 1, size, file) != size) {
            failed = true;
            writeErrno = errno;
            return false;
        }
        return true;
    }

    bool Chunk(const char* type, const uint8_t* data, size_t size) {
        uint8_t head[8];
        PutBe32(head, static_cast<uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uint32_t crc = Crc(0, head + 4, 4);
        if (size > 0) {
            crc = Crc(crc, data, size);
        }
        uint8_t tail[4];
        PutBe32(tail, crc);
        return Put(head, sizeof head) && (size == 0 || Put(data, size)) && Put(tail, sizeof tail);
    }

    // Writes the oldest part in flight as an IDAT chunk.
    bool Drain() {
        Part part = inFlight.front().get();
        inFlight.pop_front();
        if (!part.ok) {
            failed = true;
            writeErrno = ENOMEM;
            return false;
        }
        return Chunk("IDAT", part.deflated.data(), part.deflated.size());
    }

    bool Send(bool last) {
        std::vector<uint8_t> data;
        data.swap(pending);
        adler = Adler(adler, data.data(), data.size());
        std::vector<uint8_t> dictionary = window;
        const size_t keep = std::min(kWindow, data.size());
        if (keep == kWindow) {
            window.assign(data.end() - static_cast<std::ptrdiff_t>(keep), data.end());
        } else {
            window.insert(window.end(), data.begin(), data.end());
            if (window.size() > kWindow) {
                window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(kWindow));
            }
        }
        if (!sentAny) {
            // The zlib header: deflate with a 32 KB window, at the level it was made with.
            const uint8_t header[2] = {0x78, 0x5E};
            if (!Chunk("IDAT", header, sizeof header)) {
                return false;
            }
            sentAny = true;
        }
        inFlight.push_back(std::async(std::launch::async, CompressPart, std::move(data),
                                      std::move(dictionary), last));
        while (inFlight.size() >= maxInFlight || (last && !inFlight.empty())) {
            if (!Drain()) {
                return false;
            }
        }
        return true;
    }

    // The whole picture as one stream: no part was sent.
    bool CompressWhole() {
        std::vector<uint8_t> out;
#if PCXKIT_HAVE_LIBDEFLATE
        libdeflate_compressor* c = libdeflate_alloc_compressor(kLibdeflateLevel);
        if (c == nullptr) {
            failed = true;
            writeErrno = ENOMEM;
            return false;
        }
        out.resize(libdeflate_zlib_compress_bound(c, pending.size()));
        const size_t size =
            libdeflate_zlib_compress(c, pending.data(), pending.size(), out.data(), out.size());
        libdeflate_free_compressor(c);
        out.resize(size);
#else
        uLongf size = compressBound(static_cast<uLong>(pending.size()));
        out.resize(size);
        if (compress2(out.data(), &size, pending.data(), static_cast<uLong>(pending.size()),
                      kZlibLevel) != Z_OK) {
            size = 0;
        }
        out.resize(size);
#endif
        if (out.empty()) {
            failed = true;
            writeErrno = ENOMEM;
            return false;
        }
        return Chunk("IDAT", out.data(), out.size());
    }

    void Pack(const uint8_t* row) {
        const int depth = format.bitDepth;
        if (format.colourType != PNG_COLOR_TYPE_PALETTE || depth == 8) {
            std::memcpy(packed.data(), row, rowBytes);
            return;
        }
        std::fill(packed.begin(), packed.end(), 0);
        const int perByte = 8 / depth;
        const unsigned mask = (1u << depth) - 1;
        for (int x = 0; x < width; ++x) {
            const int shift = 8 - depth * (x % perByte + 1);
            packed[static_cast<size_t>(x / perByte)] |=
                static_cast<uint8_t>((row[x] & mask) << shift);
        }
    }

    // Filters the packed row into pending, with the filter that leaves the smallest sum of
    // magnitudes (the usual choice, as libpng makes it) for true colour.
    void Filter() {
        const size_t n = rowBytes;
        const size_t bpp = bytesPerPixel;
        const uint8_t* cur = packed.data();
        const uint8_t* up = previous.data();
        if (!adaptive) {
            // Indices are no quantities to predict, but a row much like the one above (flat
            // areas, drawings) is mostly zeros after Up, which deflate takes almost for free.
            size_t same = 0;
            for (size_t i = 0; i < n; ++i) {
                same += cur[i] == up[i];
            }
            if (rowsWritten > 0 && same * 4 >= n * 3) {
                pending.push_back(kUp);
                for (size_t i = 0; i < n; ++i) {
                    pending.push_back(static_cast<uint8_t>(cur[i] - up[i]));
                }
            } else {
                pending.push_back(kNone);
                pending.insert(pending.end(), cur, cur + n);
            }
            return;
        }
        uint64_t best = UINT64_MAX;
        int chosen = kNone;
        for (int f = kNone; f <= kPaeth; ++f) {
            std::vector<uint8_t>& out = candidates[f];
            uint64_t sum = 0;
            for (size_t i = 0; i < n; ++i) {
                const int a = i >= bpp ? cur[i - bpp] : 0;
                const int b = up[i];
                const int c = i >= bpp ? up[i - bpp] : 0;
                int predicted = 0;
                switch (f) {
                    case kSub:
                        predicted = a;
                        break;
                    case kUp:
                        predicted = b;
                        break;
                    case kAverage:
                        predicted = (a + b) / 2;
                        break;
                    case kPaeth:
                        predicted = PaethPredictor(a, b, c);
                        break;
                    default:
                        break;
                }
                const auto v = static_cast<uint8_t>(cur[i] - predicted);
                out[i] = v;
                sum += v < 128 ? v : 256 - v;
            }
            if (sum < best) {
                best = sum;
                chosen = f;
            }
        }
        pending.push_back(static_cast<uint8_t>(chosen));
        pending.insert(pending.end(), candidates[chosen].begin(), candidates[chosen].end());
    }
};

PngWriter::~PngWriter() {
    if (state_) {
        // Parts still in flight are waited for: their threads use nothing of ours, but the
        // process must not end under them.
        for (std::future<Part>& f : state_->inFlight) {
            f.wait();
        }
    }
    delete state_;
}

bool PngWriter::Begin(std::FILE* file, int width, int height, const PngFormat& format,
                      const std::vector<uint8_t>& palette) {
    state_ = new State;
    State& s = *state_;
    s.file = file;
    s.width = width;
    s.height = height;
    s.format = format;
    int channels = 1;
    switch (format.colourType) {
        case PNG_COLOR_TYPE_RGB:
            channels = 3;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            channels = 4;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            channels = 2;
            break;
        default:
            break;
    }
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(channels) *
                        static_cast<size_t>(format.bitDepth);
    s.rowBytes = (bits + 7) / 8;
    s.bytesPerPixel = std::max<size_t>(1, static_cast<size_t>(channels * format.bitDepth) / 8);
    s.adaptive = format.colourType != PNG_COLOR_TYPE_PALETTE && format.bitDepth >= 8;
    s.previous.assign(s.rowBytes, 0);
    s.packed.assign(s.rowBytes, 0);
    for (std::vector<uint8_t>& c : s.candidates) {
        c.assign(s.adaptive ? s.rowBytes : 0, 0);
    }
    const size_t total = (s.rowBytes + 1) * static_cast<size_t>(height);
    s.partBytes = std::max(kMinPartBytes, total / kPartsPerPicture);
    const auto fit = static_cast<unsigned>(std::max<size_t>(2, kBytesInFlight / s.partBytes));
    s.maxInFlight = std::clamp(std::thread::hardware_concurrency(), 1u, fit);
    s.pending.reserve(s.partBytes + s.rowBytes + 1);

    uint8_t ihdr[13];
    PutBe32(ihdr, static_cast<uint32_t>(width));
    PutBe32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = static_cast<uint8_t>(format.bitDepth);
    ihdr[9] = static_cast<uint8_t>(format.colourType);
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // not interlaced
    bool ok = s.Put(kSignature, sizeof kSignature) && s.Chunk("IHDR", ihdr, sizeof ihdr);
    if (ok && format.colourType == PNG_COLOR_TYPE_PALETTE) {
        const size_t entries = std::min<size_t>(palette.size() / 3, kMaxEntries);
        ok = s.Chunk("PLTE", palette.data(), entries * 3);
    }
    if (ok && format.dpiX > 0 && format.dpiY > 0) {
        uint8_t phys[9];
        PutBe32(phys, static_cast<uint32_t>(format.dpiX / kMetresPerInch + 0.5));
        PutBe32(phys + 4, static_cast<uint32_t>(format.dpiY / kMetresPerInch + 0.5));
        phys[8] = 1;  // the unit is the metre
        ok = s.Chunk("pHYs", phys, sizeof phys);
    }
    if (!ok) {
        error_ = std::string("writing failed: ") + std::strerror(s.writeErrno);
    }
    return ok;
}

bool PngWriter::WriteRow(const uint8_t* row) {
    if (!error_.empty()) {
        return false;
    }
    State& s = *state_;
    s.Pack(row);
    s.Filter();
    s.previous.swap(s.packed);
    ++s.rowsWritten;
    const bool last = s.rowsWritten == s.height;
    // The last row is sent by Finish, which knows whether the picture was one part.
    if (!last && s.pending.size() >= s.partBytes && !s.Send(false)) {
        error_ = std::string("writing failed: ") + std::strerror(s.writeErrno);
        return false;
    }
    return true;
}

bool PngWriter::Finish() {
    if (!error_.empty()) {
        return false;
    }
    State& s = *state_;
    if (s.rowsWritten != s.height) {
        error_ = "the PNG could not be made: it was given too few rows";
        return false;
    }
    bool ok = true;
    if (!s.sentAny) {
        ok = s.CompressWhole();
    } else {
        ok = s.Send(true);
        if (ok) {
            uint8_t trailer[4];
            PutBe32(trailer, s.adler);
            ok = s.Chunk("IDAT", trailer, sizeof trailer);
        }
    }
    ok = ok && s.Chunk("IEND", nullptr, 0);
    if (!ok) {
        error_ = std::string("writing failed: ") + std::strerror(s.writeErrno);
    }
    return ok;
}

}  // namespace pcxtool
