// Where the picture goes in a window and how it is resampled there.
#include "platform/host/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

namespace {

host::Frame Picture(int w, int h, int aspectX = 0, int aspectY = 0) {
    host::Frame f;
    f.Resize(w, h);
    f.aspectX = aspectX;
    f.aspectY = aspectY;
    return f;
}

void Set(host::Frame& f, int x, int y, uint8_t v) {
    uint8_t* p = f.Row(y) + x * 3;
    p[0] = p[1] = p[2] = v;
}

uint8_t At(const host::Frame& f, int x, int y) { return f.Row(y)[x * 3]; }

struct PlaceCase {
    const char* name;
    int w, h, aspectX, aspectY;
    bool square;
    host::Scale scale;
    int outW, outH;
    host::Placement want;
};

class Place : public testing::TestWithParam<PlaceCase> {};

constexpr host::Scale I = host::Scale::Integer;
constexpr host::Scale S = host::Scale::Sharp;

TEST_P(Place, PutsThePictureWhereItBelongs) {
    const PlaceCase& c = GetParam();
    const host::Placement p = host::PlacePicture(Picture(c.w, c.h, c.aspectX, c.aspectY), c.square,
                                                 c.scale, c.outW, c.outH);
    EXPECT_EQ(std::tie(p.x, p.y, p.w, p.h), std::tie(c.want.x, c.want.y, c.want.w, c.want.h));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Place,
    testing::Values(
        // 320 x 200 is 320 x 240 on its monitor: three times over, crisp, in 1000 x 800.
        PlaceCase{"mode13_4to3", 320, 200, 4, 3, false, I, 1000, 800, {20, 40, 960, 720}},
        PlaceCase{"mode13_square", 320, 200, 4, 3, true, I, 1000, 800, {20, 100, 960, 600}},
        PlaceCase{"ega_350", 640, 350, 4, 3, false, I, 640, 480, {0, 0, 640, 480}},
        PlaceCase{"text_400", 640, 400, 4, 3, false, I, 700, 500, {30, 10, 640, 480}},
        // Room for 1.25 times: the whole multiple that fits, with black around it.
        PlaceCase{"remainder", 320, 200, 0, 0, false, I, 400, 600, {40, 200, 320, 200}},
        // Not even once: as large as fits, shape kept.
        PlaceCase{"smaller", 640, 480, 0, 0, false, I, 320, 400, {0, 80, 320, 240}},
        PlaceCase{"smaller_4to3", 320, 200, 4, 3, false, I, 240, 300, {0, 60, 240, 180}},
        // Sharp (the default): the picture fills the window, its shape kept.
        PlaceCase{"sharp_4to3", 320, 200, 4, 3, false, S, 1000, 800, {0, 25, 1000, 750}},
        PlaceCase{"sharp_whole", 320, 200, 4, 3, false, S, 960, 720, {0, 0, 960, 720}},
        PlaceCase{"sharp_square", 320, 200, 4, 3, true, S, 1000, 800, {0, 87, 1000, 625}},
        PlaceCase{"sharp_tall", 320, 200, 0, 0, false, S, 400, 600, {0, 175, 400, 250}},
        PlaceCase{"sharp_maximised", 1024, 768, 0, 0, false, S, 1600, 1181, {13, 0, 1574, 1181}},
        PlaceCase{"sharp_smaller", 640, 480, 0, 0, false, S, 320, 400, {0, 80, 320, 240}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(ScaleFrame, AWholeFactorRepeatsEachPixelExactly) {
    host::Frame src = Picture(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            Set(src, x, y, static_cast<uint8_t>(40 * (y * 3 + x)));
        }
    }
    host::Frame dst;
    host::ScaleFrame(src, 9, 6, dst);
    ASSERT_EQ(dst.width, 9);
    ASSERT_EQ(dst.height, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(At(dst, x, y), At(src, x / 3, y / 3)) << x << "," << y;
        }
    }
}

TEST(ScaleFrame, TheFourToThreeRowsBlendOnlyWhereAPixelEdgeFalls) {
    // Five rows made eighteen (200 lines shown as 720, 3.6 times): every window row shows one
    // source row's own value except at most one per boundary, which lies between the two.
    host::Frame src = Picture(1, 5);
    for (int y = 0; y < 5; ++y) {
        Set(src, 0, y, static_cast<uint8_t>(y * 60));
    }
    host::Frame dst;
    host::ScaleFrame(src, 1, 18, dst);
    int pure = 0;
    for (int y = 0; y < 18; ++y) {
        const uint8_t v = At(dst, 0, y);
        if (v % 60 == 0) {
            ++pure;
        }
        if (y > 0) {
            EXPECT_GE(v, At(dst, 0, y - 1)) << "rows stay in order";
        }
    }
    EXPECT_GE(pure, 18 - 4);
    EXPECT_EQ(At(dst, 0, 0), 0);
    EXPECT_EQ(At(dst, 0, 17), 240);
}

TEST(ScaleFrame, ScalingDownAveragesSoThinLinesStayVisible) {
    // One-pixel white lines every fourth column, a quarter of the size: nearest sampling would
    // keep all of them or none; filtering keeps each as a gray of a quarter's brightness.
    host::Frame src = Picture(16, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; x += 4) {
            Set(src, x + 1, y, 255);
        }
    }
    host::Frame dst;
    host::ScaleFrame(src, 4, 1, dst);
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(At(dst, x, 0), 64, 1) << x;
    }
}

