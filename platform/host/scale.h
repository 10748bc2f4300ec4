// How the emulated screen fills a window: where the picture goes and how it is resampled.
//
// The picture is first given the shape its monitor showed (Frame::aspectX : aspectY, when
// set): 320 × 200 becomes 320 × 240 of display, 640 × 350 becomes 640 × 480. By default
// (Scale::Sharp) it is then made as large as the window holds with that shape kept, centred
// between black bars on the two sides the shape leaves free. With Scale::Integer, where the
// display size fits the window whole, the largest whole multiple of it is used instead and the
// rest of the window stays black. Where even once does not fit, the picture is made as large as
// fits with its shape kept and scaled down with filtering, so text stays readable.
//
// Resampling works on each axis on its own: scaling up repeats each pixel and blends only the
// one row or column where a pixel boundary falls between window pixels (exact repetition at a
// whole factor, as the 4:3 correction's rows rarely are); scaling down averages the pixels
// each window pixel covers.
#pragma once

#include <utility>

#include "platform/host/presenter.h"

namespace host {

struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
};

// The picture's size once given its monitor's shape (its size in the window at a scale of 1).
void DisplaySize(const Frame& frame, bool squarePixels, int& width, int& height);

// The picture's rectangle in an output of outW × outH pixels. squarePixels ignores the frame's
// aspect (PCXKIT_ASPECT=square); scale is PCXKIT_SCALE's rule.
Placement PlacePicture(const Frame& frame, bool squarePixels, Scale scale, int outW, int outH);

// The frame resampled to width × height.
void ScaleFrame(const Frame& src, int width, int height, Frame& dst);

// As ScaleFrame, for a dst that already holds an earlier frame of src's size resampled to width ×
// height which differs from src only in rows [top, bottom): just the output rows those reach are
// made again, and returned as [first, second) (all of them when dst had another size). A blinking
// cursor or a moving pointer then costs a few rows, not the whole picture.
std::pair<int, int> ScaleFrameRows(const Frame& src, int width, int height, Frame& dst, int top,
                                   int bottom);

}  // namespace host
