// Test support: shared reference pictures and screen set-ups.
#include "support/screens.h"

#include <algorithm>
#include <cmath>

#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "shell/status.h"

picture status_bar_with(const char* message) {
    open_screen();
    quick_help_draw();
    quick_help(message);
    return shown_screen();
}

void load_keys_to_end(const std::string& keys) {
    load_keys(keys);
    headless_throw_at_end(true);
}

void busy_screen_with_status_bar() {
    open_screen();
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Blocks of 3 by 5 pixels step through all 16 colours: (7, 12) gives 2 + 2 = 4, and
            // its right neighbour block gives 5.
            putpixel(x, y, (x / 3 + y / 5) % 16);
        }
    }
    quick_help_draw();
}

bool on_rect(int x, int y, int left, int top, int right, int bottom) {
    // A rectangle with left > right or top > bottom has no outline here, since no point passes
    // this test.
    bool in = x >= left && x <= right && y >= top && y <= bottom;
    return in && (x == left || x == right || y == top || y == bottom);
}

std::vector<char> ink_of(int font, int size, const std::vector<text_at>& texts) {
    open_screen();
    settextstyle(font, 0, size);
    setcolor(15);
    for (const auto& t : texts) {
        outtextxy(t.x, t.y, t.text.c_str());
    }
    picture p = shown_screen();
    std::vector<char> ink(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        // Overlapping texts still give 1, because ink is read back from the finished screen and
        // not added up per text.
        ink[i] = p[i] == 15;
    }
    return ink;
}

namespace {

double relative_luminance(unsigned rgb) {
    auto channel = [](unsigned v) {
        const double c = v / 255.0;
        // Undoes the sRGB curve, which is linear near black and a power above it, so that channels
        // can be weighted as light.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) +
           0.0722 * channel(rgb & 0xFF);
}

} // namespace

double contrast_ratio(unsigned rgb1, unsigned rgb2) {
    const double a = relative_luminance(rgb1), b = relative_luminance(rgb2);
    // Ordering by max and min makes the arguments interchangeable. The 0.05 keeps the divisor
    // above zero for black: white on black is 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
