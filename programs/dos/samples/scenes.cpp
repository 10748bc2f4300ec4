/*
 * Computes three indexed pictures from formulas, with no image data but the letter shapes of the
 * title. The painters size the pixel vector, fill the palette through SetEntry or Ramp, then
 * decide every pixel from its coordinates, testing the nearest layer first so that it hides what
 * lies behind. Shade and DitherBetween turn a continuous brightness into a palette index, using
 * the Bayer threshold, while Hash, Noise1 and Ridge supply repeatable irregularity. The helpers
 * keep no state between calls, so pixels could be computed in any order. The cottage and the title
 * are drawn afterwards over the finished background, and there the order of the steps matters.
 */
#include "programs/dos/samples/scenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pc/video_rom.h"

namespace samples {
namespace {

// A 4 × 4 ordered-dither threshold in [0, 1): gradients across a few dozen palette entries look
// smooth without the noise a random dither would add to the run-length code.
double Bayer(int x, int y) {
    static constexpr int kMatrix[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Adding 0.5 centres the sixteen thresholds: they run from 1/32 to 31/32 and average exactly
    // one half, so dithering does not shift the overall brightness.
    return (kMatrix[y & 3][x & 3] + 0.5) / 16.0;
}

// Smooth one-dimensional value noise: deterministic, so the samples are the same on every build.
double Hash(int i) {
    // The arithmetic is unsigned so that overflow wraps by definition; a negative i is converted
    // first and is just as valid. The result covers 0 to 1, both ends included.
    uint32_t h = static_cast<uint32_t>(i) * 374761393u + 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double Noise1(double x) {
    // Floor rather than a plain cast keeps f in 0..1 for negative x too.
    const int i = static_cast<int>(std::floor(x));
    const double f = x - i;
    // The smoothstep weight has zero slope at both ends, so neighbouring segments join without a
    // visible kink. At a whole x the result is exactly Hash(x).
    const double u = f * f * (3 - 2 * f);
    return Hash(i) * (1 - u) + Hash(i + 1) * u;
}

// Ridges: a few octaves of value noise, 0..1.
double Ridge(double x, int seed) {
    double sum = 0, amplitude = 1, total = 0;
    for (int octave = 0; octave < 5; ++octave) {
        // The seed shifts the sampling position, so that each ridge line reads another stretch of
        // the same noise.
        sum += amplitude * Noise1(x + seed * 17.31);
        total += amplitude;
        x *= 2.03;
        amplitude *= 0.5;
    }
    // Dividing by the summed amplitudes, 1.9375 for five octaves, brings the result back into
    // 0..1.
    return sum / total;
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

void SetEntry(std::array<uint8_t, pc::vga::kDacBytes>& palette, int index, double r, double g,
              double b) {
    // The DAC takes six bits per channel, so 1.0 becomes 63 and 0.5 becomes 32. Clamping comes
    // first, because a value outside 0..1 would not fit that range.
    palette[index * 3 + 0] = static_cast<uint8_t>(std::lround(Clamp01(r) * 63));
    palette[index * 3 + 1] = static_cast<uint8_t>(std::lround(Clamp01(g) * 63));
    palette[index * 3 + 2] = static_cast<uint8_t>(std::lround(Clamp01(b) * 63));
}

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Fills palette[first, first + count) with a ramp through the given colour stops.
void Ramp(std::array<uint8_t, pc::vga::kDacBytes>& palette, int first, int count,
          std::initializer_list<Rgb> stops) {
    // An initializer list has no index operator, hence the copy. At least two stops are needed, or
    // size() - 2 below would wrap round or leave s[k + 1] past the end.
    const std::vector<Rgb> s(stops);
    for (int i = 0; i < count; ++i) {
        // The stops are spaced evenly over the ramp. With 63 entries and four stops, entry 31
        // gives t = 1.5, halfway between the second and third stop. A count of 1 is handled apart
        // to avoid dividing by zero.
        const double t = count == 1 ? 0 : static_cast<double>(i) / (count - 1) * (s.size() - 1);
        // The last entry has t equal to size() - 1; capping k makes it the far end of the final
        // segment instead of reading beyond the stops.
        const size_t k = std::min(static_cast<size_t>(t), s.size() - 2);
        const Rgb c = Mix(s[k], s[k + 1], t - k);
        SetEntry(palette, first + i, c.r, c.g, c.b);
    }
}

// Picks one of count entries from first for a shade in [0, 1], dithered.
uint8_t Shade(int first, int count, double shade, int x, int y) {
    // The offset stays within 15/32 of a step, so a shade that falls exactly on an entry is drawn
    // flat. With 32 entries, a shade of 0.5 means 15.5, and half of the pixels take entry 15, the
    // other half entry 16.
    const double v = Clamp01(shade) * (count - 1) + Bayer(x, y) - 0.5;
    return static_cast<uint8_t>(first + std::clamp(static_cast<int>(std::lround(v)), 0, count - 1));
}

// --- The lake at sunset -------------------------------------------------------------------------

constexpr int kSky = 1, kSkyCount = 63;
// The bands lie end to end from 1 to 255. Changing a start or a count means moving the neighbours
// as well, or one ramp overwrites another.
constexpr int kSun = 64, kSunCount = 32;
constexpr int kFar = 96, kFarCount = 32;
constexpr int kNear = 128, kNearCount = 32;
constexpr int kWater = 160, kWaterCount = 48;
constexpr int kShore = 208, kShoreCount = 32;
constexpr int kGray = 240, kGrayCount = 16;

// First row of water; the rows above it hold the hills, the sun and the sky.
constexpr int kHorizon = 318;
constexpr double kSunX = 430, kSunY = 196, kSunR = 30;

// Both ridge functions return the topmost row of a range, with rows counted downwards. The far one
// lies within 206..276 and the near one within 262..310, so the near range always reaches the
// horizon row.
double FarRidge(int x) { return 206 + 70 * Ridge(x / 150.0, 1); }
double NearRidge(int x) { return 262 + 48 * Ridge(x / 95.0, 2); }

// What lies above the water at (x, y): an index and its brightness for the reflection.
uint8_t PaintAboveWater(int x, int y, double* brightness) {
    const double dx = x - kSunX, dy = y - kSunY;
    const double sunDistance = std::sqrt(dx * dx + dy * dy);
    // The tests run from front to back: near range, far range, sun, sky. The ranges can overlap in
    // height, and the far one can cover the lower part of the sun, so reordering would put distant
    // things in front.
    if (y >= NearRidge(x)) {
        const double light =
            0.25 + 0.5 * Ridge(x / 23.0 + y / 41.0, 5) * (1 - (y - NearRidge(x)) / 80.0);
        *brightness = 0.15 + 0.2 * light;
        return Shade(kNear, kNearCount, light, x, y);
    }
    if (y >= FarRidge(x)) {
        // Haze: the far range is lighter towards the sun and near its foot.
        const double haze =
            0.35 + 0.4 * (y - FarRidge(x)) / 90.0 + 0.3 * std::exp(-std::abs(dx) / 260.0);
        *brightness = 0.3 + 0.3 * haze;
        return Shade(kFar, kFarCount, haze, x, y);
    }
    if (sunDistance < kSunR) {
        *brightness = 1.0;
        // The squared distance keeps the middle of the disc almost even and lets the shade fall
        // from 1.0 to 0.4 at the rim.
        return Shade(kSun, kSunCount, 1.0 - 0.6 * (sunDistance / kSunR) * (sunDistance / kSunR), x,
                     y);
    }
    const double t = static_cast<double>(y) / kHorizon;
    // The glow is 0.35 at the rim of the sun and fades by a factor of e every 90 pixels.
    const double glow = std::exp(-(sunDistance - kSunR) / 90.0) * 0.35;
    *brightness = 0.2 + 0.6 * t + glow;
    return Shade(kSky, kSkyCount, t * 0.92 + glow, x, y);
}

bool IsPine(int x, int y) {
    // A stand of pines on the left shore, each a stack of widening triangles.
    static constexpr int kTrees[][3] = {{38, 300, 120}, {78, 318, 150}, {112, 336, 110},
                                        {150, 352, 90}, {590, 350, 80}, {615, 340, 110}};
    for (const auto& tree : kTrees) {
        const int cx = tree[0], base = tree[1], height = tree[2];
        const int top = base - height;
        if (y < top || y > base + 6) {
            continue;
        }
        // Below the foliage come six rows of trunk, seven pixels wide.
        if (y > base) {
            if (std::abs(x - cx) <= 3) {
                return true;  // trunk
            }
            continue;
        }
        const double along = static_cast<double>(y - top) / height;
        // The height is cut into four tiers, and tier runs from 0 to 1 in each. The width grows
        // down a tier and jumps back at the next: for the first tree the half width is about 16 at
        // row 239 and 9 at row 240.
        const double tier = std::fmod(along * 4, 1.0);
        const double halfWidth = (0.25 + 0.75 * along) * height * 0.22 * (0.55 + 0.45 * tier);
        if (std::abs(x - cx) <= halfWidth) {
            return true;
        }
    }
    return false;
}

double ShoreLine(int x) {
    // The near shore rises from the bottom corners; the lake is open in the middle.
    const double left = 360 + 0.35 * x + 14 * Ridge(x / 40.0, 7);
    const double right = 360 + 0.5 * (640 - x) + 12 * Ridge(x / 37.0, 8);
    // The bump pushes the line below the last row in the middle: at x = 330 it is beyond 535 in a
    // picture of 480 rows, so no shore is drawn there.
    return std::min(left, right) + 60 * std::exp(-std::pow((x - 330) / 130.0, 2));
}

}  // namespace

IndexedPicture PaintSunsetLake() {
    IndexedPicture p;
    p.width = 640;
    p.height = 480;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);

    auto& pal = p.palette;
    Ramp(pal, kSky, kSkyCount,
         {{0.10, 0.06, 0.30}, {0.42, 0.20, 0.52}, {0.92, 0.45, 0.38}, {1.0, 0.72, 0.30}});
    Ramp(pal, kSun, kSunCount, {{1.0, 0.62, 0.18}, {1.0, 0.86, 0.45}, {1.0, 0.98, 0.85}});
    Ramp(pal, kFar, kFarCount, {{0.22, 0.14, 0.36}, {0.52, 0.32, 0.50}, {0.80, 0.52, 0.52}});
    Ramp(pal, kNear, kNearCount, {{0.04, 0.08, 0.08}, {0.14, 0.22, 0.16}, {0.36, 0.36, 0.22}});
    Ramp(pal, kWater, kWaterCount,
         {{0.02, 0.05, 0.14}, {0.22, 0.16, 0.36}, {0.72, 0.42, 0.40}, {1.0, 0.84, 0.52}});
    Ramp(pal, kShore, kShoreCount, {{0.02, 0.03, 0.02}, {0.10, 0.12, 0.06}, {0.30, 0.24, 0.12}});
    // No pixel of this picture uses the gray band; it makes register 255 full white. Entry 0 is in
    // no ramp and stays black from the palette's zero initialisation.
    Ramp(pal, kGray, kGrayCount, {{0, 0, 0}, {1, 1, 1}});

    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            uint8_t index;
            double brightness = 0;
            // Pines come before the shore, and the shore before hills and water, since the first
            // match wins.
            if (IsPine(x, y)) {
                index = Shade(kShore, kShoreCount, 0.08 + 0.1 * Hash(x * 7 + y * 131), x, y);
            } else if (y >= ShoreLine(x)) {
                const double grass =
                    0.25 + 0.45 * Ridge(x / 9.0 + y / 3.0, 9) - (y - ShoreLine(x)) / 400.0;
                index = Shade(kShore, kShoreCount, grass, x, y);
            } else if (y < kHorizon) {
                index = PaintAboveWater(x, y, &brightness);
            } else {
                // The reflection: the scene mirrored at the horizon, broken up by ripples that
                // grow towards the viewer, and darkened with depth.
                const double depth = static_cast<double>(y - kHorizon) / (p.height - kHorizon);
                // The shift is sideways only, at most one pixel at the horizon and nearly seven at
                // the bottom.
                const int ripple = static_cast<int>(
                    std::lround(std::sin(y * 0.9 + std::sin(x * 0.05) * 2) * (1 + 6 * depth)));
                const int mx = std::clamp(x + ripple, 0, p.width - 1);
                // Row 318 mirrors row 317, and row 479 mirrors row 156.
                const int my = std::max(0, 2 * kHorizon - y - 1);
                // The returned index is dropped: the brightness alone picks a water colour, so the
                // reflection stays inside the water band.
                PaintAboveWater(mx, my, &brightness);
                // A column of glints below the sun that widens towards the viewer; the sine breaks
                // it into separate sparkles.
                const double sunPath = std::exp(-std::abs(x - kSunX) / (18 + 60 * depth)) *
                                       (0.5 + 0.5 * std::sin(y * 1.7 + x * 0.3));
                index = Shade(kWater, kWaterCount,
                              brightness * (0.85 - 0.35 * depth) + 0.35 * sunPath, x, y);
            }
            p.At(x, y) = index;
        }
    }
    return p;
}

// --- The cottage under the moon (16 colours) ----------------------------------------------------

namespace {

// The values are palette indexes, so their order must match the colours table in
// PaintMoonlitCottage.
enum Colour16 : uint8_t {
    kBlack,
    kNight1,
    kNight2,
    kNight3,
    kNight4,
    kMoonGlow,
    kMoon,
    kStar,
    kHillDark,
    kHill,
    kHillLight,
    kWall,
    kRoof,
    kWindow,
    kSmoke,
    kWhite,
};

uint8_t DitherBetween(uint8_t a, uint8_t b, double t, int x, int y) {
    // The share of b pixels follows t: 0.5 gives eight of every sixteen. Values below 0 or above 1
    // need no clamping, as they simply yield a or b throughout.
    return t > Bayer(x, y) ? b : a;
}

}  // namespace

IndexedPicture PaintMoonlitCottage() {
    IndexedPicture p;
    p.width = 640;
    p.height = 480;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);

