// The journey shared by the window and the web page tests.
#include "support/journey.h"

#include "platform/devices/device.h"
#include "platform/screen/graphics.h"
#include "shell/menu.h"

namespace {

constexpr size_t screen_size = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;

// The pixels a drawing sets on an empty screen, drawn in-process.
std::vector<size_t> drawn_pixels(void (*draw)(const stop&), const stop& s) {
    open_screen();
    draw(s);
    picture p = shown_screen();
    std::vector<size_t> lit;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] != 0) {
            lit.push_back(i);
        }
    }
    return lit;
}

// The menu highlight of the selected cell: the cell shrunk by 2 pixels and
// by 3, two rectangles in the menu font's units.
void draw_menu_highlight(const stop& s) {
    settextstyle(2, 0, 6);
    float w = static_cast<float>(textwidth("X"));
    float h = static_cast<float>(textheight("X"));
    int left = static_cast<int>(10.0f + 12.0f * w * static_cast<float>(s.col) + 2.0f);
    int right = static_cast<int>(10.0f + 12.0f * w * static_cast<float>(s.col + 1) - 2.0f);
    int top = static_cast<int>(250.0 + 1.7 * h * s.row + 2.0);
    int bottom = static_cast<int>(250.0 + 1.7 * h * (s.row + 1) - 2.0);
    setcolor(15);
    setlinestyle(0, 0, 1);
    rectangle(left, top, right, bottom);
    rectangle(left + 1, top + 1, right - 1, bottom - 1);
}

// The entry cursor: "_" after the slot's text in the equation panel, in
// the panel's font (a digit right after "x" counts at size 1).
void draw_entry_cursor(const stop& s) {
    settextstyle(7, 0, 3);
    int h = textheight("X");
    int x = textwidth("y = ");
    const std::string& text = s.entry_text;
    for (size_t i = 0; i < text.size(); ++i) {
        bool power =
            i > 0 && (text[i - 1] == 'x' || text[i - 1] == 'X') && text[i] >= '0' && text[i] <= '9';
        settextstyle(7, 0, power ? 1 : 3);
        char one[2] = {text[i], 0};
        x += textwidth(one);
    }
    bool small = text.size() >= 2 && (text[text.size() - 2] == 'x') && text.back() >= '0' &&
                 text.back() <= '9';
    settextstyle(7, 0, small ? 1 : 3);
    setcolor(15);
    outtextxy(x, static_cast<int>(static_cast<float>(h * s.entry_slot) * 1.3f), "_");
}

// The menu panel without a highlight, drawn in-process.
picture bare_menu() {
    static const menu_table opt = {{"New Graph", "Graph All", "Clear Graph"},
                                   {"Roots", "Zoom", "Values"}};
    open_screen();
    settextstyle(2, 0, 6);
    draw_options(opt);
    return shown_screen();
}

} // namespace

