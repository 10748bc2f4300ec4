// Lookit's resource script: the menu "COMMANDS", the About box "ZEBABOUT" with its BWCC
// controls, the About picture (bitmap 1112) and the icon ZEBICON. Both pictures are drawn here
// in the sixteen standard colours: a framed landscape under a magnifying glass, which is what
// the program is for.
#include "programs/viewer/resources.h"

#include <algorithm>
#include <cmath>

#include "platform/win/bwcc.h"
#include "platform/win/owl.h"

namespace lookit {

namespace {

// The sixteen standard colours by name.
enum Color : uint8_t {
    kBlack,
    kNavy,
    kGreen,
    kTeal,
    kMaroon,
    kPurple,
    kOlive,
    kSilver,
    kGray,
    kBlue,
    kLime,
    kCyan,
    kRed,
    kMagenta,
    kYellow,
    kWhite
};

std::vector<win::RGBQUAD> StandardColors() {
    static const uint8_t kRgb[16][3] = {
        {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},  {128, 0, 0}, {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},    {0, 255, 0}, {0, 255, 255},
        {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};
    std::vector<win::RGBQUAD> out;
    for (const auto& c : kRgb) {
        out.push_back(win::RGBQUAD{c[2], c[1], c[0], 0});
    }
    return out;
}

// 4 x 4 ordered dither: whether a pixel takes the second of two colours at a mix of t (0..1).
bool Dither(int x, int y, double t) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return t * 16.0 > kBayer[y & 3][x & 3] + 0.5;
}

// A landscape in a unit square: u across, v down, both 0..1; (x, y) only steer the dither.
uint8_t Landscape(double u, double v, int x, int y) {
    const double horizon = 0.62;
    const double sunU = 0.74, sunV = 0.24, sunR = 0.085;
    const double su = (u - sunU) * 1.45, sv = v - sunV;  // the frame is wider than high
    const double sunDist = std::sqrt(su * su + sv * sv);

    // Two ridges of mountains, the far one with snow on its peaks.
    const double ridge = horizon - 0.30 * std::max(0.0, 1.0 - std::abs(u - 0.30) * 3.2) -
                         0.18 * std::max(0.0, 1.0 - std::abs(u - 0.58) * 4.0);
    const double hills = horizon - 0.05 - 0.035 * std::sin(u * 9.0 + 1.3);

    if (v < horizon) {
        if (v >= hills) {
            return Dither(x, y, (v - hills) / 0.05) ? kGreen : kLime;
        }
        if (v >= ridge) {
            if (v < ridge + 0.045 && ridge < horizon - 0.2) {
                return kWhite;
            }
            return (u < 0.30 || (u > 0.45 && u < 0.58)) ? kGray : kSilver;
        }
        if (sunDist < sunR) {
            return kYellow;
        }
        if (sunDist < sunR * 1.35) {
            return Dither(x, y, (sunDist - sunR) / (sunR * 0.35)) ? kWhite : kYellow;
        }
        const double t = v / horizon;
        if (t < 0.5) {
            return Dither(x, y, t * 2.0) ? kCyan : kBlue;
        }
        return Dither(x, y, (t - 0.5) * 2.0) ? kWhite : kCyan;
    }
    // The lake, with the sun's reflection broken into ripples.
    const double depth = (v - horizon) / (1.0 - horizon);
    if (std::abs(u - sunU) < 0.05 * (1.0 - depth * 0.5) && ((y / 2) % 3) == 0) {
        return kYellow;
    }
    return Dither(x, y, depth) ? kNavy : kBlue;
}

struct Canvas {
    int width, height;
    std::vector<uint8_t> pixels;
    Canvas(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    void Set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            pixels[size_t(y) * size_t(width) + size_t(x)] = c;
        }
    }
};

// Black and white stripes running diagonally round the picture: the ZEB in ZEBUtils.
void ZebraFrame(Canvas& c, int thickness, int stripe) {
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            bool edge = x < thickness || y < thickness || x >= c.width - thickness ||
                        y >= c.height - thickness;
            if (edge) {
                c.Set(x, y, ((x + y) / stripe) % 2 ? kBlack : kWhite);
            }
        }
    }
}

void PaintLandscape(Canvas& c, int inset) {
    const int w = c.width - 2 * inset, h = c.height - 2 * inset;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            c.Set(x + inset, y + inset, Landscape(double(x) / w, double(y) / h, x, y));
        }
    }
}

