// Cursors and icons: the stock ones drawn by this layer, the program's icons from its
// resources, and the current cursor (the desktop shows it, the hourglass included).
#include <cmath>
#include <functional>
#include <map>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/kernel/handles.h"
#include "platform/win/kernel/names.h"
#include "platform/win/resource.h"
#include "platform/win/user/cursors.h"
#include "platform/win/user/desktop.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Turns cursor and icon names into handles for small pictures, each an image with a mask and a hot
// spot. LoadCursor and LoadIcon check the name, build a key and go through Cached, which runs the
// drawing or copying code on the first request and afterwards returns the same handle. FindIcon
// leads from the handle back to the picture, which is drawn either on a canvas or through a device
// context. Pictures, keys and the current cursor share one table, and ResetCursorsAndIcons empties
// it, so handles from before a reset no longer find a picture.
constexpr WORD kStockBase = 32512;
constexpr WORD kSizeBase = 32640;  // the sizing pointers
constexpr int kIconSide = 32;

namespace {

// Cached adds to both maps together and the reset clears both, so a handle in byName has its
// picture in images.
struct IconTable {
    std::map<HANDLE, IconImage> images;
    std::map<std::string, HANDLE> byName;  // "c#32512", "i#32515", "izebicon"
    HCURSOR current = 0;
    // Tells "nothing chosen yet" from a cursor deliberately set to 0, which current alone could
    // not.
    bool cursorChosen = false;
};

IconTable& Icons() {
    static IconTable t;
    return t;
}

// The mask starts at 0 throughout, so the picture is wholly transparent until Dot marks pixels.
IconImage Blank(int w, int h) {
    IconImage img;
    img.image.Resize(w, h, 0);
    img.mask.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    return img;
}

// Sets colour and mask together, since a pixel without its mask entry would not be drawn. Points
// outside the picture are ignored.
void Dot(IconImage& img, int x, int y, Pixel p) {
    if (x < 0 || y < 0 || x >= img.image.width || y >= img.image.height) {
        return;
    }
    img.image.Row(y)[x] = p;
    img.mask[static_cast<size_t>(y * img.image.width + x)] = 1;
}

// Draws rows of a picture: '#' black, '.' white, ' ' transparent.
IconImage FromRows(const std::vector<const char*>& rows, int hotX, int hotY) {
    // Rows may differ in length, as the arrow's do: each ends at its terminator. The picture sits
    // in the top left corner, the rest of the 32 by 32 square stays transparent, and the hot spot
    // counts from that corner.
    IconImage img = Blank(kIconSide, kIconSide);
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; rows[y][x]; ++x) {
            char ch = rows[y][x];
            if (ch == '#') {
                Dot(img, static_cast<int>(x), static_cast<int>(y), colors::kBlack);
            }
            if (ch == '.') {
                Dot(img, static_cast<int>(x), static_cast<int>(y), colors::kWhite);
            }
        }
    }
    img.hotX = hotX;
    img.hotY = hotY;
    return img;
}

void Disc(IconImage& img, Pixel fill, Pixel edge) {
    // The centre lies between pixels 15 and 16, which makes the disc symmetrical in a square
    // numbered 0 to 31. Distances up to 12.5 get the fill, those from there to 14 the edge: in row
    // 15 the disc spans columns 2 to 29, with 2 and 3 at the left being edge.
    constexpr double kCentre = 15.5, kRadius = 14.0;
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            double d = std::hypot(x - kCentre, y - kCentre);
            if (d <= kRadius) {
                Dot(img, x, y, d > kRadius - 1.5 ? edge : fill);
            }
        }
    }
}

// The canvas reaches the image but not the mask, so the text shows only where pixels are already
// opaque; callers draw the Disc first. A text 10 pixels wide starts at column 11.
void Symbol(IconImage& img, const char* text, Pixel color) {
    Canvas c;
    c.surface = &img.image;
    c.clip = {Box{0, 0, kIconSide, kIconSide}};
    int w = TextWidth(text, true);
    // Twice, a pixel apart, for a heavier stroke.
    DrawString(c, (kIconSide - w) / 2, (kIconSide - kFontHeight) / 2, text, color, true);
    DrawString(c, (kIconSide - w) / 2 + 1, (kIconSide - kFontHeight) / 2, text, color, true);
}

// The sizing and moving pointers: black double arrows through the middle with a white rim a
// pixel wide, so they show on any colour, the hot spot where the arrows cross.
constexpr int kArrowMiddle = 15;
// Around the middle at 15 this puts the tips at 6 and 24.
constexpr int kStraightReach = 9;  // from the middle to a tip, along a side
// Counted in diagonal steps, each about 1.4 pixels long, so 7 steps come to nearly 10 pixels.
constexpr int kSlantReach = 7;     // the same along a diagonal
constexpr int kHead = 4;           // how far a head reaches back from its tip
// Tips at 4 and 26 still leave room for the white rim inside the square.
constexpr int kFourWayReach = 11;  // the move pointer's arrows are longer, their heads smaller
constexpr int kFourWayHead = 3;

