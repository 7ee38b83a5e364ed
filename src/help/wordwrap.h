// Word-wrapped text between margins, and star fields.
#pragma once

// Draws str word by word from (min, ycoord), starting a new line before a
// piece that would end beyond max. Line feeds start a new line, tabs add the
// width of "XXXX", and ~N~ (one or two digits) colours the word it sits in,
// unless the colour in force on entry is 8. Uses the caller's font, size and
// colour; leaves the colour of the last piece drawn.
void wordwrap(const char* str, int min, int max, int ycoord);
// The same with lines line_pitch pixels apart instead of the font's height.
void wordwrap_spaced(const char* str, int min, int max, int ycoord, int line_pitch);
// Puts num pixels of random colours 0 to 14 at random places, never in the
// last column or row. The generator is never seeded.
void stars(int num);