    const Rgb colours[16] = {
        {0, 0, 0},          {0.02, 0.03, 0.14}, {0.05, 0.07, 0.26}, {0.10, 0.14, 0.40},
        {0.20, 0.26, 0.55}, {0.55, 0.60, 0.78}, {0.97, 0.95, 0.80}, {0.85, 0.88, 1.0},
        {0.02, 0.10, 0.06}, {0.06, 0.22, 0.12}, {0.16, 0.38, 0.20}, {0.55, 0.45, 0.32},
        {0.55, 0.12, 0.10}, {1.0, 0.80, 0.25},  {0.40, 0.42, 0.50}, {1.0, 1.0, 1.0},
    };
    for (int i = 0; i < 16; ++i) {
        SetEntry(p.palette, i, colours[i].r, colours[i].g, colours[i].b);
    }

    constexpr double kMoonX = 500, kMoonY = 96, kMoonR = 40;
    const uint8_t sky[] = {kNight1, kNight2, kNight3, kNight4};

    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double dx = x - kMoonX, dy = y - kMoonY;
            const double moonDistance = std::sqrt(dx * dx + dy * dy);
            const double backHill = 300 + 40 * Ridge(x / 120.0, 3);
            const double frontHill =
                360 + 50 * Ridge(x / 80.0, 4) - 40 * std::exp(-std::pow((x - 200) / 160.0, 2));
            uint8_t c;
            // Front hill, back hill, moon, then sky: the nearest layer is tested first.
            if (y >= frontHill) {
                c = DitherBetween(kHill, kHillLight,
                                  0.6 - (y - frontHill) / 150.0 + 0.3 * (x / 640.0), x, y);
            } else if (y >= backHill) {
                c = DitherBetween(kHillDark, kHill, 0.3 + 0.4 * std::exp(-std::abs(dx) / 200.0), x,
                                  y);
            } else if (moonDistance < kMoonR) {
                // A few darker seas on the moon's face.
                static constexpr double kSeas[][3] = {{-14, -10, 11}, {12, 6, 9}, {-4, 18, 7}};
                c = kMoon;
                for (const auto& s : kSeas) {
                    // A sea is a circle given by its offset from the moon's centre and its radius.
                    if ((dx - s[0]) * (dx - s[0]) + (dy - s[1]) * (dy - s[1]) < s[2] * s[2]) {
                        c = kMoonGlow;
                    }
                }
            } else {
                const double t = Clamp01(static_cast<double>(y) / 320.0) * 3;
                // Capping k at 2 keeps sky[k + 1] inside the table. Row 160 gives t = 1.5, an even
                // mix of kNight2 and kNight3; from row 320 down it is all kNight4.
                const int k = std::min(static_cast<int>(t), 2);
                c = DitherBetween(sky[k], sky[k + 1], t - k, x, y);
                if (moonDistance < kMoonR + 18) {
                    // Half of the pixels take the glow at the rim of the moon, and none 18 pixels
                    // further out.
                    c = DitherBetween(c, kMoonGlow, (kMoonR + 18 - moonDistance) / 36.0, x, y);
                }
                // The top 99 of the 65536 possible hash values pass, roughly one pixel in 660.
                if (Hash(x * 7919 + y * 104729) > 0.9985 && y < 260) {
                    c = kStar;
                }
            }
            p.At(x, y) = c;
        }
    }

    // The cottage on the front hill: walls, a roof, two lit windows, a door, a chimney with smoke.
    auto fill = [&](int x1, int y1, int x2, int y2, uint8_t c) {
        // Both corners are included, and the rectangle is clipped because At does not check its
        // arguments.
        for (int y = std::max(0, y1); y <= std::min(p.height - 1, y2); ++y) {
            for (int x = std::max(0, x1); x <= std::min(p.width - 1, x2); ++x) {
                p.At(x, y) = c;
            }
        }
    };
    const int wallTop = 300, wallBottom = 372, wallLeft = 150, wallRight = 290;
    fill(wallLeft, wallTop, wallRight, wallBottom, kWall);
    for (int y = 240; y < wallTop; ++y) {
        // Multiplying before dividing keeps the slope of 1.5 in integer arithmetic. The half width
        // reaches 88 at row 299, so the eaves stand 18 pixels out from the walls.
        const int half = (y - 240) * 90 / 60;
        fill(220 - half, y, 220 + half, y, kRoof);
    }
    fill(250, 246, 264, 282, kBlack);  // chimney
    // A smaller rectangle over the black one leaves a two-pixel outline at the top and sides; the
    // door below is made the same way.
    fill(252, 248, 262, 282, kRoof);
    fill(168, 318, 196, 342, kWindow);
    fill(244, 318, 272, 342, kWindow);
    fill(181, 318, 183, 342, kBlack);
    fill(168, 329, 196, 331, kBlack);
    fill(257, 318, 259, 342, kBlack);
    fill(244, 329, 272, 331, kBlack);
    fill(208, 330, 232, wallBottom, kBlack);
    fill(210, 332, 230, wallBottom, kRoof);
    for (int i = 0; i < 5; ++i) {  // smoke puffs drifting to the right
        const double cx = 258 + i * 16 + 4 * i * i, cy = 232 - i * 22, r = 7 + i * 3;
        for (int y = static_cast<int>(cy - r); y <= cy + r; ++y) {
            for (int x = static_cast<int>(cx - r); x <= cx + r; ++x) {
                // The puffs thin out as they rise: twelve of every sixteen pixels are set in the
                // first and four in the last, with the background showing through the gaps.
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && y >= 0 &&
                    x < p.width && y < p.height && Bayer(x, y) < 0.75 - i * 0.12) {
                    p.At(x, y) = kSmoke;
                }
            }
        }
    }
    // Warm light falling from the windows onto the grass.
    for (int y = wallBottom + 1; y < wallBottom + 40; ++y) {
        for (int x = 160; x < 290; ++x) {
            // The strip in front of the door stays dark, and the colour test limits the light to
            // front-hill grass.
            if ((x < 204 || x > 236) && (p.At(x, y) == kHill || p.At(x, y) == kHillLight)) {
                // About three pixels in sixteen are lit next to the wall, and none beyond 30 rows.
                if (Bayer(x, y) < 0.22 - (y - wallBottom) / 160.0) {
                    p.At(x, y) = kWindow;
                }
            }
        }
    }
    return p;
}