// The black shape is gathered here first, because the rim can be worked out only when the whole
// shape is known.
struct Ink {
    bool at[kIconSide][kIconSide] = {};
    void Set(int x, int y) {
        if (x >= 0 && y >= 0 && x < kIconSide && y < kIconSide) {
            at[y][x] = true;
        }
    }
};

// A double arrow along (dx, dy): one of (1, 0), (0, 1), (1, 1), (1, -1).
void DoubleArrow(Ink& ink, int dx, int dy, int reach, int head) {
    const int m = kArrowMiddle;
    const bool slant = dx != 0 && dy != 0;
    for (int t = -reach; t <= reach; ++t) {
        ink.Set(m + t * dx, m + t * dy);
    }
    for (int end : {-1, 1}) {
        const int tipX = m + end * reach * dx, tipY = m + end * reach * dy;
        // k steps back from the tip and j spreads out from the shaft, so the head widens towards
        // its back. For the right-hand tip of a level arrow with reach 9 and head 4, the tip is
        // (24, 15) and k = 4 fills column 20 from row 11 to row 19.
        for (int k = 0; k <= head; ++k) {
            for (int j = 0; j <= k; ++j) {
                // For direction (1, 1) with reach 7 the tip is (22, 22); k = 4 runs from (18, 22)
                // to (22, 18), closing a triangle whose right angle is at the tip.
                if (slant) {
                    // A right-angled head whose legs lie along the sides, as the corners are.
                    ink.Set(tipX - end * dx * (k - j), tipY - end * dy * j);
                } else {
                    const int backX = tipX - end * dx * k, backY = tipY - end * dy * k;
                    // Swapping dx and dy gives the direction across the shaft; the two calls mark
                    // both sides of it.
                    ink.Set(backX + dy * j, backY + dx * j);
                    ink.Set(backX - dy * j, backY - dx * j);
                }
            }
        }
    }
}

IconImage Rimmed(const Ink& ink) {
    IconImage img = Blank(kIconSide, kIconSide);
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            if (ink.at[y][x]) {
                Dot(img, x, y, colors::kBlack);
                continue;
            }
            // A pixel counts as rim when one of its eight neighbours is black, so the rim also
            // closes round corners. The test reads the ink and not the image, otherwise white
            // pixels would breed more white.
            bool near = false;
            for (int ny = y - 1; ny <= y + 1; ++ny) {
                for (int nx = x - 1; nx <= x + 1; ++nx) {
                    near = near || (nx >= 0 && ny >= 0 && nx < kIconSide && ny < kIconSide &&
                                    ink.at[ny][nx]);
                }
            }
            if (near) {
                Dot(img, x, y, colors::kWhite);
            }
        }
    }
    img.hotX = kArrowMiddle;
    img.hotY = kArrowMiddle;
    return img;
}

IconImage SizingPointer(int dx, int dy) {
    Ink ink;
    DoubleArrow(ink, dx, dy, dx && dy ? kSlantReach : kStraightReach, kHead);
    return Rimmed(ink);
}

IconImage MovePointer() {
    Ink ink;
    // Both arrows go into one ink before the rim is added; rimmed separately, one would lay white
    // across the other at the crossing.
    DoubleArrow(ink, 1, 0, kFourWayReach, kFourWayHead);
    DoubleArrow(ink, 0, 1, kFourWayReach, kFourWayHead);
    return Rimmed(ink);
}

}  // namespace

IconImage MakeStockIcon(WORD id) {
    IconImage img = Blank(kIconSide, kIconSide);
    switch (id) {
        case 32513:  // hand: the red stop sign
            Disc(img, Rgb(255, 0, 0), colors::kBlack);
            // Two strokes, three pixels wide, cross in the disc: i runs from 9 to 22 and 31 - i
            // from 22 to 9, which mirrors the first stroke top to bottom.
            for (int i = 9; i < 23; ++i) {
                for (int k = -1; k <= 1; ++k) {
                    Dot(img, i + k, i, colors::kWhite);
                    Dot(img, i + k, 31 - i, colors::kWhite);
                }
            }
            break;
        case 32514:  // question
            Disc(img, colors::kWhite, colors::kBlack);
            Symbol(img, "?", colors::kNavy);
            break;
        case 32515:  // exclamation
            Disc(img, Rgb(255, 255, 0), colors::kBlack);
            Symbol(img, "!", colors::kBlack);
            break;
        case 32516:  // asterisk: information
            Disc(img, colors::kNavy, colors::kBlack);
            Symbol(img, "i", colors::kWhite);
            break;
        default: {  // application: a little window
            for (int y = 4; y < 28; ++y) {
                for (int x = 2; x < 30; ++x) {
                    bool edge = y == 4 || y == 27 || x == 2 || x == 29;
                    // The edge is tested first, so the caption fills rows 5 to 9 between the side
                    // borders.
                    bool caption = y < 10;
                    Pixel p = colors::kWhite;
                    if (edge) {
                        p = colors::kBlack;
                    } else if (caption) {
                        p = colors::kNavy;
                    }
                    Dot(img, x, y, p);
                }
            }
            break;
        }
    }
    return img;
}

