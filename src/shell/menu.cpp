// The main menu: a red 2 x 3 panel of commands with raised yellow labels, a
// blinking blue highlight on the selected cell, and the command dispatch.
#include "shell/menu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dialogs/roots.h"
#include "dialogs/values.h"
#include "dialogs/zoom.h"
#include "equations/panel.h"
#include "help/help.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "platform/screen/graphics.h"
#include "plot/graph.h"
#include "plot/grid.h"
#include "plot/trace.h"
#include "shell/exit.h"
#include "shell/link.h"
#include "shell/status.h"

namespace {

constexpr coord menu_origin{10.0f, 250.0f};
constexpr coord rebuild_request{-1.0f, -1.0f};
// T in the menu: Trace, which needs the plotting state that options() holds.
constexpr coord trace_request{-2.0f, -2.0f};
constexpr coord no_request{-3.0f, -3.0f};
// The panel's red, which the highlight is painted out in; black in high
// contrast.
constexpr int menu_colour = ground_colour(RED);
// Half the blink cycle, in hundredths of a second.
constexpr int blink_speed = 20;
// now_hundredths() counts within the minute, from 0 to this less one.
constexpr int hundredths_per_minute = 6000;

// Time of day in hundredths of a second within the current minute.
int now_hundredths() {
    struct time t;
    gettime(&t);
    return t.ti_sec * 100 + t.ti_hund;
}

// Cell (col, row) of the menu whose cell (0, 0) starts at `top`, in units of
// the menu font's W and H, drawn `inset` pixels inside its edges.
box menu_cell(coord top, float w, float h, int col, int row, float inset = 0.0f) {
    return box{
        {top.x + 12.0f * w * float(col) + inset, float(top.y + 1.7 * h * row + inset)},
        {top.x + 12.0f * w * float(col + 1) - inset, float(top.y + 1.7 * h * (row + 1) - inset)}};
}

// The highlight: the cell shrunk by 2 pixels on each side, and the one inside
// it, a frame 2 pixels thick.
box highlight_of(coord top, float w, float h, int col, int row) {
    return menu_cell(top, w, h, col, row, 2.0f);
}

void draw_highlight(box cell, int color) {
    setcolor(color);
    rectangle(px(cell.top.x), px(cell.top.y), px(cell.bot.x), px(cell.bot.y));
    rectangle(px(cell.top.x) + 1, px(cell.top.y) + 1, px(cell.bot.x) - 1, px(cell.bot.y) - 1);
}

// The selected cell, kept for the whole run.
struct menu_place {
    int row;
    int col;
};

menu_place& selected_cell() {
    static menu_place place{0, 0};
    return place;
}

// Moves the selection for an arrow key; returns false when the key would
// take it off the table. Any other extended key counts as a move that stays
// put.
bool move_selection(menu_place& at, int scan) {
    bool off_table = false;
    if (scan == SCAN_UP) {
        off_table = at.row == 0;
        at.row = off_table ? 0 : at.row - 1;
    } else if (scan == SCAN_DOWN) {
        off_table = at.row == 2;
        at.row = off_table ? 2 : at.row + 1;
    } else if (scan == SCAN_RIGHT) {
        off_table = at.col == 1;
        at.col = off_table ? 1 : at.col + 1;
    } else if (scan == SCAN_LEFT) {
        off_table = at.col == 0;
        at.col = off_table ? 0 : at.col - 1;
    }
    return !off_table;
}

// Hundredths from time2 until the blink next draws something else: the
// highlight shows at d = 11 and a new cycle hides it at d = 41; the count of
// the minute's hundredths starting again at 0 ends a cycle too.
unsigned blink_quiet(int time1, int time2) {
    const int d = time2 - time1;
    if (d < 0) {
        return 1;
    }
    const int next = d <= blink_speed / 2 ? blink_speed / 2 + 1 : 2 * blink_speed + 1;
    return static_cast<unsigned>(std::min(next - d, hundredths_per_minute - time2));
}

// One step of the blink: hidden for the first tenth of a cycle, then shown
// in blue until the cycle of 2 * blink_speed hundredths ends and a new one
// starts at time1.
void blink_step(box cell, int& time1) {
    const int time2 = now_hundredths();
    int d = std::abs(time1 - time2);
    if (d > blink_speed / 2) {
        if (d > 2 * blink_speed) {
            time1 = now_hundredths();
        }
        draw_highlight(cell, BLUE);
    }
    d = std::abs(time1 - time2);
    if (d < blink_speed / 2) {
        draw_highlight(cell, menu_colour);
    }
    kbhit_quiet(blink_quiet(time1, time2));
}

// What a plain key asks of the menu loop: Enter the selected cell, T or t
// Trace; no_request for every other key.
coord plain_key_request(int key, menu_place at) {
    if (key == KEY_ENTER) {
        return coord{float(at.row), float(at.col)};
    }
    if (key == 'T' || key == 't') {
        return trace_request;
    }
    return no_request;
}

// The tick of the highlight moving to another cell.
constexpr unsigned move_beep_hz = 750;
constexpr unsigned move_beep_ms = 50;

} // namespace