// --- The cover (256 levels of gray) -------------------------------------------------------------

IndexedPicture PaintCover() {
    IndexedPicture p;
    p.width = 320;
    p.height = 200;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
    for (int i = 0; i < 256; ++i) {
        // SetEntry reduces these to 64 levels, so about four neighbouring indexes share a shade on
        // the screen.
        SetEntry(p.palette, i, i / 255.0, i / 255.0, i / 255.0);
    }

    auto gray = [](double v) {
        // The bounds are long because std::clamp needs one type throughout and lround returns
        // long.
        return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L));
    };
    constexpr double kHorizonY = 120;
    // A lit sphere above a checkered floor that runs to the horizon.
    constexpr double cx = 196, cy = 88, r = 52;
    const double lx = -0.5, ly = -0.6, lz = 0.62;  // light from the upper left
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            double v;
            if (y < kHorizonY) {
                v = 0.15 + 0.55 * (y / kHorizonY);
            } else {
                // Perspective: depth falls from 40 at the horizon row to 0.5 at the bottom one.
                // The added 1 prevents a division by zero on row 120.
                const double depth = 40.0 / (y - kHorizonY + 1);
                const double u = (x - 160) * depth / 8, w = depth * 6;
                // A square is dark when the sum of its column and row numbers is odd. Floor
                // matters left of column 160, where truncation would merge the two squares around
                // zero into one of double width.
                const bool dark =
                    (static_cast<int>(std::floor(u)) + static_cast<int>(std::floor(w))) & 1;
                const double near = (y - kHorizonY) / (p.height - kHorizonY);
                // Far squares blur into an even gray instead of a moire.
                const double sharp = Clamp01((y - kHorizonY) / 28.0);
                v = (0.52 + (dark ? -0.27 : 0.28) * sharp) * (0.45 + 0.55 * near);
                // The sphere's shadow on the floor.
                const double sx = (x - (cx + 30)) / 70.0, sy = (y - 150) / 14.0;
                if (sx * sx + sy * sy < 1) {
                    // The factor is 0.45 in the centre and returns to 1 at the edge of the
                    // ellipse, so the shadow has no hard outline.
                    v *= 0.45 + 0.55 * (sx * sx + sy * sy);
                }
            }
            const double dx = (x - cx) / r, dy = (y - cy) / r;
            const double d2 = dx * dx + dy * dy;
            if (d2 < 1) {
                // With the radius scaled to 1, (dx, dy, dz) is both the visible surface point and
                // its unit normal.
                const double dz = std::sqrt(1 - d2);
                const double diffuse = std::max(0.0, dx * lx + dy * ly + dz * lz);
                // The halfway vector between the light and a viewer straight ahead at (0, 0, 1),
                // hence lz + 1. The power of 40 below narrows the highlight to a small spot.
                const double hx = lx, hy = ly, hz = lz + 1,
                             hn = std::sqrt(hx * hx + hy * hy + hz * hz);
                const double specular =
                    std::pow(std::max(0.0, (dx * hx + dy * hy + dz * hz) / hn), 40);
                v = 0.08 + 0.75 * diffuse + 0.6 * specular;
            }
            // The dither is less than one gray step wide, so it chooses between the two nearest
            // levels. Highlights above 1 are cut to 255 in gray.
            p.At(x, y) = gray(v + (Bayer(x, y) - 0.5) / 255.0);
        }
    }

    // The title, in the project's own 8 × 8 letters drawn three times their size with a shadow.
    const char* title = "PCXKIT";
    const int scale = 3, left = 16, top = 22;
    // The shadow goes first, two pixels right and down, so that the light letters cover it.
    for (int pass = 0; pass < 2; ++pass) {
        const int off = pass == 0 ? 2 : 0;
        const uint8_t c = pass == 0 ? 20 : 250;
        for (int i = 0; title[i]; ++i) {
            const uint8_t* glyph = pc::rom::Font8x8(static_cast<uint8_t>(title[i]));
            for (int gy = 0; gy < 8; ++gy) {
                for (int gx = 0; gx < 8; ++gx) {
                    // The highest bit of a glyph row is its leftmost pixel.
                    if (glyph[gy] & (0x80 >> gx)) {
                        for (int sy = 0; sy < scale; ++sy) {
                            for (int sx = 0; sx < scale; ++sx) {
                                // Nothing clips here: each letter takes 24 columns from 16 on, so
                                // a title of more than twelve letters would run past the right
                                // edge.
                                p.At(left + off + (i * 8 + gx) * scale + sx,
                                     top + off + gy * scale + sy) = c;
                            }
                        }
                    }
                }
            }
        }
    }
    return p;
}

}  // namespace samples