IconImage MakeStockCursor(WORD id) {
    // The numbers overlap with the icons' but mean other pictures: 32513 is the stop sign there
    // and the I-beam here. The key prefixes "c" and "i" keep the two apart in the cache.
    switch (id) {
        case 32640:  // move: four ways
            return MovePointer();
        case 32642:  // top left to bottom right
            return SizingPointer(1, 1);
        case 32643:  // top right to bottom left
            return SizingPointer(1, -1);
        case 32644:  // left and right
            return SizingPointer(1, 0);
        case 32645:  // up and down
            return SizingPointer(0, 1);
        case 32513:  // I-beam
            return FromRows({"###.###", "...#...", "   #   ", "   #   ", "   #   ", "   #   ",
                             "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ",
                             "   #   ", "   #   ", "...#...", "###.###"},
                            3, 8);
        case 32514:  // the hourglass
            return FromRows({"#############", "#...........#", "#############", " #.........# ",
                             " #.........# ", " #.#.#.#.#.# ", "  #.#.#.#.#  ", "   #.#.#.#   ",
                             "    #.#.#    ", "     #.#     ", "     #.#     ", "    #...#    ",
                             "   #.....#   ", "  #...#...#  ", " #...#.#...# ", " #..#.#.#..# ",
                             " #.#.#.#.#.# ", "#############", "#...........#", "#############"},
                            6, 10);
        case 32515:  // cross
            // The arms stop short of the centre, so the pixel under the hot spot (7, 7) stays
            // visible.
            return FromRows(
                {"       #       ", "       #       ", "       #       ", "       #       ",
                 "       #       ", "       #       ", "               ", "######   ######",
                 "               ", "       #       ", "       #       ", "       #       ",
                 "       #       ", "       #       ", "       #       "},
                7, 7);
        default:  // the arrow
            return FromRows({"#", "##", "#.#", "#..#", "#...#", "#....#", "#.....#", "#......#",
                             "#.......#", "#........#", "#.....#####", "#..#..#", "#.# #..#",
                             "##  #..#", "#    #..#", "     #..#", "      #..#", "      ###"},
                            0, 0);
    }
}

// Gives nullptr for an unknown handle. The pointer leads into the table and stays valid while
// further pictures are added, but not past a reset.
const IconImage* FindIcon(HANDLE icon) {
    auto it = Icons().images.find(icon);
    return it == Icons().images.end() ? nullptr : &it->second;
}

void DrawIconImage(Canvas& c, int x, int y, const IconImage& img) {
    for (int iy = 0; iy < img.image.height; ++iy) {
        for (int ix = 0; ix < img.image.width; ++ix) {
            if (img.mask[static_cast<size_t>(iy * img.image.width + ix)]) {
                PutPixel(c, x + ix, y + iy, img.image.Row(iy)[ix]);
            }
        }
    }
}

HCURSOR CurrentCursor() {
    IconTable& t = Icons();
    // The arrow is loaded at the first request, and again at the first one after a reset.
    if (!t.cursorChosen) {
        t.cursorChosen = true;
        t.current = LoadCursor(0, IDC_ARROW);
    }
    return t.current;
}

void ResetCursorsAndIcons() {
    IconTable& t = Icons();
    // Handles are given back before the maps are cleared, as the map is where they are recorded.
    for (auto& [h, img] : t.images) {
        FreeHandle(h);
    }
    t.images.clear();
    t.byName.clear();
    t.current = 0;
    t.cursorChosen = false;
}

