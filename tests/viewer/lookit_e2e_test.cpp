// lookit end to end: the program run headless with key scripts, judged by its screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/windows.h"
#include "programs/viewer/pcx_dib.h"
#include "tests/viewer/lookit_run.h"

namespace {

using namespace lookit_test;
namespace fs = std::filesystem;

const Rgb kClientGray{130, 130, 130};
const Rgb kYellow{255, 255, 0};
constexpr int kMargin = 10;  // between the client area's edge and the picture window
constexpr int kBorder = 1;   // the picture window's border

// Keys that open a file through the file dialog. The program starts in the file's directory,
// the root of its drive C:, so the name alone finds it.
std::vector<std::string> OpenKeys(const fs::path& file) {
    return {"alt+f", "o", Typed(file.filename()), "enter"};
}
const std::vector<std::string> kExitKeys = {"alt+f", "x"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The test pictures: small, in colours a window frame never has.
std::vector<std::vector<uint8_t>> Pattern(int w, int h, int modulo) {
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            rows[y][x] = static_cast<uint8_t>((x / 3 + y / 2 * 5 + x * y) % modulo);
        }
    }
    return rows;
}

std::array<Rgb, 256> Vivid256() {
    std::array<Rgb, 256> p{};
    for (int i = 0; i < 256; ++i) {
        p[i] = Rgb{static_cast<uint8_t>(17 + (i * 53) % 220),
                   static_cast<uint8_t>(9 + (i * 101) % 230),
                   static_cast<uint8_t>(31 + (i * 29) % 200)};
    }
    return p;
}

std::array<Rgb, 16> Vivid16() {
    std::array<Rgb, 16> c{};
    for (int i = 0; i < 16; ++i) {
        c[i] = Rgb{static_cast<uint8_t>(250 - i * 13), static_cast<uint8_t>(40 + i * 12),
                   static_cast<uint8_t>(i % 2 ? 200 - i * 5 : 20 + i * 9)};
    }
    return c;
}

// The client area of the main window, found in a shot of it without a picture: the gray
// rectangle round the screen's centre.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};
Box ClientArea(const host::Frame& f) {
    Box b;
    const int cx = f.width / 2, cy = f.height / 2;
    b.left = cx;
    while (b.left > 0 && Same(PixelOf(f, b.left - 1, cy), kClientGray)) {
        --b.left;
    }
    b.right = cx;
    while (b.right < f.width && Same(PixelOf(f, b.right, cy), kClientGray)) {
        ++b.right;
    }
    b.top = cy;
    while (b.top > 0 && Same(PixelOf(f, cx, b.top - 1), kClientGray)) {
        --b.top;
    }
    b.bottom = cy;
    while (b.bottom < f.height && Same(PixelOf(f, cx, b.bottom), kClientGray)) {
        ++b.bottom;
    }
    return b;
}

// Text as the desktop draws it in black on a gray face, cut to its dark pixels.
Image RenderedText(const char* text, Rgb face) {
    constexpr int kW = 300, kH = 24;
    win::HDC dc = win::CreateCompatibleDC(0);
    win::HBITMAP bmp = win::CreateCompatibleBitmap(dc, kW, kH);
    win::HGDIOBJ old = win::SelectObject(dc, bmp);
    win::HBRUSH brush = win::CreateSolidBrush(win::RGB(face.r, face.g, face.b));
    win::RECT all{0, 0, kW, kH};
    win::FillRect(dc, &all, brush);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    win::TextOut(dc, 4, 4, text, static_cast<int>(std::strlen(text)));
    Image full;
    full.width = kW;
    full.height = kH;
    int l = kW, t = kH, r = -1, b = -1;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            win::COLORREF c = win::GetPixel(dc, x, y);
            Rgb p{win::GetRValue(c), win::GetGValue(c), win::GetBValue(c)};
            full.px.push_back(p);
            if (!Same(p, face)) {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            }
        }
    }
    win::SelectObject(dc, old);
    win::DeleteObject(bmp);
    win::DeleteObject(brush);
    win::DeleteDC(dc);
    Image cut;
    if (r < 0) {
        return cut;
    }
    cut.width = r - l + 1;
    cut.height = b - t + 1;
    for (int y = t; y <= b; ++y) {
        for (int x = l; x <= r; ++x) {
            cut.px.push_back(full.At(x, y));
        }
    }
    return cut;
}

class LookitRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lk" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        shots = dir / "shots";
        pic256 = ImageOf(Pattern(40, 30, 256), Vivid256().data());
        pic16 = ImageOf(Pattern(37, 22, 16), Vivid16().data());
        WriteFile(dir / "pic256.pcx", Picture256(Pattern(40, 30, 256), Vivid256()).File());
        WriteFile(dir / "pic16.pcx", Picture16(Pattern(37, 22, 16), Vivid16()).File());
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }
    RunResult Run(const std::vector<std::string>& keys, const std::string& screen = "1024x768") {
        RunResult r = RunLookit(keys, shots, screen, dir);
        EXPECT_EQ(r.status, 0) << r.errors;
        return r;
    }
    // The picture window's interior begins 10 pixels and a border in from the client corner.
    static Point PicturePlace(const Box& client) {
        return Point{client.left + kMargin + kBorder, client.top + kMargin + kBorder};
    }

    fs::path dir, shots;
    Image pic256, pic16;
};

// Shot numbers: one shot at every wait, before the next key; the About box is the first.
constexpr int kAboutShot = 1;
constexpr int kEmptyShot = 2;               // after Enter closed the About box
constexpr int kAfterOpen = kEmptyShot + 4;  // after alt+f, o, the path and Enter

TEST_F(LookitRun, StartsCentredWithTheAboutBox) {
    Run(Join({{"enter"}, kExitKeys}));
    host::Frame about = Shot(shots, kAboutShot), empty = Shot(shots, kEmptyShot);
    ASSERT_EQ(empty.width, 1024);
    ASSERT_EQ(empty.height, 768);
    // The window is 640 x 480 at (192, 144): the desktop shows right round it.
    const Rgb desktop = PixelOf(empty, 0, 0);
    EXPECT_TRUE(Same(PixelOf(empty, 191, 400), desktop));
    EXPECT_FALSE(Same(PixelOf(empty, 192, 400), desktop));
    EXPECT_FALSE(Same(PixelOf(empty, 831, 400), desktop));
    EXPECT_TRUE(Same(PixelOf(empty, 832, 400), desktop));
    EXPECT_TRUE(Same(PixelOf(empty, 500, 143), desktop));
    EXPECT_FALSE(Same(PixelOf(empty, 500, 144), desktop));
    EXPECT_FALSE(Same(PixelOf(empty, 500, 623), desktop));
    EXPECT_TRUE(Same(PixelOf(empty, 500, 624), desktop));
    // Its client area is the class's gray.
    Box client = ClientArea(empty);
    EXPECT_GT(client.right - client.left, 600);
    EXPECT_GT(client.bottom - client.top, 400);
    // The About box's picture has a yellow sun; the empty window has nothing yellow.
    EXPECT_GT(CountColor(about, kYellow), 200);
    EXPECT_EQ(CountColor(empty, kYellow), 0);
    // Every line of the text column shows, also those that come before the frame around it.
    for (const char* line : {"LookIT", "ZEBUtils (tm)", "the pcxkit team", "Questions and"}) {
        Image words = RenderedText(line, Rgb{192, 192, 192});
        ASSERT_GT(words.width, 0);
        EXPECT_TRUE(Find(about, words)) << "the About box does not say \"" << line << "\"";
    }
}

TEST_F(LookitRun, SmallScreenPutsTheWindowAtTheCorner) {
    const fs::path big = shots / "big", small = shots / "small";
    ASSERT_EQ(RunLookit(Join({{"enter"}, kExitKeys}), big).status, 0);
    ASSERT_EQ(RunLookit(Join({{"enter"}, kExitKeys}), small, "640x350").status, 0);
    host::Frame centred = Shot(big, kEmptyShot), corner = Shot(small, kEmptyShot);
    ASSERT_EQ(corner.width, 640);
    ASSERT_EQ(corner.height, 350);
    // The window's top-left part looks the same, moved from (192, 144) to (0, 0).
    for (int y = 0; y < 60; y += 3) {
        for (int x = 0; x < 60; x += 3) {
            EXPECT_TRUE(Same(PixelOf(corner, x, y), PixelOf(centred, 192 + x, 144 + y)))
                << x << "," << y;
        }
    }
    EXPECT_TRUE(Same(PixelOf(corner, 320, 200), kClientGray));
}

