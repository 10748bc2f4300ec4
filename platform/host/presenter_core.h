// What every presenter that shows the screen to a person has in common, whatever it draws on (an
// SDL2 window, a web page's canvas): when to render and when to draw, whether the picture moved,
// the queue of input gathered, and how a wait sleeps until input, a deadline or a need of the
// display itself. A presenter built on it supplies the drawing, the pumping of its host's events
// and the sleeping on them.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/host/presenter.h"

namespace host {

// The rows of a picture that differ from the one drawn before it: [top, bottom). Empty (top ==
// bottom) when nothing changed; the whole height when the picture's size or shape changed.
struct ChangedRows {
    int top = 0;
    int bottom = 0;
    bool Empty() const { return top >= bottom; }
};

// Compares two rendered screens: the rows where `now` differs from `before`, all of them when
// their size or shape differ.
ChangedRows CompareFrames(const Frame& before, const Frame& now);

class PresenterCore : public Presenter {
public:
    bool Headless() const override { return false; }

    void Refresh(const RenderFn& render) final { Show(render, kUntracked); }
    void Show(const RenderFn& render, uint64_t generation) final;
    bool PollEvent(InputEvent& event) final;
    void WaitForInput(const RenderFn& render) final;
    void AwaitInput(const RenderFn& render, uint64_t generation, uint64_t deadlineMicros) final;
    void AwaitTime(const RenderFn& render, uint64_t generation, uint64_t deadlineMicros) final;
    void ProgramEnded(const RenderFn& render) override { Present(render, kUntracked); }

protected:
    // Moves the host's pending events into the queue (through Push and the Tell functions).
    virtual void Pump() = 0;
    // Sleeps until the host has an event or up to `micros` have passed, whichever is first; it
    // may return early. The events it met are pumped after it.
    virtual void SleepOnHost(uint64_t micros) = 0;
    // Puts the picture on the display. `changed` are its rows that differ from the picture drawn
    // before (a display that still holds that one needs only those). With `cursorLit` the text
    // cursor (picture.cursor) is drawn over it: it blinks, lit half the time.
    virtual void Draw(const Frame& picture, ChangedRows changed, bool cursorLit) = 0;
    // Whether anybody could see a drawing now (a minimised window: no); a picture not shown is
    // rendered once it can be.
    virtual bool CanShow() const { return true; }
    // Whether the display itself needs the picture drawn again (it was uncovered, resized).
    virtual bool DisplayNeedsDrawing() { return false; }
    // Hands the host a turn after a picture was drawn while the program keeps computing (a page
    // paints only between the program's turns).
    virtual void GiveTurn() {}

    // Renders the screen when it may have changed and draws it when it did, or when the display
    // needs it; true when a new picture was drawn.
    bool Present(const RenderFn& render, uint64_t generation);
    // Draws the picture already rendered again, when the display needs it.
    void RedrawIfNeeded();
    // The display lost what it showed: the next drawing is of the whole picture.
    void Invalidate();

    void Push(InputEvent event);
    bool HaveEvents() const { return !events_.empty(); }
    // The pointer crossed the picture's edge, the focus came or went: told once per change, as
    // InputEvent says.
    void TellPointerInside(bool inside);
    void TellFocus(bool focused);

    // The picture last rendered, and whether it was ever drawn.
    const Frame& Picture() const { return frame_; }
    bool Drawn() const { return drawn_; }

private:
    void SleepUntil(uint64_t deadlineMicros);
    void TellChange(bool& state, bool now, InputEvent::Type on, InputEvent::Type off);

    Frame frame_;
    Frame next_;
    // Rows of frame_ that the display lacks; all of them after Invalidate.
    ChangedRows undrawn_;
    bool dirty_ = false;
    bool drawn_ = false;
    uint64_t shownGeneration_ = kUntracked;
    uint64_t lastPresent_ = 0;
    uint64_t lastPump_ = 0;
    int unchangedWaits_ = 0;
    // Whether the cursor was lit in the last drawing.
    bool cursorDrawnLit_ = false;
    bool pointerInside_ = true;
    bool focused_ = true;
    std::deque<InputEvent> events_;
};

}  // namespace host
