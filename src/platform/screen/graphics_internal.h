// Helpers shared by the drawing and text parts of the graphics layer; not
// for the program.
#pragma once

// Ends the program with the "Graphics error" text and status 255 when the
// graphics mode is not open. Every operation that draws or clears calls it.
void graphics_require_open();
// Counts a change of the screen (see screen_generation).
void graphics_touch();
// Sets the pixels of a rectangle (both corners included, left <= right,
// top <= bottom) to a colour 0 to 15, clipped to the screen. No check for an
// open mode, no change count.
void graphics_fill(int left, int top, int right, int bottom, int color);
// A solid 1-pixel line in a colour 0 to 15, both ends included, clipped. No
// check for an open mode, no change count.
void graphics_thin_line(int x1, int y1, int x2, int y2, int color);
// Puts the text settings back to their defaults: font 0, horizontal, size 1.
void text_reset();