TEST_F(LookitRun, PicturesShowInTheirOwnColoursAtThePictureWindowsPlace) {
    Run(Join({{"enter"}, OpenKeys(dir / "pic256.pcx"), OpenKeys(dir / "pic16.pcx"), kExitKeys}));
    const Box client = ClientArea(Shot(shots, kEmptyShot));
    const Point place = PicturePlace(client);
    host::Frame shown256 = Shot(shots, kAfterOpen);
    host::Frame shown16 = Shot(shots, kAfterOpen + 4);

    auto at256 = Find(shown256, pic256);
    ASSERT_TRUE(at256) << "the 256-colour picture is not on the screen";
    EXPECT_EQ(at256->x, place.x);
    EXPECT_EQ(at256->y, place.y);
    auto at16 = Find(shown16, pic16);
    ASSERT_TRUE(at16) << "the 16-colour picture is not on the screen";
    EXPECT_EQ(at16->x, place.x);
    EXPECT_EQ(at16->y, place.y);
    EXPECT_FALSE(Find(shown16, pic256)) << "the first picture's window should be gone";

    // A picture that fits gets a window just round it: border, then the gray margin again.
    for (int x = place.x + pic16.width + kBorder; x < client.right; x += 37) {
        EXPECT_TRUE(Same(PixelOf(shown16, x, place.y + 5), kClientGray)) << x;
    }
    EXPECT_FALSE(Same(PixelOf(shown16, place.x + pic16.width, place.y + 5), kClientGray));
    EXPECT_TRUE(Same(PixelOf(shown16, place.x + 5, place.y + pic16.height + kBorder), kClientGray));
    EXPECT_TRUE(Same(PixelOf(shown16, place.x - kBorder - 1, place.y + 5), kClientGray));
}

TEST_F(LookitRun, ZoomInZoomOutAndActualSize) {
    const std::vector<std::string> zoomIn = {"alt+v", "i"}, zoomOut = {"alt+v", "o"},
                                   actual = {"alt+v", "a"};
    Run(Join({{"enter"},
              OpenKeys(dir / "pic256.pcx"),
              zoomIn,
              zoomOut,
              zoomOut,
              actual,
              zoomIn,
              actual,
              kExitKeys}));
    const Point place = PicturePlace(ClientArea(Shot(shots, kEmptyShot)));
    struct Step {
        const char* name;
        int shot;
        Image expected;
    };
    const Step steps[] = {
        {"opened", kAfterOpen, pic256},
        {"zoomed in", kAfterOpen + 2, Scaled(pic256, 2)},
        {"zoomed out to its own size", kAfterOpen + 4, pic256},
        {"zoomed out to half", kAfterOpen + 6, Scaled(pic256, -2)},
        {"actual size", kAfterOpen + 8, pic256},
        {"zoomed in again", kAfterOpen + 10, Scaled(pic256, 2)},
        {"actual size again", kAfterOpen + 12, pic256},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        host::Frame f = Shot(shots, s.shot);
        EXPECT_TRUE(MatchesAt(f, s.expected, place.x, place.y));
        // Nothing of a larger picture is left beside it.
        EXPECT_TRUE(
            Same(PixelOf(f, place.x + s.expected.width + kBorder, place.y + 2), kClientGray));
    }
}

