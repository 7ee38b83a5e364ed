// Screen geometry shared by everything that draws: points and rectangles in
// screen pixels, and the one way a computed position becomes a whole pixel.
#pragma once

// A point in screen pixels (x to the right, y downward).
struct coord {
    float x;
    float y;
};

// A rectangle given by its upper-left and lower-right corners.
struct box {
    coord top;
    coord bot;
};

// A position or length in whole pixels: the fraction dropped, toward zero.
// Floats widen to double without change, so one function serves both.
constexpr int px(double v) {
    return static_cast<int>(v);
}
