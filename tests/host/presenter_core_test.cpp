// The presenters' common part, on a display that records what it was asked to draw.
#include "platform/host/presenter_core.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::ChangedRows;
using host::Frame;
using host::InputEvent;

Frame Picture(int width, int height, int paintedRow = -1, int aspectX = 0, int aspectY = 0) {
    Frame f;
    f.Resize(width, height);
    f.aspectX = aspectX;
    f.aspectY = aspectY;
    if (paintedRow >= 0) {
        f.Row(paintedRow)[width * 3 - 1] = 200;
    }
    return f;
}

TEST(CompareFrames, FindsTheRowsThatDiffer) {
    Frame twoRows = Picture(8, 10, 3);
    twoRows.Row(6)[0] = 1;
    struct Case {
        const char* what;
        Frame before;
        Frame now;
        ChangedRows want;
    };
    const Case cases[] = {
        {"the same", Picture(8, 10, 4), Picture(8, 10, 4), {0, 0}},
        {"one row", Picture(8, 10), Picture(8, 10, 4), {4, 5}},
        {"the first row", Picture(8, 10, 0), Picture(8, 10), {0, 1}},
        {"the last row", Picture(8, 10), Picture(8, 10, 9), {9, 10}},
        {"the last byte of a row not a whole number of words",
         Picture(7, 10),
         Picture(7, 10, 5),
         {5, 6}},
        {"rows apart, and all between", Picture(8, 10), twoRows, {3, 7}},
        {"another size", Picture(8, 10), Picture(8, 12), {0, 12}},
        {"another width, the same bytes", Picture(8, 10), Picture(10, 8), {0, 8}},
        {"another shape", Picture(8, 10), Picture(8, 10, -1, 4, 3), {0, 10}},
        {"nothing before", Frame{}, Picture(8, 10), {0, 10}},
    };
    for (const Case& c : cases) {
        const ChangedRows got = host::CompareFrames(c.before, c.now);
        if (c.want.Empty()) {
            EXPECT_TRUE(got.Empty()) << c.what;
        } else {
            EXPECT_EQ(got.top, c.want.top) << c.what;
            EXPECT_EQ(got.bottom, c.want.bottom) << c.what;
        }
    }
}

// A display that draws nothing and remembers what it was given.
class RecordingPresenter final : public host::PresenterCore {
public:
    struct Drawing {
        int paintedRow;  // the row painted in the picture drawn, -1 for none
        ChangedRows changed;
        bool cursorLit;
    };

    std::vector<Drawing> drawings;
    bool needsDrawing = false;
    bool canShow = true;
    std::vector<InputEvent> hostEvents;
    // How long each sleep on the host was asked to be; after sleepsBeforeKey of them a key
    // arrives.
    std::vector<uint64_t> sleeps;
    size_t sleepsBeforeKey = 0;

    using PresenterCore::Invalidate;
    using PresenterCore::TellFocus;
    using PresenterCore::TellPointerInside;

    void SetOwnPointer(bool) override {}
    bool QuitRequested() const override { return false; }

protected:
    void Pump() override {
        for (InputEvent& e : hostEvents) {
            Push(e);
        }
        hostEvents.clear();
    }
    void SleepOnHost(uint64_t micros) override {
        sleeps.push_back(micros);
        if (sleeps.size() == sleepsBeforeKey) {
            InputEvent key;
            key.type = InputEvent::Type::KeyDown;
            key.key = host::Key::Esc;
            hostEvents.push_back(key);
        }
    }
    void Draw(const Frame& picture, ChangedRows changed, bool cursorLit) override {
        int painted = -1;
        for (int y = 0; y < picture.height; ++y) {
            if (picture.Row(y)[picture.width * 3 - 1] != 0) {
                painted = y;
            }
        }
        drawings.push_back({painted, changed, cursorLit});
        needsDrawing = false;
    }
    bool CanShow() const override { return canShow; }
    bool DisplayNeedsDrawing() override { return needsDrawing; }
};

host::RenderFn Rendering(int paintedRow, int* renders) {
    return [paintedRow, renders](Frame& f) {
        ++*renders;
        f = Picture(16, 12, paintedRow);
    };
}

// When a wait renders and when it draws, and which rows it says changed, for callers that
// track their changes and for those that do not.
TEST(PresenterCore, DrawsOnlyWhatChanged) {
    RecordingPresenter p;
    int renders = 0;
    const uint64_t now = host::MonotonicMicros();
    struct Step {
        const char* what;
        uint64_t generation;  // host::kUntracked: the caller tracks nothing
        int paintedRow;
        bool needsDrawing;
        int wantRenders;
        std::vector<int> wantDrawnRows;  // the painted row of each new drawing
        int wantTop, wantBottom;         // the changed rows of the last new drawing
    };
    const Step steps[] = {
        {"the first picture", 5, -1, false, 1, {-1}, 0, 12},
        {"the generation stood still", 5, 3, false, 1, {}, 0, 0},
        {"it moved, the pixels did not", 6, -1, false, 2, {}, 0, 0},
        {"it moved with a row", 7, 3, false, 3, {3}, 3, 4},
        {"untracked, the same", host::kUntracked, 3, false, 4, {}, 0, 0},
        {"untracked, another row", host::kUntracked, 8, false, 5, {8}, 3, 9},
        {"the display needs it", 8, 8, true, 6, {8}, 0, 0},
    };
    size_t drawn = 0;
    for (const Step& s : steps) {
        p.needsDrawing = s.needsDrawing;
        p.AwaitInput(Rendering(s.paintedRow, &renders), s.generation, now);
        EXPECT_EQ(renders, s.wantRenders) << s.what;
        ASSERT_EQ(p.drawings.size() - drawn, s.wantDrawnRows.size()) << s.what;
        for (size_t i = 0; i < s.wantDrawnRows.size(); ++i) {
            EXPECT_EQ(p.drawings[drawn + i].paintedRow, s.wantDrawnRows[i]) << s.what;
        }
        if (!s.wantDrawnRows.empty()) {
            EXPECT_EQ(p.drawings.back().changed.top, s.wantTop) << s.what;
            EXPECT_EQ(p.drawings.back().changed.bottom, s.wantBottom) << s.what;
        }
        drawn = p.drawings.size();
    }
}

