// The equation list panel, the slot chooser and the New Graph command.
#include "equations/panel.h"

#include "equations/entry.h"
#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "platform/screen/graphics.h"
#include "plot/graph.h"
#include "shell/status.h"

namespace {

constexpr int panel_font = 7;
// The panel's ground, and the frames between its rows: black on dark grey,
// dark grey (in its bright high-contrast shade) on black in high contrast.
constexpr int panel_ground = ground_colour(DARK_GREY);
constexpr int row_frame_colour = contrast_pair(BLACK, DARK_GREY);
constexpr int panel_size = 3;

// Height of "X" in the panel's font; the row pitch follows it.
int panel_h() {
    settextstyle(panel_font, 0, panel_size);
    return textheight("X");
}

// Top edge of row k's frame; the frames tile the panel from y = 3.
int row_top(int h, int k) {
    return px(static_cast<double>(h * k) * 1.3 + 3.0);
}

// Top of row k's text line.
int row_text_y(int h, int k) {
    return px(static_cast<double>(h * k) * 1.3);
}

void row_frame(int h, int k) {
    rectangle(3, row_top(h, k), 250, row_top(h, k + 1));
}

// Lays a slot's text out on row k as the panel shows it, from just after
// "y = ": each character at the size change_font_size gives it (a digit
// right after an "x" small). Draws the characters when asked; returns the x
// after the last one.
int lay_out_text(const char* text, int k, bool draw) {
    int h = panel_h();
    defsize();
    int x = textwidth("y = ");
    // The text up to and including the character being placed.
    char upto[SLOT_SIZE] = {};
    for (int i = 0; i < SLOT_SIZE - 1 && text[i] != '\0'; ++i) {
        upto[i] = text[i];
        char one[2] = {text[i], '\0'};
        change_font_size(upto, one);
        if (draw) {
            outtextxy(x, row_text_y(h, k), one);
        }
        x += textwidth(one);
    }
    return x;
}

// The slot the chooser starts on: the one chosen last, kept for the whole run.
int& chosen_slot() {
    static int eqnum = 0;
    return eqnum;
}

// The tick of the chooser moving to another slot.
constexpr unsigned move_beep_hz = 800;
constexpr unsigned move_beep_ms = 10;

} // namespace

void drawYs() {
    setlinestyle(0, 0, 1);
    setcolor(LIGHT_GREY);
    rectangle(0, 0, 253, 185);
    setfillstyle(1, panel_ground);
    floodfill(100, 100, LIGHT_GREY);

    int h = panel_h();
    setcolor(row_frame_colour);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        row_frame(h, k);
    }
    for (int k = 0; k < SLOT_COUNT; ++k) {
        setcolor(slot_bright(k));
        settextstyle(panel_font, 0, panel_size);
        moveto(5, row_text_y(h, k));
        outtext("y = ");
    }
}

void print_all_equations() {
    for (int k = 0; k < SLOT_COUNT; ++k) {
        setcolor(slot_bright(k));
        lay_out_text(equations(k), k, true);
    }
}

int select_equations() {
    int& eqnum = chosen_slot();
    setlinestyle(0, 0, 1);
    int h = panel_h();
    bool bright = true;
    for (;;) {
        setcolor(bright ? slot_bright(eqnum) : slot_dark(eqnum));
        bright = !bright;
        row_frame(h, eqnum);
        delay(100);
        // The delay was the wait: the next pass draws the frame's other
        // colour at once.
        kbhit_quiet(0);
        if (!kbhit()) {
            continue;
        }
        int key = getch();
        setcolor(row_frame_colour);
        row_frame(h, eqnum);
        if (key == KEY_ENTER) {
            return eqnum;
        }
        if (key == KEY_ESC) {
            return KEY_ESC;
        }
        if (key == KEY_EXTENDED) {
            int scan = getch();
            if (scan == SCAN_UP) {
                eqnum = eqnum == 0 ? SLOT_COUNT - 1 : eqnum - 1;
                beep(move_beep_hz, move_beep_ms);
            } else if (scan == SCAN_DOWN) {
                eqnum = eqnum == SLOT_COUNT - 1 ? 0 : eqnum + 1;
                beep(move_beep_hz, move_beep_ms);
            }
        }
    }
}

void select_equations_reset() {
    chosen_slot() = 0;
}

void get_draw_equations(int eqnum, char* equation) {
    setcolor(slot_bright(eqnum));
    int x = lay_out_text(equation, eqnum, false);
    moveto(x, row_text_y(panel_h(), eqnum));
    get_equation(equation, panel_ground);
}

void graphing_procedure(int zoom, coord mid) {
    quick_help("Use Arrow Keys to select a field, then press ENTER to type in the equation.");
    int slot = select_equations();
    if (slot == KEY_ESC) {
        return;
    }
    char* equation = equations(slot);
    get_draw_equations(slot, equation);
    if (equation[0] == '\0') {
        return;
    }
    values vals = get_values(equation);
    float fzoom = static_cast<float>(zoom);
    draw_graph(vals, mid, fzoom, static_cast<short>(slot_bright(slot)));
    draw_dots(vals, mid, fzoom, RED);
}
