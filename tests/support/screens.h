// Test support: reference pictures and screen set-ups that several test files
// build the same way on the in-process headless screen.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

// The status bar drawn on a fresh screen showing one message: what the
// status line must look like after that message.
picture status_bar_with(const char* message);

// Loads a key script whose end throws headless_script_end, so a loop that
// keeps reading keys ends the run there.
void load_keys_to_end(const std::string& keys);

// Opens a fresh screen where every pixel counts: a colour pattern
// everywhere, then the status bar over it.
void busy_screen_with_status_bar();

// Whether (x, y) lies on the outline of the rectangle (both corners included).
bool on_rect(int x, int y, int left, int top, int right, int bottom);

struct text_at {
    int x, y;
    std::string text;
};

// The pixels the texts cover in a font and size, drawn alone in white on a
// fresh screen: 1 where ink, 0 elsewhere, one entry per screen pixel.
std::vector<char> ink_of(int font, int size, const std::vector<text_at>& texts);

// The contrast of two colours given as 0xRRGGBB, by the WCAG formula: from
// 1 (the same) to 21 (black and white).
double contrast_ratio(unsigned rgb1, unsigned rgb2);