TEST_F(LookitRun, LargePictureGetsScrollBarsAndFillsTheArea) {
    auto pal = Vivid256();
    auto rows = Pattern(900, 700, 256);
    WriteFile(dir / "large.pcx", Picture256(rows, pal).File());
    Run(Join({{"enter"}, OpenKeys(dir / "large.pcx"), kExitKeys}));
    const Box client = ClientArea(Shot(shots, kEmptyShot));
    const Point place = PicturePlace(client);
    host::Frame f = Shot(shots, kAfterOpen);
    const Image large = ImageOf(rows, pal.data());
    EXPECT_TRUE(MatchesAt(f, Cropped(large, 200, 150), place.x, place.y));

    // The window takes the whole area less the margin: gray starts 10 pixels from the edge.
    EXPECT_TRUE(Same(PixelOf(f, client.right - kMargin, place.y + 50), kClientGray));
    EXPECT_FALSE(Same(PixelOf(f, client.right - kMargin - 1, place.y + 50), kClientGray));
    EXPECT_TRUE(Same(PixelOf(f, place.x + 50, client.bottom - kMargin), kClientGray));
    EXPECT_FALSE(Same(PixelOf(f, place.x + 50, client.bottom - kMargin - 1), kClientGray));

    // The picture shows up to the scroll bars, which stand between it and the border.
    int visibleW = 0;
    while (place.x + visibleW < f.width &&
           Same(PixelOf(f, place.x + visibleW, place.y + 40), large.At(visibleW, 40))) {
        ++visibleW;
    }
    int visibleH = 0;
    while (place.y + visibleH < f.height &&
           Same(PixelOf(f, place.x + 40, place.y + visibleH), large.At(40, visibleH))) {
        ++visibleH;
    }
    const int windowRight = client.right - kMargin, windowBottom = client.bottom - kMargin;
    const int barW = windowRight - kBorder - (place.x + visibleW);
    const int barH = windowBottom - kBorder - (place.y + visibleH);
    EXPECT_GE(barW, 8) << "no vertical scroll bar";
    EXPECT_LE(barW, 24);
    EXPECT_GE(barH, 8) << "no horizontal scroll bar";
    EXPECT_LE(barH, 24);
}

TEST_F(LookitRun, ResizedWindowKeepsThePictureWindowTenPixelsIn) {
    auto pal = Vivid256();
    auto rows = Pattern(500, 400, 256);
    WriteFile(dir / "wide.pcx", Picture256(rows, pal).File());
    // Size from the system menu: the right edge 20 steps of 8 pixels in, the bottom 10.
    constexpr int kInX = 20 * 8, kInY = 10 * 8;
    std::vector<std::string> size = {"alt+space", "s", "right"};
    size.insert(size.end(), kInX / 8, "left");
    size.push_back("down");
    size.insert(size.end(), kInY / 8, "up");
    size.push_back("enter");
    Run(Join({{"enter"}, OpenKeys(dir / "wide.pcx"), size, kExitKeys}));

    Box client = ClientArea(Shot(shots, kEmptyShot));
    client.right -= kInX;
    client.bottom -= kInY;
    const Point place = PicturePlace(client);
    host::Frame f = Shot(shots, kAfterOpen + static_cast<int>(size.size()));
    // The top-left corner of the picture, and the gray margin at the new right and bottom.
    EXPECT_TRUE(MatchesAt(f, Cropped(ImageOf(rows, pal.data()), 200, 150), place.x, place.y));
    EXPECT_TRUE(Same(PixelOf(f, client.right - kMargin, place.y + 50), kClientGray));
    EXPECT_FALSE(Same(PixelOf(f, client.right - kMargin - 1, place.y + 50), kClientGray));
    EXPECT_TRUE(Same(PixelOf(f, place.x + 50, client.bottom - kMargin), kClientGray));
    EXPECT_FALSE(Same(PixelOf(f, place.x + 50, client.bottom - kMargin - 1), kClientGray));
    // Past the new client area the desktop shows, not the old window.
    EXPECT_FALSE(Same(PixelOf(f, client.right + 20, place.y + 50), kClientGray));
}