TEST(ScaleFrame, AFlatColourStaysExactlyItself) {
    host::Frame src = Picture(320, 200);
    for (size_t i = 0; i < src.rgb.size(); ++i) {
        src.rgb[i] = static_cast<uint8_t>(i % 3 == 0 ? 200 : 77);
    }
    for (auto [w, h] : {std::pair{960, 720}, std::pair{240, 180}, std::pair{333, 251}}) {
        host::Frame dst;
        host::ScaleFrame(src, w, h, dst);
        std::set<std::tuple<int, int, int>> colours;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = dst.Row(y) + x * 3;
                colours.insert({p[0], p[1], p[2]});
            }
        }
        EXPECT_EQ(colours, (std::set<std::tuple<int, int, int>>{{200, 77, 77}})) << w << "x" << h;
    }
}

}  // namespace

namespace {

// Rescaling only the rows a change reaches gives what resampling the whole picture gives, and
// says which rows it made: up and down, at the 4:3 correction (with the width kept, doubled or
// resampled), for a change at the top, the middle and the bottom, and for none.
TEST(ScaleFrameRows, MakesAgainOnlyTheRowsAChangeReachesAndThemExactly) {
    struct Case {
        int w, h, outW, outH, top, bottom;
    };
    for (const Case c :
         {Case{64, 40, 80, 66, 0, 2}, Case{64, 40, 80, 66, 17, 19}, Case{64, 40, 80, 66, 38, 40},
          Case{64, 40, 50, 23, 10, 30}, Case{64, 40, 80, 66, 5, 5}, Case{64, 40, 64, 53, 12, 16},
          Case{64, 40, 64, 53, 36, 40}, Case{32, 20, 64, 53, 7, 9}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.outW << "x" << c.outH
                                        << " rows " << c.top << "-" << c.bottom);
        host::Frame before = Picture(c.w, c.h);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                Set(before, x, y, static_cast<uint8_t>(x * 7 + y * 13));
            }
        }
        host::Frame after = before;
        for (int y = c.top; y < c.bottom; ++y) {
            for (int x = 0; x < c.w; ++x) {
                Set(after, x, y, static_cast<uint8_t>(255 - x));
            }
        }
        host::Frame kept, whole;
        host::ScaleFrame(before, c.outW, c.outH, kept);
        const host::Frame old = kept;
        const auto rows = host::ScaleFrameRows(after, c.outW, c.outH, kept, c.top, c.bottom);
        host::ScaleFrame(after, c.outW, c.outH, whole);
        EXPECT_EQ(kept.rgb, whole.rgb);
        for (int y = 0; y < c.outH; ++y) {
            const bool made = y >= rows.first && y < rows.second;
            const bool differs = !std::equal(old.Row(y), old.Row(y) + c.outW * 3, whole.Row(y));
            EXPECT_TRUE(made || !differs) << "row " << y << " changed but was not made again";
        }
        if (c.top == c.bottom) {
            EXPECT_EQ(rows.first, rows.second);
        } else {
            EXPECT_LT(rows.second - rows.first, c.outH) << "the whole picture was made again";
        }
    }
    // A kept picture of another size is made whole.
    host::Frame src = Picture(8, 4), dst;
    const auto rows = host::ScaleFrameRows(src, 10, 6, dst, 1, 2);
    EXPECT_EQ(rows, std::make_pair(0, 6));
}

}  // namespace