TEST(PresenterCore, APictureNobodyCanSeeIsDrawnOnceTheyCan) {
    RecordingPresenter p;
    int renders = 0;
    const uint64_t now = host::MonotonicMicros();
    p.AwaitInput(Rendering(1, &renders), 1, now);
    p.canShow = false;
    p.AwaitInput(Rendering(2, &renders), 2, now);
    p.AwaitTime(Rendering(5, &renders), 3, now);
    EXPECT_EQ(renders, 1) << "nothing is rendered for nobody";
    ASSERT_EQ(p.drawings.size(), 1u);
    p.canShow = true;
    p.AwaitInput(Rendering(5, &renders), 3, now);
    ASSERT_EQ(p.drawings.size(), 2u);
    EXPECT_EQ(p.drawings[1].paintedRow, 5);
    EXPECT_EQ(p.drawings[1].changed.top, 1);
    EXPECT_EQ(p.drawings[1].changed.bottom, 6);
    // A display that lost its picture is given all of it.
    p.Invalidate();
    p.AwaitInput(Rendering(5, &renders), 3, now);
    ASSERT_EQ(p.drawings.size(), 3u);
    EXPECT_EQ(p.drawings[2].changed.top, 0);
    EXPECT_EQ(p.drawings[2].changed.bottom, 12);
}

TEST(PresenterCore, WaitsEndWithInputAndCrossingsAreToldOnce) {
    using T = InputEvent::Type;
    RecordingPresenter p;
    int renders = 0;
    InputEvent key;
    key.type = T::KeyDown;
    key.key = host::Key::Enter;
    p.hostEvents = {key};
    // A deadline far off: the wait ends with the key, not the time.
    p.AwaitInput(Rendering(-1, &renders), 1, host::MonotonicMicros() + 3600u * 1000000u);
    p.TellPointerInside(true);  // a program starts with the pointer in and the focus
    p.TellFocus(true);
    p.TellPointerInside(false);
    p.TellPointerInside(false);
    p.TellFocus(false);
    p.TellPointerInside(true);
    p.TellFocus(true);
    std::vector<T> got;
    InputEvent e;
    while (p.PollEvent(e)) {
        got.push_back(e.type);
    }
    EXPECT_EQ(got, (std::vector<T>{T::KeyDown, T::PointerLeft, T::FocusLost, T::PointerEntered,
                                   T::FocusGained}));
}

}  // namespace

namespace {

// A text cursor blinks: a wait that could sleep for an hour wakes at every edge of the blink,
// and a cursor that moved is drawn again though no pixel changed.
TEST(PresenterCore, ATextCursorWakesTheWaitsAtItsBlink) {
    constexpr uint64_t kHour = 3600u * 1000000u;
    constexpr uint64_t kBlinkEdge = 125001;  // a blink phase and a microsecond past its edge
    auto screen = [](bool cursor, int column) {
        return [cursor, column](Frame& f) {
            f = Picture(16, 12);
            f.cursor.shown = cursor;
            f.cursor.x = column * 8;
            f.cursor.y = 10;
            f.cursor.w = 8;
            f.cursor.h = 2;
        };
    };
    {
        RecordingPresenter p;
        p.sleepsBeforeKey = 3;
        p.AwaitInput(screen(true, 0), 1, host::MonotonicMicros() + kHour);
        ASSERT_EQ(p.sleeps.size(), 3u);
        for (uint64_t s : p.sleeps) {
            EXPECT_LE(s, kBlinkEdge);
        }
        const size_t drawn = p.drawings.size();
        p.AwaitInput(screen(true, 1), 2, host::MonotonicMicros());
        ASSERT_EQ(p.drawings.size(), drawn + 1) << "the cursor moved";
        EXPECT_TRUE(p.drawings.back().changed.Empty());
    }
    {
        RecordingPresenter p;
        p.sleepsBeforeKey = 1;
        p.AwaitInput(screen(false, 0), 1, host::MonotonicMicros() + kHour);
        ASSERT_EQ(p.sleeps.size(), 1u);
        EXPECT_GT(p.sleeps[0], kHour / 2) << "no cursor: nothing to wake for";
        for (const auto& d : p.drawings) {
            EXPECT_FALSE(d.cursorLit);
        }
    }
}

}  // namespace
