// The picture's place in the window and its resampling; see scale.h for the rules.
#include "platform/host/scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace host {
namespace {

// Weights are fixed point: the taps of one output pixel add up to exactly this.
constexpr int kWeightBits = 12;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

struct Tap {
    int index;
    uint32_t weight;
};

// The source pixels each output pixel along one axis is made of.
struct AxisTaps {
    std::vector<int> first;  // into taps, one per output pixel, plus the end
    std::vector<Tap> taps;

    bool Single(int i) const { return first[i + 1] - first[i] == 1; }
};

// The rounding left over goes to the heaviest tap, so a flat colour stays exactly itself.
void Normalise(std::vector<Tap>& taps, size_t from) {
    uint32_t sum = 0;
    size_t heaviest = from;
    for (size_t k = from; k < taps.size(); ++k) {
        sum += taps[k].weight;
        if (taps[k].weight > taps[heaviest].weight) {
            heaviest = k;
        }
    }
    taps[heaviest].weight += kWeightOne - sum;
    // Taps that carry nothing cost time for nothing.
    auto begin = taps.begin() + static_cast<std::ptrdiff_t>(from);
    taps.erase(std::remove_if(begin, taps.end(), [](const Tap& t) { return t.weight == 0; }),
               taps.end());
}

// Scaling up: each output pixel samples at its centre, with the blend between the two nearest
// source pixels squeezed into the width of one output pixel.
void UpTaps(int src, int dst, AxisTaps& axis) {
    const double f = static_cast<double>(dst) / src;
    for (int i = 0; i < dst; ++i) {
        axis.first.push_back(static_cast<int>(axis.taps.size()));
        const double u = (i + 0.5) / f - 0.5;
        const double base = std::floor(u);
        const double t = std::clamp((u - base - 0.5) * f + 0.5, 0.0, 1.0);
        const int i0 = std::clamp(static_cast<int>(base), 0, src - 1);
        const int i1 = std::clamp(static_cast<int>(base) + 1, 0, src - 1);
        const size_t from = axis.taps.size();
        const auto w1 = static_cast<uint32_t>(std::lround(t * kWeightOne));
        axis.taps.push_back({i0, kWeightOne - w1});
        if (i1 != i0) {
            axis.taps.push_back({i1, w1});
        } else {
            axis.taps[from].weight = kWeightOne;
        }
        Normalise(axis.taps, from);
    }
}

// Scaling down: each output pixel is the average of the source it covers, partly covered
// pixels counting by how much of them it covers.
void DownTaps(int src, int dst, AxisTaps& axis) {
    const double s = static_cast<double>(src) / dst;
    for (int i = 0; i < dst; ++i) {
        axis.first.push_back(static_cast<int>(axis.taps.size()));
        const double lo = i * s;
        const double hi = (i + 1) * s;
        const size_t from = axis.taps.size();
        for (int j = static_cast<int>(std::floor(lo)); j < src && j < hi; ++j) {
            const double cover = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
            if (cover > 0) {
                axis.taps.push_back(
                    {j, static_cast<uint32_t>(std::lround(cover / s * kWeightOne))});
            }
        }
        if (axis.taps.size() == from) {
            axis.taps.push_back({std::min(static_cast<int>(lo), src - 1), kWeightOne});
        }
        Normalise(axis.taps, from);
    }
}

AxisTaps MakeTaps(int src, int dst) {
    AxisTaps axis;
    axis.first.reserve(static_cast<size_t>(dst) + 1);
    if (dst >= src) {
        UpTaps(src, dst, axis);
    } else {
        DownTaps(src, dst, axis);
    }
    axis.first.push_back(static_cast<int>(axis.taps.size()));
    return axis;
}

uint8_t Mix(uint32_t sum) { return static_cast<uint8_t>((sum + kWeightOne / 2) >> kWeightBits); }

}  // namespace

void DisplaySize(const Frame& frame, bool squarePixels, int& width, int& height) {
    width = frame.width;
    height = frame.height;
    if (!squarePixels && frame.aspectX > 0 && frame.aspectY > 0 && frame.width > 0) {
        const int64_t w = frame.width;
        height = static_cast<int>((w * frame.aspectY + frame.aspectX / 2) / frame.aspectX);
    }
}

Placement PlacePicture(const Frame& frame, bool squarePixels, Scale scale, int outW, int outH) {
    Placement p{0, 0, outW, outH};
    if (frame.width <= 0 || frame.height <= 0 || outW <= 0 || outH <= 0) {
        return p;
    }
    int dwi = 0, dhi = 0;
    DisplaySize(frame, squarePixels, dwi, dhi);
    const int64_t dw = std::max(dwi, 1);
    const int64_t dh = std::max(dhi, 1);
    if (scale == Scale::Integer && outW >= dw && outH >= dh) {
        const int64_t k = std::min(outW / dw, outH / dh);
        p.w = static_cast<int>(dw * k);
        p.h = static_cast<int>(dh * k);
    } else if (static_cast<int64_t>(outW) * dh > static_cast<int64_t>(outH) * dw) {
        p.h = outH;
        p.w = static_cast<int>(std::max<int64_t>(1, outH * dw / dh));
    } else {
        p.w = outW;
        p.h = static_cast<int>(std::max<int64_t>(1, outW * dh / dw));
    }
    p.x = (outW - p.w) / 2;
    p.y = (outH - p.h) / 2;
    return p;
}

