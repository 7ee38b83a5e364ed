// The screen as shown, and pictures as PNG files: the one PNG writer of the
// program, the replay tool, the icon maker and the tests.
#pragma once

#include <cstdio>

// The colour number of every pixel as shown (colour 0 in the background
// colour), rows from the top, into out[SCREEN_WIDTH * SCREEN_HEIGHT].
void shown_picture(unsigned char* out);
// The same for the normal mode's picture, whichever mode is shown: what the
// picture for paper is made from.
void normal_picture(unsigned char* out);

// A picture to write, rows from the top: either colour numbers of the
// 16-colour palette, one byte per pixel, or 8-bit red, green and blue. The
// colour numbers stand for the standard palette's colours, or for those of
// `palette` (16 of 0xRRGGBB) when one is given.
struct png_picture {
    const unsigned char* pixels;
    int width;
    int height;
    bool rgb;
    const unsigned* palette = nullptr;
};

// Writes the picture to f: a 4-bit palette PNG for colour numbers, an 8-bit
// RGB PNG otherwise. False when libpng fails (f is left to the caller).
bool write_png(std::FILE* f, png_picture picture);

// Writes SCREEN_WIDTH * SCREEN_HEIGHT colour numbers to f as a 4-bit palette
// PNG. False when libpng fails.
bool write_screen_png(std::FILE* f, const unsigned char* shown);

// The picture for paper: each pixel of SCREEN_WIDTH * SCREEN_HEIGHT colour
// numbers as a sharp PAPER_SCALE x PAPER_SCALE block, in the colours of
// paper_rgb, written to f as a 4-bit palette PNG. False when libpng fails.
constexpr int PAPER_SCALE = 4;
bool write_paper_png(std::FILE* f, const unsigned char* shown);
