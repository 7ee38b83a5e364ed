// The journey through the real program that the window and the web page
// tests both take: the keys from stop to stop, what blinks at each stop,
// and a comparison of a shown screen with the replay tool's picture that
// lets the blinking pixels show either of their colours.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/harness.h"

// A point where the program waits, reached by sending `keys` (X key names)
// after the previous stop; `script` is the same keys for the replay tool.
struct stop {
    const char* what = "";
    std::vector<std::string> keys = {};
    std::string script = {};
    int col = -1; // the selected menu cell while the main screen shows; -1 on help screens
    int row = -1;
    int entry_slot = -1;         // the slot being typed into, or -1
    std::string entry_text = {}; // its text so far
};

// Two equations, Graph All, Zoom, Roots, Values with scrolling, Trace, a help
// topic and F5, from the start of the program.
extern const std::vector<stop> journey;

// What may blink at a stop: pixels and the colours each may show.
struct blink_pixel {
    size_t at;
    int a, b, c;
};

// While the main screen shows, the menu highlight may be shown (colour 1),
// hidden (the panel's red, 4) or not yet drawn (the bare panel); while an
// equation is typed, its cursor may be shown in the slot's colour 14 - k
// or hidden in the panel's dark grey 8.
std::vector<blink_pixel> blinking(const stop& s);

// Pixels of a shown screen (colour numbers, -1 for colours not in the
// palette) that differ from the replay's picture, other than the blinking
// ones showing any of their colours.
size_t differences(const std::vector<int>& shown, const picture& dump,
                   const std::vector<blink_pixel>& blink);