namespace {

// Output rows [top, bottom) of src resampled into dst, which has the output's size: across
// first, only for the source rows those output rows use, then down. Both passes copy where a
// pixel or row has a single tap, and a width kept as it is (the 4:3 correction changes only the
// height) is not resampled across at all: a blinking cursor then costs its few rows.
void ScaleRows(const Frame& src, const AxisTaps& across, const AxisTaps& down, int top, int bottom,
               Frame& dst) {
    if (top >= bottom) {
        return;
    }
    const int width = dst.width;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // The source rows used, one run: the taps of successive output rows move down the source.
    int lo = src.height, hi = 0;
    for (int k = down.first[static_cast<size_t>(top)]; k < down.first[static_cast<size_t>(bottom)];
         ++k) {
        lo = std::min(lo, down.taps[k].index);
        hi = std::max(hi, down.taps[k].index + 1);
    }
    bool sameWidth = width == src.width;
    for (int x = 0; sameWidth && x < width; ++x) {
        sameWidth =
            across.Single(x) && across.taps[across.first[static_cast<size_t>(x)]].index == x;
    }
    std::unique_ptr<uint8_t[]> acrossRows;
    if (!sameWidth) {
        acrossRows.reset(new uint8_t[static_cast<size_t>(hi - lo) * rowBytes]);
        for (int y = lo; y < hi; ++y) {
            const uint8_t* in = src.Row(y);
            uint8_t* out = acrossRows.get() + static_cast<size_t>(y - lo) * rowBytes;
            for (int x = 0; x < width; ++x, out += 3) {
                const int a = across.first[static_cast<size_t>(x)];
                if (across.Single(x)) {
                    const uint8_t* p = in + static_cast<size_t>(across.taps[a].index) * 3;
                    out[0] = p[0];
                    out[1] = p[1];
                    out[2] = p[2];
                    continue;
                }
                uint32_t r = 0, g = 0, b = 0;
                for (int k = a; k < across.first[static_cast<size_t>(x) + 1]; ++k) {
                    const uint8_t* p = in + static_cast<size_t>(across.taps[k].index) * 3;
                    const uint32_t w = across.taps[k].weight;
                    r += p[0] * w;
                    g += p[1] * w;
                    b += p[2] * w;
                }
                out[0] = Mix(r);
                out[1] = Mix(g);
                out[2] = Mix(b);
            }
        }
    }
    auto row = [&](int y) {
        return sameWidth ? src.Row(y) : acrossRows.get() + static_cast<size_t>(y - lo) * rowBytes;
    };
    std::vector<uint32_t> sum;
    for (int y = top; y < bottom; ++y) {
        uint8_t* out = dst.Row(y);
        const int a = down.first[static_cast<size_t>(y)];
        if (down.Single(y)) {
            std::memcpy(out, row(down.taps[a].index), rowBytes);
            continue;
        }
        sum.assign(rowBytes, 0);
        for (int k = a; k < down.first[static_cast<size_t>(y) + 1]; ++k) {
            const uint8_t* in = row(down.taps[k].index);
            const uint32_t w = down.taps[k].weight;
            for (size_t i = 0; i < rowBytes; ++i) {
                sum[i] += in[i] * w;
            }
        }
        for (size_t i = 0; i < rowBytes; ++i) {
            out[i] = Mix(sum[i]);
        }
    }
}

bool Prepare(const Frame& src, int width, int height, Frame& dst) {
    if (dst.width != width || dst.height != height) {
        dst.Resize(width, height);
    }
    dst.aspectX = src.aspectX;
    dst.aspectY = src.aspectY;
    return src.width > 0 && src.height > 0 && width > 0 && height > 0;
}

}  // namespace

void ScaleFrame(const Frame& src, int width, int height, Frame& dst) {
    if (Prepare(src, width, height, dst)) {
        ScaleRows(src, MakeTaps(src.width, width), MakeTaps(src.height, height), 0, height, dst);
    }
}

std::pair<int, int> ScaleFrameRows(const Frame& src, int width, int height, Frame& dst, int top,
                                   int bottom) {
    if (dst.width != width || dst.height != height) {
        ScaleFrame(src, width, height, dst);
        return {0, height};
    }
    if (!Prepare(src, width, height, dst) || top >= bottom) {
        return {0, 0};
    }
    const AxisTaps down = MakeTaps(src.height, height);
    // The taps of successive output rows move down the source, so the rows that reach
    // [top, bottom) are one run.
    int first = height, last = 0;
    for (int y = 0; y < height; ++y) {
        for (int k = down.first[static_cast<size_t>(y)]; k < down.first[static_cast<size_t>(y) + 1];
             ++k) {
            if (down.taps[k].index >= top && down.taps[k].index < bottom) {
                first = std::min(first, y);
                last = y + 1;
                break;
            }
        }
    }
    if (first >= last) {
        return {0, 0};
    }
    ScaleRows(src, MakeTaps(src.width, width), down, first, last, dst);
    return {first, last};
}

}  // namespace host
