// The main menu: a red 2 x 3 panel of commands with raised yellow labels, a
// blinking blue highlight on the selected cell, and the command dispatch.
#include "shell/menu.h"

#include <cstdlib>
#include <cstring>

#include "dialogs/roots.h"
#include "dialogs/values.h"
#include "dialogs/zoom.h"
#include "equations/panel.h"
#include "help/help.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "plot/graph.h"
#include "plot/grid.h"
#include "shell/shell.h"
#include "shell/status.h"

namespace {

constexpr coord menu_origin{10.0f, 250.0f};
constexpr coord rebuild_request{-1.0f, -1.0f};

// Time of day in hundredths of a second within the current minute.
int now_hundredths() {
    struct time t;
    gettime(&t);
    return t.ti_sec * 100 + t.ti_hund;
}

// Cell (col, row) of the menu whose cell (0, 0) starts at `top`, in units of
// the menu font's W and H.
box menu_cell(coord top, float w, float h, int col, int row) {
    return box{{top.x + 12.0f * w * float(col), float(top.y + 1.7 * h * row)},
               {top.x + 12.0f * w * float(col + 1), float(top.y + 1.7 * h * (row + 1))}};
}

// The highlight: the cell shrunk by 2 pixels on each side, and the one inside
// it, a frame 2 pixels thick.
box highlight_of(coord top, float w, float h, int col, int row) {
    return box{
        {top.x + 12.0f * w * float(col) + 2.0f, float(top.y + 1.7 * h * row + 2.0)},
        {top.x + 12.0f * w * float(col + 1) - 2.0f, float(top.y + 1.7 * h * (row + 1) - 2.0)}};
}

void draw_highlight(box cell, int color) {
    setcolor(color);
    rectangle(int(cell.top.x), int(cell.top.y), int(cell.bot.x), int(cell.bot.y));
    rectangle(int(cell.top.x) + 1, int(cell.top.y) + 1, int(cell.bot.x) - 1, int(cell.bot.y) - 1);
}

void beep() {
    sound(750);
    delay(50);
    nosound();
}

} // namespace

void options(short zoom, coord mid) {
    static menu_table opt = {{"New Graph", "Graph All", "Clear Graph"},
                             {"Roots", "Zoom", "Values"}};

    settextstyle(2, 0, 6);
    box cell00 = draw_options(opt);
    for (;;) {
        settextstyle(2, 0, 6);
        coord position = options_select(cell00, opt);
        if (position.x < 0.0f) {
            return;
        }
        int row = int(position.x);
        int col = int(position.y);
        const char* label = opt[col][row];

        if (std::strcmp(label, "New Graph") == 0) {
            graphing_procedure(zoom, mid);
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
        }
        if (std::strcmp(label, "Values") == 0) {
            print_values_procedure();
        }
    }
}

box draw_options(menu_table& opt) {
    setlinestyle(0, 0, 1);
    setfillstyle(1, 4);
    setcolor(15);

    float w = float(textwidth("X"));
    float h = float(textheight("X"));
    box frame{menu_origin, {menu_origin.x + 24.0f * w, float(menu_origin.y + 5.1 * h)}};

    bar(int(frame.top.x), int(frame.top.y), int(frame.bot.x), int(frame.bot.y));
    setcolor(8);
    rectangle(int(frame.top.x) + 1, int(frame.top.y) + 1, int(frame.bot.x) + 1,
              int(frame.bot.y) + 1);
    setcolor(15);
    rectangle(int(frame.top.x), int(frame.top.y), int(frame.bot.x), int(frame.bot.y));

    for (int col = 0; col < 2; ++col) {
        for (int row = 0; row < 3; ++row) {
            box cell = menu_cell(menu_origin, w, h, col, row);
            setcolor(14);
            rectangle(int(cell.top.x), int(cell.top.y), int(cell.bot.x), int(cell.bot.y));

            // Centred in the cell, its top on the cell's top edge; a black
            // and a brown copy under the yellow face make it look raised.
            const char* label = opt[col][row];
            int cell_width = int(cell.bot.x - cell.top.x);
            int x0 = int(cell.top.x + float(cell_width / 2 - textwidth(label) / 2));
            int y0 = int(cell.top.y);
            setcolor(0);
            outtextxy(x0 + 2, y0 + 2, label);
            setcolor(6);
            outtextxy(x0 + 1, y0 + 1, label);
            setcolor(14);
            outtextxy(x0, y0, label);
        }
    }
    return menu_cell(menu_origin, w, h, 0, 0);
}

coord options_select(box cell00, menu_table& opt) {
    // The selected cell, kept for the whole run.
    static int row = 0;
    static int col = 0;

    const int bgcolor = 4;
    const int blinkspd = 20;

    options_quick_help(opt[col][row]);
    setlinestyle(0, 0, 1);
    float w = float(textwidth("X"));
    float h = float(textheight("X"));
    box cell = highlight_of(cell00.top, w, h, col, row);
    int time1 = now_hundredths();

    for (;;) {
        if (kbhit()) {
            int key = getch();
            if (key == 27) {
                exit_all();
            }
            if (key == 13) {
                return coord{float(row), float(col)};
            }
            if (key == 0) {
                int scan = getch();
                if (scan == 63) {
                    return rebuild_request;
                }
                if (scan == 59) {
                    help_procedure();
                    return rebuild_request;
                }
                bool off_table = false;
                if (scan == 72) {
                    off_table = row == 0;
                    row = off_table ? 0 : row - 1;
                } else if (scan == 80) {
                    off_table = row == 2;
                    row = off_table ? 2 : row + 1;
                } else if (scan == 77) {
                    off_table = col == 1;
                    col = off_table ? 1 : col + 1;
                } else if (scan == 75) {
                    off_table = col == 0;
                    col = off_table ? 0 : col - 1;
                }
                // Any other extended key counts as a move that stays put.
                if (!off_table) {
                    beep();
                    draw_highlight(cell, bgcolor);
                    cell = highlight_of(cell00.top, w, h, col, row);
                    options_quick_help(opt[col][row]);
                }
            }
        }

        // Blink: hidden for the first tenth of a cycle, then shown in blue
        // until the cycle of 2 * blinkspd hundredths ends.
        int time2 = now_hundredths();
        int d = std::abs(time1 - time2);
        if (d > blinkspd / 2) {
            if (d > 2 * blinkspd) {
                time1 = now_hundredths();
            }
            draw_highlight(cell, 1);
        }
        d = std::abs(time1 - time2);
        if (d < blinkspd / 2) {
            draw_highlight(cell, bgcolor);
        }
    }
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
