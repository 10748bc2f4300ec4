#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>

#include "platform/host/bitmap_font.h"

namespace {

struct FaceInfo {
    const char* name;
    const uint8_t* (*glyph)(uint8_t);
    int rows;
};

const FaceInfo kFaces[] = {{"8x8", host::Glyph8x8, 8}, {"8x16", host::Glyph8x16, 16}};

// The length is given explicitly because blank rows are zero bytes, at which a plain C string
// would end. The glyph function must therefore return at least face.rows readable bytes.
std::string Bits(const FaceInfo& face, int ch) {
    const uint8_t* g = face.glyph(static_cast<uint8_t>(ch));
    return std::string(reinterpret_cast<const char*>(g), static_cast<size_t>(face.rows));
}

int LitPixels(const std::string& bits) {
    int n = 0;
    for (char c : bits) {
        // std::popcount accepts unsigned types only, and char may be signed.
        n += std::popcount(static_cast<unsigned char>(c));
    }
    return n;
}

TEST(BitmapFont, PrintableAsciiIsDrawnAndEveryGlyphDiffers) {
    for (const FaceInfo& face : kFaces) {
        std::set<std::string> seen;
        for (int ch = 0x20; ch <= 0x7E; ++ch) {
            std::string bits = Bits(face, ch);
            // The space is checked and skipped before the insert below, so the set holds drawn
            // glyphs only.
            if (ch == ' ') {
                EXPECT_EQ(LitPixels(bits), 0) << face.name;
                continue;
            }
            EXPECT_GT(LitPixels(bits), 0) << face.name << " '" << static_cast<char>(ch) << "'";
            // Two characters drawn alike would be unreadable apart (a pasted glyph left behind).
            EXPECT_TRUE(seen.insert(bits).second)
                << face.name << " '" << static_cast<char>(ch) << "'";
        }
    }
}

TEST(BitmapFont, LettersLeaveTheLastColumnFreeBetweenCells) {
    // Text runs together if a letter touches its right neighbour; underscore and the box
    // characters are meant to join.
    for (const FaceInfo& face : kFaces) {
        for (int ch = 0x21; ch <= 0x7E; ++ch) {
            if (ch == '_') {
                continue;
            }
            std::string bits = Bits(face, ch);
            for (char row : bits) {
                EXPECT_EQ(row & 0x01, 0) << face.name << " '" << static_cast<char>(ch) << "'";
            }
        }
    }
}

// The text screen's face is chunky as a VGA's: strokes are two pixels wide, so no lit pixel of
// these glyphs stands alone in its row.
TEST(BitmapFont, TheTextFacesStrokesAreTwoPixelsWide) {
    for (char ch : std::string("HILTUEFbdhlnpqu|1!:[]")) {
        const uint8_t* g = host::Glyph8x16(static_cast<uint8_t>(ch));
        for (int y = 0; y < 16; ++y) {
            const unsigned row = g[y];
            const unsigned alone = row & ~(row << 1) & ~(row >> 1);
            EXPECT_EQ(alone, 0u) << "'" << ch << "' row " << y;
        }
    }
}

TEST(BitmapFont, ControlCodesAreBlankAndUndrawnHighCodesShowABox) {
    for (const FaceInfo& face : kFaces) {
        for (int ch : {0x00, 0x07, 0x1F, 0x7F}) {
            EXPECT_EQ(LitPixels(Bits(face, ch)), 0) << face.name << " " << ch;
        }
        // 0x80 stands in for the undrawn codes; for 0xFF just a usable pointer is required, and
        // its look is left open.
        EXPECT_GT(LitPixels(Bits(face, 0x80)), 0) << face.name;
        EXPECT_NE(face.glyph(0xFF), nullptr);
    }
}

// Box-drawing characters must meet their neighbours: a line toward an edge lights that edge at
// the line column (single) or at both rails (double), and nothing else there.
struct Box {
    // Line weight toward each edge: 0 none, 1 single, 2 double. {0xD1, 0, 1, 2, 2} has a single
    // line down and double lines left and right.
    int code, up, down, left, right;
};

const Box kBoxes[] = {
    {0xB3, 1, 1, 0, 0}, {0xBA, 2, 2, 0, 0}, {0xC4, 0, 0, 1, 1}, {0xCD, 0, 0, 2, 2},
    {0xDA, 0, 1, 0, 1}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xD9, 1, 0, 1, 0},
    {0xC9, 0, 2, 0, 2}, {0xBB, 0, 2, 2, 0}, {0xC8, 2, 0, 0, 2}, {0xBC, 2, 0, 2, 0},
    {0xC5, 1, 1, 1, 1}, {0xCE, 2, 2, 2, 2}, {0xD8, 1, 1, 2, 2}, {0xD7, 2, 2, 1, 1},
    {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xD1, 0, 1, 2, 2}, {0xD0, 2, 0, 1, 1},
};

TEST(BitmapFont, BoxLinesReachTheEdgesTheyJoin) {
    for (const FaceInfo& face : kFaces) {
        for (const Box& b : kBoxes) {
            const uint8_t* g = face.glyph(static_cast<uint8_t>(b.code));
            // The text screen's single lines are two pixels wide, like its letters' strokes.
            const uint8_t single = face.rows == 16 ? 0x18 : 0x10;
            auto vertical = [single](int weight) -> uint8_t {
                return weight == 0 ? 0x00 : weight == 1 ? single : 0x28;
            };
            EXPECT_EQ(g[0], vertical(b.up)) << face.name << " " << std::hex << b.code;
            EXPECT_EQ(g[face.rows - 1], vertical(b.down)) << face.name << " " << std::hex << b.code;
            int mid = face.rows / 2 - 1;
            for (int y = 0; y < face.rows; ++y) {
                bool single = y == mid, rail = y == mid - 1 || y == mid + 1;
                bool wantLeft = (b.left == 1 && single) || (b.left == 2 && rail);
                bool wantRight = (b.right == 1 && single) || (b.right == 2 && rail);
                EXPECT_EQ((g[y] & 0x80) != 0, wantLeft)
                    << face.name << " " << std::hex << b.code << " row " << y;
                EXPECT_EQ((g[y] & 0x01) != 0, wantRight)
                    << face.name << " " << std::hex << b.code << " row " << y;
            }
        }
    }
}

TEST(BitmapFont, BlocksFillTheirPartOfTheCell) {
    for (const FaceInfo& face : kFaces) {
        // Counts scale with the height: a full block is 64 pixels in 8x8 and 128 in 8x16, the half
        // blocks half of that.
        EXPECT_EQ(LitPixels(Bits(face, 0xDB)), 8 * face.rows);
        for (int ch : {0xDC, 0xDD, 0xDE, 0xDF, 0xB1}) {
            EXPECT_EQ(LitPixels(Bits(face, ch)), 4 * face.rows) << ch;
        }
        EXPECT_EQ(LitPixels(Bits(face, 0xB0)), 2 * face.rows);
        EXPECT_EQ(LitPixels(Bits(face, 0xB2)), 6 * face.rows);
        // A count cannot tell a lower half from an upper one, so the outermost row is checked as
        // well.
        EXPECT_EQ(face.glyph(0xDC)[face.rows - 1], 0xFF);
        EXPECT_EQ(face.glyph(0xDF)[0], 0xFF);
    }
}

}  // namespace
