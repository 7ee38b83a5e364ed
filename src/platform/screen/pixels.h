// The indexed screen as the units of the screen core write it (lines and
// circles, fills, saved images, text); not for the program.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/devices/device.h"
#include "platform/screen/graphics.h"

// Ends the program with the "Graphics error" text and status 255 when the
// graphics mode is not open. Every operation that draws or clears calls it.
void graphics_require_open();

// Any colour as a colour number 0 to 15: the one it has in the normal mode.
inline int colour_number(int c) {
    return ((c % 16) + 16) % 16;
}

// A colour as the screen stores it: its number in the normal mode in the
// low four bits, its number in high contrast in the high four. A plain
// colour number has the same number in both; a pair from contrast_pair has
// its own for high contrast.
inline unsigned char stored_colour(int c) {
    const int normal = colour_number(c);
    const bool pair = c >= contrast_pair(0, 0) && c <= contrast_pair(15, 15);
    const int high = pair ? (c - contrast_pair(0, 0)) / 16 : normal;
    return static_cast<unsigned char>(normal | high << 4);
}

// Puts a pair of coordinates in order, the smaller first.
inline void normalise(int& a, int& b) {
    if (a > b) {
        std::swap(a, b);
    }
}

// The drawing settings in force, as set by setcolor, setlinestyle and
// setfillstyle; the colours as stored_colour gives them.
struct drawing_settings {
    int color;
    int line_style; // 0 solid, 1 dotted
    int thickness;  // 1 or 3
    int fill_color; // the colour bar and floodfill fill with
};
drawing_settings drawing_now();

// Where the pixels are written: the colour numbers of the normal mode and
// of high contrast, rows from the top, and the record of changed blocks the
// devices take, which follows the one of the two that is shown. Every write
// goes through store_pixel, store_run or fill_run, so the record holds the
// blocks whose pixels really differ.
struct pixel_store {
    unsigned char* pixels;  // the normal mode's
    unsigned char* high;    // high contrast's
    screen_blocks* changed; // one mask per row
    bool* any_changed;
    bool high_shown;
};
pixel_store screen_store();

// Sets the pixel at (x, y), which must lie on the screen, to the stored
// colour c (stored_colour).
inline void store_pixel(pixel_store s, long long x, long long y, unsigned char c) {
    const long long i = y * SCREEN_WIDTH + x;
    const auto normal = static_cast<unsigned char>(c & 15);
    const auto high = static_cast<unsigned char>(c >> 4);
    const bool differs = s.high_shown ? s.high[i] != high : s.pixels[i] != normal;
    s.pixels[i] = normal;
    s.high[i] = high;
    if (differs) {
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

// Copies n stored colours into row y from column x, all on the screen.
void store_run(int x, int y, const unsigned char* src, size_t n);
// Sets n pixels of row y from column x, all on the screen, to the stored
// colour c.
void fill_run(int x, int y, unsigned char c, size_t n);
// The stored colour of the pixel at (x, y), on the screen: both modes'.
unsigned char stored_pixel(int x, int y);

// Sets the pixels of a rectangle (both corners included, left <= right,
// top <= bottom) to a stored colour, clipped to the screen. No check for an
// open mode.
void graphics_fill(int left, int top, int right, int bottom, int color);
// A solid 1-pixel line in a stored colour, both ends included, clipped. No
// check for an open mode.
void graphics_thin_line(int x1, int y1, int x2, int y2, int color);
// Puts the text settings back to their defaults: font 0, horizontal, size 1.
void text_reset();
