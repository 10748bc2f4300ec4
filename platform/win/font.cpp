// Text for window frames, menus and controls: DejaVu Sans through FreeType, anti-aliased onto
// the true-colour desktop, or the project's 8 x 8 bitmap font where FreeType is missing.
#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "platform/host/bitmap_font.h"
#include "platform/win/internal.h"

#if PCXKIT_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace win::detail {
namespace {

// Turns characters into cached coverage bitmaps and blends them pixel by pixel onto a canvas.
// Measuring and drawing both take their advances from the same FontCache, so a width from
// TextWidth matches what DrawRun covers. The cache opens FreeType on the first glyph it lacks and
// falls back to the bitmap font if that fails. DrawString adds '&' underlining on top of DrawRun,
// while StripMnemonic gives callers the visible text to measure, as WrapText does when it breaks
// lines.
[[maybe_unused]] constexpr const char* kRegularFont =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
[[maybe_unused]] constexpr const char* kBoldFont =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
[[maybe_unused]] constexpr int kPixelSize = 11;
constexpr int kBaseline = 10;  // from the top of a line
constexpr int kBitmapGlyphTop = 3;

struct Glyph {
    int advance = 0;
    int left = 0, top = 0;  // bitmap offset from the pen position and the baseline
    int width = 0, height = 0;
    // One coverage byte per pixel, row by row without padding: 0 is clear, 255 solid.
    std::vector<uint8_t> alpha;
};

struct FontCache {
    // Set before the first attempt, so a failed start of FreeType is not repeated for each new
    // glyph.
    bool tried = false;
#if PCXKIT_HAVE_FREETYPE
    FT_Library library = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};
#endif
    // Keyed by weight and character. Map nodes do not move, so the references Get hands out stay
    // valid as more glyphs are added.
    std::map<std::pair<bool, unsigned char>, Glyph> glyphs;

    ~FontCache() {
#if PCXKIT_HAVE_FREETYPE
        // Faces belong to the library and have to be released before it.
        for (FT_Face f : faces) {
            if (f) {
                FT_Done_Face(f);
            }
        }
        if (library) {
            FT_Done_FreeType(library);
        }
#endif
    }

    // Opens both faces on the first call. Returns true for bold even when just the regular face
    // loaded, because Get then substitutes it; without a regular face, regular text uses the
    // bitmap font.
    bool Ready(bool bold) {
#if PCXKIT_HAVE_FREETYPE
        if (!tried) {
            tried = true;
            if (FT_Init_FreeType(&library) == 0) {
                const char* files[2] = {kRegularFont, kBoldFont};
                for (int i = 0; i < 2; ++i) {
                    if (FT_New_Face(library, files[i], 0, &faces[i]) == 0) {
                        FT_Set_Pixel_Sizes(faces[i], 0, kPixelSize);
                    } else {
                        faces[i] = nullptr;
                    }
                }
                if (!faces[1]) {
                    faces[1] = nullptr;
                }
            }
        }
        return faces[bold ? 1 : 0] != nullptr || faces[0] != nullptr;
#else
        (void)bold;
        return false;
#endif
    }

    const Glyph& Get(bool bold, unsigned char ch) {
        auto key = std::make_pair(bold, ch);
        auto it = glyphs.find(key);
        if (it != glyphs.end()) {
            return it->second;
        }
        Glyph g;
        if (Ready(bold)) {
#if PCXKIT_HAVE_FREETYPE
            FT_Face face = faces[bold ? 1 : 0];
            if (!face) {
                face = faces[0];  // no bold face: the regular one
            }
            // If the load fails, the glyph stays empty with advance 0 and is cached that way, so
            // the character takes no room.
            if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
                FT_GlyphSlot s = face->glyph;
                // FreeType advances are in 64ths of a pixel; adding 32 rounds to the nearest. An
                // advance of 6.5 pixels is 416, and (416 + 32) >> 6 gives 7.
                g.advance = static_cast<int>((s->advance.x + 32) >> 6);
                g.left = s->bitmap_left;
                g.top = s->bitmap_top;
                g.width = static_cast<int>(s->bitmap.width);
                g.height = static_cast<int>(s->bitmap.rows);
                g.alpha.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
                // Copied row by row because FreeType's pitch, the bytes from one row to the next,
                // may differ from the width.
                for (int y = 0; y < g.height; ++y) {
                    for (int x = 0; x < g.width; ++x) {
                        g.alpha[static_cast<size_t>(y * g.width + x)] =
                            s->bitmap.buffer[y * s->bitmap.pitch + x];
                    }
                }
            }
#endif
        } else {
            const uint8_t* rows = host::Glyph8x8(ch);
            g.advance = 8;
            g.left = 0;
            // Gives 10 - 3 = 7, so DrawRun puts the first of the eight rows 3 pixels below the top
            // of the line.
            g.top = kBaseline - kBitmapGlyphTop;
            g.width = 8;
            g.height = 8;
            g.alpha.resize(64);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // The leftmost pixel is the high bit. Coverage is all or nothing, so these
                    // glyphs are drawn without blending.
                    g.alpha[static_cast<size_t>(y * 8 + x)] = (rows[y] & (0x80 >> x)) ? 255 : 0;
                }
            }
            if (bold) {
                // Bold bitmap text has the same pixels, set one pixel further apart.
                g.advance = 9;
            }
        }
        return glyphs.emplace(key, std::move(g)).first->second;
    }
};

