// The indexed screen as the units of the screen core write it (lines and
// circles, fills, saved images, text); not for the program.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/devices/device.h"

// Ends the program with the "Graphics error" text and status 255 when the
// graphics mode is not open. Every operation that draws or clears calls it.
void graphics_require_open();

// Any colour as a colour number 0 to 15.
inline int colour_number(int c) {
    return ((c % 16) + 16) % 16;
}

// Puts a pair of coordinates in order, the smaller first.
inline void normalise(int& a, int& b) {
    if (a > b) {
        std::swap(a, b);
    }
}

// The drawing settings in force, as set by setcolor, setlinestyle and
// setfillstyle.
struct drawing_settings {
    int color;
    int line_style; // 0 solid, 1 dotted
    int thickness;  // 1 or 3
    int fill_color; // the colour bar and floodfill fill with
};
drawing_settings drawing_now();

// Where the pixels are written: the colour numbers, rows from the top, and
// the record of changed blocks the devices take. Every write goes through
// store_pixel, store_run or fill_run, so the record holds the blocks whose
// pixels really differ.
struct pixel_store {
    unsigned char* pixels;
    screen_blocks* changed; // one mask per row
    bool* any_changed;
};
pixel_store screen_store();

// Sets the pixel at (x, y), which must lie on the screen, to colour c.
inline void store_pixel(pixel_store s, long long x, long long y, unsigned char c) {
    unsigned char& p = s.pixels[y * SCREEN_WIDTH + x];
    if (p != c) {
        p = c;
        s.changed[y] |= screen_blocks{1} << (x / SCREEN_BLOCK);
        *s.any_changed = true;
    }
}

// The same for any (x, y): points off the screen are left out.
inline void set_pixel(pixel_store s, long long x, long long y, unsigned char c) {
    if (static_cast<unsigned long long>(x) < SCREEN_WIDTH &&
        static_cast<unsigned long long>(y) < SCREEN_HEIGHT) {
        store_pixel(s, x, y, c);
    }
}

// Copies n colour numbers into row y from column x, all on the screen.
void store_run(int x, int y, const unsigned char* src, size_t n);
// Sets n pixels of row y from column x, all on the screen, to colour c.
void fill_run(int x, int y, unsigned char c, size_t n);

// Sets the pixels of a rectangle (both corners included, left <= right,
// top <= bottom) to a colour 0 to 15, clipped to the screen. No check for an
// open mode.
void graphics_fill(int left, int top, int right, int bottom, int color);
// A solid 1-pixel line in a colour 0 to 15, both ends included, clipped. No
// check for an open mode.
void graphics_thin_line(int x1, int y1, int x2, int y2, int color);
// Puts the text settings back to their defaults: font 0, horizontal, size 1.
void text_reset();