// A lens showing the landscape enlarged, its chunky pixels the point of a zoom command, with a
// dark rim and a handle.
void Magnifier(Canvas& c, int inset, int cx, int cy, int radius, int zoom) {
    const int w = c.width - 2 * inset, h = c.height - 2 * inset;
    const int rim = radius >= 20 ? 4 : 1;  // a thin rim on an icon-sized lens
    for (int y = cy - radius - rim; y <= cy + radius + rim; ++y) {
        for (int x = cx - radius - rim; x <= cx + radius + rim; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d <= radius) {
                // Source pixel under the lens: every zoom x zoom block is one picture pixel.
                int bx = (x - cx + radius * zoom) / zoom - radius,
                    by = (y - cy + radius * zoom) / zoom - radius;
                int sx = cx - inset + bx, sy = cy - inset + by;
                c.Set(x, y, Landscape(double(sx) / w, double(sy) / h, sx, sy));
            } else if (d <= radius + std::max(1.0, rim / 2.0)) {
                c.Set(x, y, kBlack);
            } else if (d <= radius + rim) {
                c.Set(x, y, d <= radius + rim * 3 / 4.0 ? kGray : kBlack);
            }
        }
    }
    // The handle, down and to the right.
    const double dir = 0.7071;
    const int half = std::max(1, radius / 8);
    for (int t = radius + rim; t < radius + rim + radius; ++t) {
        for (int s = -half; s <= half; ++s) {
            int x = cx + int(std::lround(t * dir - s * dir));
            int y = cy + int(std::lround(t * dir + s * dir));
            uint8_t color = std::abs(s) == half ? kBlack : (s < 0 ? kOlive : kMaroon);
            c.Set(x, y, color);
            c.Set(x + 1, y, color);
        }
    }
}

win::ResourceScript MakeResources() {
    using win::DialogItemTemplate;
    using win::MenuItemTemplate;
    const win::DWORD kChild = win::WS_VISIBLE;  // WS_CHILD is implied for every control
    win::ResourceScript script;

    script.menus.push_back(win::MenuResource{
        kMenuName,
        {MenuItemTemplate("&File", {MenuItemTemplate("&Open...", CM_OPEN), MenuItemTemplate(),
                                    MenuItemTemplate("E&xit", win::CM_EXIT)}),
         MenuItemTemplate("&View", {MenuItemTemplate("Zoom &In", CM_ZOOMIN),
                                    MenuItemTemplate("Zoom &Out", CM_ZOOMOUT),
                                    MenuItemTemplate("&Actual Size", CM_ACTUALSIZE)}),
         MenuItemTemplate("&Help", {MenuItemTemplate("About...", CM_ABOUT)})}});

    win::DialogResource about;
    about.name = kAboutDialogName;
    about.style = win::WS_POPUP | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT;
    about.x = 26;
    about.y = 20;
    about.cx = 225;
    about.cy = 144;
    about.className = win::BORDLGCLASS;
    about.caption = "DIALOG_2";
    about.fontName = "MS Sans Serif";
    about.pointSize = 8;
    const std::string shade = win::SHADE_CLASS, text = win::STATIC_CLASS,
                      button = win::BUTTON_CLASS;
    const win::DWORD centred = kChild | win::SS_CENTER;
    about.items = {
        {shade, "", 102, 148, 0, 2, 116, kChild | win::BSS_VDIP},
        {text, "ZEBUtils (tm)", 103, 156, 44, 60, 8, centred},
        {text, "the pcxkit team", 104, 156, 52, 60, 8, centred},
        {shade, "", 105, 152, 4, 68, 108, kChild | win::BSS_GROUP | win::BSS_THICK},
        {text, "Questions and", 106, 156, 60, 60, 8, centred},
        {text, "bug reports:", 107, 156, 68, 60, 8, centred},
        {text, "the pcxkit", 108, 156, 84, 60, 8, centred},
        {text, "issue tracker", 109, 156, 92, 60, 8, centred},
        {shade, "", 110, 4, 4, 140, 108, kChild | win::BSS_RAISED | win::BSS_GROUP},
        {button, "", win::IDOK, 99, 120, 30, 20, kChild | win::WS_TABSTOP},
        {shade, "", 111, 0, 116, 225, 2, kChild | win::BSS_HDIP},
        {button, "Button", kAboutPictureButton, 8, 8, 132, 100,
         kChild | win::BBS_BITMAP | win::WS_TABSTOP},
        {text, "LookIT", 113, 156, 20, 60, 8, centred},
    };
    script.dialogs.push_back(about);

    win::IconResource icon;
    icon.name = "ZEBICON";
    icon.width = kIconSide;
    icon.height = kIconSide;
    icon.colors = StandardColors();
    icon.pixels = DrawIcon();
    icon.transparentIndex = -1;
    script.icons.push_back(icon);

    win::BitmapResource picture;
    picture.name = kAboutPictureId;
    picture.width = kAboutPictureWidth;
    picture.height = kAboutPictureHeight;
    picture.colors = StandardColors();
    picture.pixels = DrawAboutPicture();
    script.bitmaps.push_back(picture);
    return script;
}

}  // namespace

std::vector<uint8_t> DrawAboutPicture() {
    constexpr int kFrame = 8;
    Canvas c(kAboutPictureWidth, kAboutPictureHeight, kBlack);
    ZebraFrame(c, kFrame, 7);
    PaintLandscape(c, kFrame);
    Magnifier(c, kFrame, 96, 78, 34, 3);
    return c.pixels;
}

std::vector<uint8_t> DrawIcon() {
    constexpr int kFrame = 3;
    Canvas c(kIconSide, kIconSide, kBlack);
    ZebraFrame(c, kFrame, 3);
    PaintLandscape(c, kFrame);
    Magnifier(c, kFrame, 12, 12, 6, 2);
    return c.pixels;
}

const win::ResourceScript& Resources() {
    static const win::ResourceScript script = MakeResources();
    return script;
}

}  // namespace lookit
