// Test support: shared reference pictures and screen set-ups.
#include "support/screens.h"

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
            putpixel(x, y, (x / 3 + y / 5) % 16);
        }
    }
    quick_help_draw();
}

bool on_rect(int x, int y, int left, int top, int right, int bottom) {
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
        ink[i] = p[i] == 15;
    }
    return ink;
}