const std::vector<stop> journey = {
    {.what = "the main menu at start", .col = 0, .row = 0},
    {.what = "typing the first equation",
     .keys = {"Return", "Return", "x", "2", "minus", "4", "4", "BackSpace"},
     .script = "<Enter><Enter>x2-44<Bksp>",
     .col = 0,
     .row = 0,
     .entry_slot = 0,
     .entry_text = "x2-4"},
    {.what = "the menu after plotting it",
     .keys = {"Return"},
     .script = "<Enter>",
     .col = 0,
     .row = 0},
    {.what = "the menu after the second equation",
     .keys = {"Return", "Down", "Return", "period", "5", "x", "plus", "1", "Return"},
     .script = "<Enter><Down><Enter>.5x+1<Enter>",
     .col = 0,
     .row = 0},
    {.what = "the menu after Graph All",
     .keys = {"Down", "Return"},
     .script = "<Down><Enter>",
     .col = 0,
     .row = 1},
    {.what = "the zoom dialog, zoomed in twice",
     .keys = {"Right", "Return", "Up", "Up"},
     .script = "<Right><Enter><Up><Up>",
     .col = 1,
     .row = 1},
    {.what = "the menu after applying the zoom",
     .keys = {"Return"},
     .script = "<Enter>",
     .col = 1,
     .row = 1},
    {.what = "the roots of the first equation",
     .keys = {"Up", "Return", "Up", "Return"},
     .script = "<Up><Enter><Up><Enter>",
     .col = 1,
     .row = 0},
    {.what = "the menu after the roots",
     .keys = {"Return"},
     .script = "<Enter>",
     .col = 1,
     .row = 0},
    {.what = "the values of the first equation, scrolled",
     .keys = {"Down", "Down", "Return", "Return", "Down", "Down", "Down", "Up"},
     .script = "<Down><Down><Enter><Enter><Down><Down><Down><Up>",
     .col = 1,
     .row = 2},
    {.what = "the menu after the values",
     .keys = {"Escape"},
     .script = "<Esc>",
     .col = 1,
     .row = 2},
    {.what = "tracing the first equation",
     .keys = {"t", "Return", "Right", "Right", "Right", "Up"},
     .script = "t<Enter><Right><Right><Right><Up>",
     .col = 1,
     .row = 2},
    {.what = "a landmark of the traced equation",
     .keys = {"Tab", "Tab", "shift+Tab"},
     .script = "<Tab><Tab><Shift+Tab>",
     .col = 1,
     .row = 2},
    {.what = "the traced equation described",
     .keys = {"d"},
     .script = "d",
     .col = 1,
     .row = 2},
    {.what = "tracing again after the description",
     .keys = {"Escape"},
     .script = "<Esc>",
     .col = 1,
     .row = 2},
    {.what = "the menu after tracing",
     .keys = {"Escape"},
     .script = "<Esc>",
     .col = 1,
     .row = 2},
    {.what = "the help menu", .keys = {"F1"}, .script = "<F1>"},
    {.what = "the general help", .keys = {"2"}, .script = "2"},
    {.what = "the help menu again", .keys = {"Return"}, .script = "<Enter>"},
    {.what = "the menu after leaving the help",
     .keys = {"Escape"},
     .script = "<Esc>",
     .col = 1,
     .row = 2},
    {.what = "the menu after F5", .keys = {"F5"}, .script = "<F5>", .col = 1, .row = 2},
};

// While the main screen shows, the menu highlight may be shown (colour 1)
// or hidden (the panel's red, 4): the window and the replay each caught it
// at their own moment, and a command freezes it as it was. A command run
// right after a move may even find it not yet drawn on the new cell, where
// it then shows the bare panel, label included. While an
// equation is typed, its cursor may be shown in the slot's colour 14 - k
// or hidden in the panel's dark grey 8.
std::vector<blink_pixel> blinking(const stop& s) {
    std::vector<blink_pixel> b;
    if (s.col >= 0) {
        picture bare = bare_menu();
        for (size_t at : drawn_pixels(draw_menu_highlight, s)) {
            b.push_back({at, 1, 4, bare[at]});
        }
    }
    if (s.entry_slot >= 0) {
        for (size_t at : drawn_pixels(draw_entry_cursor, s)) {
            b.push_back({at, 14 - s.entry_slot, 8, 8});
        }
    }
    return b;
}

// Pixels of the window that differ from the replay's picture, other than
// the blinking ones showing any of their colours.
size_t differences(const std::vector<int>& window, const picture& dump,
                   const std::vector<blink_pixel>& blink) {
    if (window.size() != screen_size || dump.size() != screen_size) {
        return screen_size;
    }
    std::vector<bool> free(screen_size, false);
    for (const auto& p : blink) {
        int w = window[p.at], d = dump[p.at];
        free[p.at] = (w == p.a || w == p.b || w == p.c) && (d == p.a || d == p.b || d == p.c);
    }
    size_t n = 0;
    for (size_t i = 0; i < screen_size; ++i) {
        n += window[i] != dump[i] && !free[i];
    }
    return n;
}