namespace {

HANDLE Cached(const std::string& key, const std::function<bool(IconImage&)>& make) {
    IconTable& t = Icons();
    auto it = t.byName.find(key);
    if (it != t.byName.end()) {
        return it->second;
    }
    IconImage img;
    // The picture is made before a handle is allocated, so a failed attempt uses up no handle.
    // Nothing is stored for it either, and a later request tries again.
    if (!make(img)) {
        return 0;
    }
    HANDLE h = AllocHandle();
    if (!h) {
        return 0;
    }
    t.images[h] = std::move(img);
    t.byName[key] = h;
    return h;
}

// Accepts the numbers 32512 to 32516, 32640 and 32642 to 32645; 32641 is refused. The id is
// written for a number even when the answer is false, so callers must check the result first.
bool StockId(LPCSTR name, WORD& id) {
    if (!IS_INTRESOURCE(name)) {
        return false;
    }
    id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
    return (id >= kStockBase && id <= kStockBase + 4) || id == kSizeBase ||
           (id >= kSizeBase + 2 && id <= kSizeBase + 5);
}

}  // namespace

}  // namespace detail

using namespace detail;

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    WORD id = 0;
    if (instance != 0 || !StockId(name, id)) {
        return 0;  // programs here bring no cursors
    }
    // Appended rather than "x" + a temporary string, on which GCC 12 warns falsely (-Wrestrict).
    return Cached(std::string("c").append(ResName(name)), [id](IconImage& img) {
        img = MakeStockCursor(id);
        return true;
    });
}

HCURSOR SetCursor(HCURSOR cursor) {
    // Asking through CurrentCursor means the first call returns the arrow as the old cursor, not
    // 0.
    HCURSOR old = CurrentCursor();
    // Zero is accepted as no cursor, while an unknown handle changes nothing. The screen is marked
    // as changed just for a real change, so setting the same cursor repeatedly costs no redraw.
    if ((cursor == 0 || FindIcon(cursor)) && cursor != old) {
        Icons().current = cursor;
        ScreenChanged();
    }
    return old;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    WORD id = 0;
    if (instance == 0) {
        // StockId also accepts the sizing pointers, which exist as cursors but not as icons.
        if (!StockId(name, id) || id >= kSizeBase) {
            return 0;
        }
        return Cached(std::string("i").append(ResName(name)), [id](IconImage& img) {
            img = MakeStockIcon(id);
            return true;
        });
    }
    const IconResource* r = FindIconResource(name);
    if (!r) {
        return 0;
    }
    // Text is lower-cased so that names differing just in case share one handle: "Main" gives
    // "pmain" and the number 5 gives "p#5". The "p" keeps program icons apart from stock ones.
    ResId key = ResId(name);
    std::string k = "p";
    k += key.isNumber ? std::string("#").append(std::to_string(key.number)) : LowerCase(key.name);
    return Cached(k, [r](IconImage& img) {
        if (r->width < 1 || r->height < 1 || r->width > 256 || r->height > 256) {
            return false;
        }
        // Too few pixels would make the loop below read past the end: a 32 by 32 icon needs 1024.
        // Surplus entries are ignored.
        if (r->pixels.size() < static_cast<size_t>(r->width) * static_cast<size_t>(r->height)) {
            return false;
        }
        img.image.Resize(r->width, r->height);
        img.mask.assign(static_cast<size_t>(r->width) * static_cast<size_t>(r->height), 0);
        for (int y = 0; y < r->height; ++y) {
            for (int x = 0; x < r->width; ++x) {
                size_t i =
                    static_cast<size_t>(y) * static_cast<size_t>(r->width) + static_cast<size_t>(x);
                uint8_t idx = r->pixels[i];
                // An index is 0 to 255, so a transparentIndex of -1 matches none and the whole
                // icon is opaque. A skipped pixel keeps its mask at 0.
                if (static_cast<int>(idx) == r->transparentIndex) {
                    continue;
                }
                // An index beyond the colour table gives pixel value 0 and is still marked as
                // showing.
                Pixel p = idx < r->colors.size()
                              ? Rgb(r->colors[idx].rgbRed, r->colors[idx].rgbGreen,
                                    r->colors[idx].rgbBlue)
                              : 0;
                img.image.Row(y)[x] = p;
                img.mask[i] = 1;
            }
        }
        return true;
    });
}

// The position is that of the picture's top left corner; the hot spot plays no part. Pixels with
// mask 0 are left alone, so what was there shows through.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    const IconImage* img = FindIcon(icon);
    if (!img) {
        return FALSE;
    }
    // Drawn pixel by pixel through the DC so its clip and origin apply.
    for (int iy = 0; iy < img->image.height; ++iy) {
        for (int ix = 0; ix < img->image.width; ++ix) {
            if (img->mask[static_cast<size_t>(iy * img->image.width + ix)]) {
                SetPixel(dc, x + ix, y + iy, ToColorRef(img->image.Row(iy)[ix]));
            }
        }
    }
    return TRUE;
}

}  // namespace win
