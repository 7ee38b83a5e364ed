// The screen as shown, and that picture as a PNG in the 16-colour palette:
// the replay tool's outputs and the tests' pictures.
#pragma once

#include <cstdio>

// The colour number of every pixel as shown (colour 0 in the background
// colour), rows from the top, into out[SCREEN_WIDTH * SCREEN_HEIGHT].
void shown_picture(unsigned char* out);

// Writes SCREEN_WIDTH * SCREEN_HEIGHT colour numbers to f as a 4-bit palette
// PNG. False when libpng fails.
bool write_screen_png(std::FILE* f, const unsigned char* shown);
