// Font tables generated at build time by fontgen from Debian's console,
// misc-fixed and Hershey fonts.
#pragma once

// The 8 x 8 bitmap font: eight rows per byte value, top row first, the most
// significant bit leftmost. Byte values the console font lacks are blank.
extern const unsigned char fontdata_bitmap[256][8];

// One glyph of a stroked font: its left and right side bearings (the advance
// is right - left) and its strokes as `count` points from `first` on.
struct stroke_glyph {
    signed char left;
    signed char right;
    unsigned short first;
    unsigned short count;
};

// A point of FONT_PEN_UP in both coordinates lifts the pen between strokes.
enum { FONT_PEN_UP = -128, FONT_FIRST_CHAR = 32, FONT_LAST_CHAR = 126 };

// A stroked font in font units (y downward): glyphs for the characters
// FONT_FIRST_CHAR to FONT_LAST_CHAR, the points they index as x, y pairs,
// the top of the capitals and the lowest descender.
struct stroke_font {
    const stroke_glyph* glyphs;
    const signed char* points;
    int cap_top;
    int bottom;
};

extern const stroke_font fontdata_script;         // font 5
extern const stroke_font fontdata_triplex_script; // font 7

// A fixed-width bitmap face: for each character FONT_FIRST_CHAR to
// FONT_LAST_CHAR `height` rows, top row first, the leftmost of its `width`
// pixels (at most 16) in the most significant bit. `ascent` rows lie above
// the baseline; the top rows of the capitals are blank in these faces.
// `advances`, when not null, gives each glyph's own advance in pixels in
// place of `width`.
struct bitmap_face {
    const unsigned short* rows;
    int width;
    int height;
    int ascent;
    const unsigned char* advances;
};

// The misc-fixed faces of xfonts-base, named by their cell size.
extern const bitmap_face fontdata_fixed_4x6;
extern const bitmap_face fontdata_fixed_clR5x8;
extern const bitmap_face fontdata_fixed_6x10;
extern const bitmap_face fontdata_fixed_6x12;
extern const bitmap_face fontdata_fixed_8x13;