void options(short zoom, coord mid) {
    static menu_table opt = {{"New Graph", "Graph All", "Clear Graph"},
                             {"Roots", "Zoom", "Values"}};

    settextstyle(2, 0, 6);
    box cell00 = draw_options(opt);
    for (;;) {
        settextstyle(2, 0, 6);
        coord position = options_select(cell00, opt);
        if (position.x == trace_request.x) {
            trace_procedure(zoom, mid);
            continue;
        }
        if (position.x < 0.0f) {
            return;
        }
        int row = static_cast<int>(position.x);
        int col = static_cast<int>(position.y);
        const char* label = opt[col][row];

        if (std::strcmp(label, "New Graph") == 0) {
            graphing_procedure(zoom, mid);
            keep_graph_link(zoom);
        }
        if (std::strcmp(label, "Graph All") == 0) {
            graph_all(mid, zoom);
        }
        if (std::strcmp(label, "Clear Graph") == 0) {
            clear_graph(mid);
            draw_grid(mid, zoom);
        }
        if (std::strcmp(label, "Roots") == 0) {
            root_procedure();
        }
        if (std::strcmp(label, "Zoom") == 0) {
            zoom = zoom_procedure(zoom, mid);
            keep_graph_link(zoom);
        }
        if (std::strcmp(label, "Values") == 0) {
            print_values_procedure();
        }
    }
}

box draw_options(menu_table& opt) {
    setlinestyle(0, 0, 1);
    setfillstyle(1, menu_colour);
    setcolor(WHITE);

    float w = float(textwidth("X"));
    float h = float(textheight("X"));
    box frame{menu_origin, {menu_origin.x + 24.0f * w, float(menu_origin.y + 5.1 * h)}};

    bar(px(frame.top.x), px(frame.top.y), px(frame.bot.x), px(frame.bot.y));
    setcolor(DARK_GREY);
    rectangle(px(frame.top.x) + 1, px(frame.top.y) + 1, px(frame.bot.x) + 1, px(frame.bot.y) + 1);
    setcolor(WHITE);
    rectangle(px(frame.top.x), px(frame.top.y), px(frame.bot.x), px(frame.bot.y));

    for (int col = 0; col < 2; ++col) {
        for (int row = 0; row < 3; ++row) {
            box cell = menu_cell(menu_origin, w, h, col, row);
            setcolor(YELLOW);
            rectangle(px(cell.top.x), px(cell.top.y), px(cell.bot.x), px(cell.bot.y));

            // Centred in the cell, its top on the cell's top edge; a black
            // and a brown copy under the yellow face make it look raised.
            const char* label = opt[col][row];
            int cell_width = px(cell.bot.x - cell.top.x);
            int x0 = px(cell.top.x + float(cell_width / 2 - textwidth(label) / 2));
            int y0 = px(cell.top.y);
            setcolor(BLACK);
            outtextxy(x0 + 2, y0 + 2, label);
            setcolor(shadow_colour(BROWN));
            outtextxy(x0 + 1, y0 + 1, label);
            setcolor(YELLOW);
            outtextxy(x0, y0, label);
        }
    }
    return menu_cell(menu_origin, w, h, 0, 0);
}

coord options_select(box cell00, menu_table& opt) {
    menu_place& at = selected_cell();
    options_quick_help(opt[at.col][at.row]);
    setlinestyle(0, 0, 1);
    const float w = float(textwidth("X"));
    const float h = float(textheight("X"));
    box cell = highlight_of(cell00.top, w, h, at.col, at.row);
    int time1 = now_hundredths();

    for (;;) {
        if (kbhit()) {
            const int key = getch();
            if (key == KEY_ESC) {
                exit_all();
            }
            const coord chosen = plain_key_request(key, at);
            if (chosen.x != no_request.x) {
                return chosen;
            }
            if (key == KEY_EXTENDED) {
                const int scan = getch();
                if (scan == SCAN_F5) {
                    return rebuild_request;
                }
                if (scan == SCAN_F1) {
                    help_procedure();
                    return rebuild_request;
                }
                if (move_selection(at, scan)) {
                    beep(move_beep_hz, move_beep_ms);
                    draw_highlight(cell, menu_colour);
                    cell = highlight_of(cell00.top, w, h, at.col, at.row);
                    options_quick_help(opt[at.col][at.row]);
                }
            }
        }
        blink_step(cell, time1);
    }
}

void options_reset() {
    selected_cell() = menu_place{0, 0};
}

void options_quick_help(const char* label) {
    textsettingstype saved;
    gettextsettings(&saved);
    if (std::strcmp(label, "New Graph") == 0) {
        quick_help("Press here to Enter and Graph a New equation or Edit an existing one.");
    }
    if (std::strcmp(label, "Graph All") == 0) {
        quick_help("Press here to Graph All the entered equations.");
    }
    if (std::strcmp(label, "Clear Graph") == 0) {
        quick_help("Press here to Clear the Graph.");
    }
    if (std::strcmp(label, "Roots") == 0) {
        quick_help("Press here to see the Root(s) of an equation.");
    }
    if (std::strcmp(label, "Zoom") == 0) {
        quick_help("Press here to Zoom in/out. Makes the grid smaller or larger.");
    }
    if (std::strcmp(label, "Values") == 0) {
        quick_help("Press here to view the Values, plotting points of an equation.");
    }
    settextstyle(saved.font, saved.direction, saved.charsize);
}
