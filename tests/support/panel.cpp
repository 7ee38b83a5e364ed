// Test support for the equation list panel.
#include "support/panel.h"

#include <cstring>

#include "equations/panel.h"
#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "shell/status.h"

namespace {

// The panel's outline, both corners included.
constexpr int panel_right = 253, panel_bottom = 185;

// Row frames and the outline: text drawn at the top of a row crosses them,
// and erasing it leaves the fill colour there.
bool on_any_frame(int x, int y) {
    if (x == 0 || x == panel_right || y == 0 || y == panel_bottom) {
        return true;
    }
    for (int k = 0; k <= SLOT_COUNT; ++k) {
        if (y == panel_row_top(k) && x >= 3 && x <= 250) {
            return true;
        }
    }
    return x == 3 || x == 250;
}

// Rows top to bottom of the panel's width as '#' and '.' (' ' on the frames
// when they are left out).
std::string mask(const picture& p, int colour, int top, int bottom, bool with_frames) {
    std::string m;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x <= panel_right; ++x) {
            bool skip = !with_frames && on_any_frame(x, y);
            m += skip ? ' ' : at(p, x, y) == colour ? '#' : '.';
        }
        m += '\n';
    }
    return m;
}

} // namespace

int panel_text_h() {
    settextstyle(7, 0, 3);
    return textheight("X");
}

int panel_row_y(int k) {
    return static_cast<int>(static_cast<double>(panel_text_h() * k) * 1.3);
}

int panel_row_top(int k) {
    return static_cast<int>(static_cast<double>(panel_text_h() * k) * 1.3 + 3.0);
}

int panel_text_x() {
    settextstyle(7, 0, 3);
    return textwidth("y = ");
}

void clear_slots() {
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::memset(equations(k), 0, SLOT_SIZE);
    }
}

void build_panel(status_bar bar) {
    open_screen();
    if (bar == status_bar::drawn) {
        quick_help_draw();
    }
    drawYs();
    print_all_equations();
    headless_clear_tones();
    headless_throw_at_end(true);
}

void draw_marked_text(int k, const char* marked) {
    setcolor(14 - k);
    int x = panel_text_x();
    int y = panel_row_y(k); // measured before the loop, which changes the style
    bool small = false;
    for (const char* c = marked; *c != '\0'; ++c) {
        if (*c == '^') {
            small = true;
            continue;
        }
        char one[2] = {*c, '\0'};
        settextstyle(7, 0, small ? 1 : 3);
        outtextxy(x, y, one);
        x += textwidth(one);
        small = false;
    }
}

std::string panel_mask(const picture& p, int colour, bool with_frames) {
    return mask(p, colour, 0, panel_bottom, with_frames);
}

std::string line_mask(const picture& p, int k, int colour) {
    int top = panel_row_y(k);
    return mask(p, colour, top, top + panel_text_h() - 1, true);
}