FontCache& Fonts() {
    static FontCache cache;
    return cache;
}

Pixel Blend(Pixel under, Pixel over, int a) {
    // Weighted mean of one colour channel, with 127 added to round to nearest. For u = 0, o = 255,
    // a = 128 it is (32640 + 127) / 255 = 128.
    auto mix = [a](int u, int o) { return (u * (255 - a) + o * a + 127) / 255; };
    return Rgb(mix((under >> 16) & 0xFF, (over >> 16) & 0xFF),
               mix((under >> 8) & 0xFF, (over >> 8) & 0xFF), mix(under & 0xFF, over & 0xFF));
}

// Takes canvas coordinates and moves them by the canvas origin to surface pixels, which are what
// the clip boxes are in.
void BlendPixel(Canvas& c, int x, int y, Pixel p, int a) {
    if (!c.surface || a == 0) {
        return;
    }
    x += c.ox;
    y += c.oy;
    if (x < 0 || y < 0 || x >= c.surface->width || y >= c.surface->height) {
        return;
    }
    // Stops at the first box that holds the point, so a pixel is blended once; a second blend
    // would make glyph edges too heavy.
    for (const Box& b : c.clip) {
        if (b.Contains(x, y)) {
            Pixel& dst = c.surface->Row(y)[x];
            dst = a >= 255 ? p : Blend(dst, p, a);
            return;
        }
    }
}

// Draws one run of plain characters; returns the advance.
int DrawRun(Canvas& c, int x, int y, const std::string& s, Pixel color, bool bold) {
    int pen = x;
    for (unsigned char ch : s) {
        const Glyph& g = Fonts().Get(bold, ch);
        for (int gy = 0; gy < g.height; ++gy) {
            for (int gx = 0; gx < g.width; ++gx) {
                // The y passed in is the top of the line. Since g.top counts upwards from the
                // baseline, it is subtracted.
                BlendPixel(c, pen + g.left + gx, y + kBaseline - g.top + gy, color,
                           g.alpha[static_cast<size_t>(gy * g.width + gx)]);
            }
        }
        pen += g.advance;
    }
    return pen - x;
}

}  // namespace

// Gives the text as it reads on screen: "&File" becomes "File" and "A && B" becomes "A & B". A
// lone '&' at the end is dropped.
std::string StripMnemonic(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
            }
            ++i;
            if (i < text.size() && text[i] != '&') {
                out += text[i];
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// Returns the first marked character in lower case, or 0 if there is none. A doubled '&' is
// skipped as a literal, so "A && &B" gives 'b'.
char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

int TextWidth(const std::string& text, bool bold) {
    int w = 0;
    for (unsigned char ch : text) {
        w += Fonts().Get(bold, ch).advance;
    }
    return w;
}

int DrawString(Canvas& c, int x, int y, const std::string& text, Pixel color, bool bold,
               bool mnemonics) {
    if (!mnemonics) {
        return DrawRun(c, x, y, text, color, bold);
    }
    int pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after '&' is drawn as a run of its own so that its width is known for the
        // underline. A second '&' is drawn plain, without one.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            std::string one(1, text[i]);
            int w = DrawRun(c, pen, y, one, color, bold);
            if (text[i] != '&') {
                HLine(c, pen, pen + w, y + kBaseline + 2, color);
            }
            pen += w;
            continue;
        }
        pen += DrawRun(c, pen, y, std::string(1, text[i]), color, bold);
    }
    return pen - x;
}

void DrawGrayString(Canvas& c, int x, int y, const std::string& text, bool mnemonics, bool etched) {
    // The white copy goes down first, one pixel right and down, so that the gray text covers it
    // and just a light edge shows.
    if (etched) {
        DrawString(c, x + 1, y + 1, text, colors::kWhite, false, mnemonics);
    }
    DrawString(c, x, y, text, colors::kDarkGray, false, mnemonics);
}

// Breaks at newlines first, then at spaces. Empty text gives one empty line, and "a\n" gives "a"
// and an empty line, because start may equal the text's length.
std::vector<std::string> WrapText(const std::string& text, int width, bool mnemonics) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string para =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        size_t i = 0;
        while (i <= para.size()) {
            size_t sp = para.find(' ', i);
            std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            std::string trial = line.empty() ? word : line + " " + word;
            // The line is closed when the next word would overflow it. A line's first word is
            // taken without a test, so a word wider than the limit stays whole and sticks out.
            if (!line.empty() && TextWidth(mnemonics ? StripMnemonic(trial) : trial) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = trial;
            }
            if (sp == std::string::npos) {
                break;
            }
            i = sp + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) {
            break;
        }
        start = nl + 1;
    }
    return lines;
}

}  // namespace win::detail