TEST_F(LookitRun, BadFileIsAnsweredByTheErrorBoxAndLeavesNoPicture) {
    const PcxBuilder notPcx = Picture256(Pattern(8, 8, 256), Vivid256()).Manufacturer(5);
    WriteFile(dir / "bad.pcx", notPcx.File());
    const PcxBuilder huge =
        Picture256(Pattern(8, 8, 256), Vivid256()).XMax(7999).YMax(7999).BytesPerLine(8000);
    WriteFile(dir / "huge.pcx", huge.File());

    Run(Join({{"enter"},
              OpenKeys(dir / "pic256.pcx"),
              OpenKeys(dir / "bad.pcx"),
              {"enter"},
              OpenKeys(dir / "huge.pcx"),
              {"enter"},
              kExitKeys}));
    const Point place = PicturePlace(ClientArea(Shot(shots, kEmptyShot)));
    const Rgb face{192, 192, 192};
    struct Case {
        const char* text;
        int boxShot;
    };
    const Case cases[] = {{lookit::kNotPcx, kAfterOpen + 4},
                          {lookit::kDibCreationError, kAfterOpen + 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host::Frame box = Shot(shots, c.boxShot), after = Shot(shots, c.boxShot + 1);
        Image words = RenderedText(c.text, face);
        ASSERT_GT(words.width, 0);
        EXPECT_TRUE(Find(box, words)) << "the error box does not say \"" << c.text << "\"";
        EXPECT_FALSE(Find(after, words)) << "the error box stayed";
        EXPECT_FALSE(Find(after, pic256)) << "the old picture must be gone";
        EXPECT_TRUE(Same(PixelOf(after, place.x + 5, place.y + 5), kClientGray));
    }
}

TEST_F(LookitRun, StartedWithAFileShowsItAndFileOpenListsItsFolder) {
    // Started elsewhere with the picture's host path; the other picture lies beside it.
    fs::create_directories(dir / "deep");
    WriteFile(dir / "deep" / "first.pcx", Picture256(Pattern(40, 30, 256), Vivid256()).File());
    WriteFile(dir / "deep" / "other.pcx", Picture16(Pattern(37, 22, 16), Vivid16()).File());
    const RunResult r = RunLookit(Join({{"alt+f", "o", Typed("other"), "enter"}, kExitKeys}), shots,
                                  "1024x768", dir, {(dir / "deep" / "first.pcx").string()});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(Find(Shot(shots, 1), pic256)) << "the picture named at the start is not shown";
    EXPECT_TRUE(Find(Shot(shots, 5), pic16)) << "File Open did not start in the picture's folder";
}

TEST_F(LookitRun, CancelledFileDialogKeepsThePictureAndTheZoomCommands) {
    Run(Join({{"enter"},
              OpenKeys(dir / "pic16.pcx"),
              {"alt+f", "o", "esc"},
              {"alt+v", "i"},
              kExitKeys}));
    const Point place = PicturePlace(ClientArea(Shot(shots, kEmptyShot)));
    EXPECT_TRUE(MatchesAt(Shot(shots, kAfterOpen + 3), pic16, place.x, place.y));
    EXPECT_TRUE(MatchesAt(Shot(shots, kAfterOpen + 5), Scaled(pic16, 2), place.x, place.y))
        << "Zoom In should still work after the cancelled dialog";
}

}  // namespace

namespace {

using namespace lookit_test;
namespace fs = std::filesystem;

bool OnPath(const char* program) {
    std::string cmd = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The same program in a real SDL2 window on a virtual X server, worked from the keyboard
// through the X server's test extension.
TEST(LookitWindow, OpensAPictureFromTheKeyboardUnderXvfb) {
    if (!OnPath("xvfb-run") || !OnPath("python3")) {
        GTEST_SKIP() << "xvfb-run or python3 is missing: the windowed run is skipped";
    }
    const fs::path dir = fs::temp_directory_path() / ("lx" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto rows = Pattern(40, 30, 256);
    auto pal = Vivid256();
    WriteFile(dir / "pic.pcx", Picture256(rows, pal).File());
    const fs::path shot = dir / "window.png", log = dir / "log.txt";
    // The display libraries behind a real window (SDL, D-Bus, X) keep allocations of their own
    // to the end, which LeakSanitizer would count against the program; the headless runs above
    // check the program's own memory.
    // Displays from :500 up are this test's own, so no other test's server starts on the same one
    // while xvfb-run looks for a free number.
    const std::string cmd =
        "ASAN_OPTIONS=detect_leaks=0 timeout 120 xvfb-run -a -n 500 -s '-screen 0 1100x850x24' "
        "python3 '" +
        std::string(PCXKIT_SOURCE_DIR) + "/tests/viewer/xvfb_keys.py' '" + LOOKIT_PATH + "' '" +
        (dir / "pic.pcx").string() + "' '" + shot.string() + "' > '" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream f(log);
    std::stringstream said;
    said << f.rdbuf();
    const int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    if (status == 77) {
        GTEST_SKIP() << said.str();
    }
    ASSERT_EQ(status, 0) << said.str();
    host::Frame frame;
    ASSERT_TRUE(host::ReadPng(shot.string(), frame));
    EXPECT_TRUE(Find(frame, ImageOf(rows, pal.data()))) << "the picture is not in the window";
    fs::remove_all(dir);
}

}  // namespace
