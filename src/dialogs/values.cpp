// The values table dialog and its scrolling list.
#include "dialogs/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/save_under.h"
#include "equations/panel.h"
#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "shell/shell.h"
#include "shell/status.h"

namespace {

constexpr box dialog_box{{200.0f, 200.0f}, {400.0f, 350.0f}};
constexpr int marginwidth = 10;
constexpr int marginheight = 20;

// A position or length in whole pixels, the fraction dropped.
int px(float v) {
    return static_cast<int>(v);
}

} // namespace

void number_text(float v, char (&text)[NUMBER_TEXT_SIZE]) {
    const bool negative = std::signbit(v);
    if (std::isinf(v)) {
        std::strcpy(text, negative ? "-INF" : "+INF");
    } else if (std::isnan(v)) {
        std::strcpy(text, negative ? "-NAN" : "+NAN");
    } else {
        std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
    }
}

void print_xy(coord xloc, float x, coord yloc, float y, int color) {
    char text[NUMBER_TEXT_SIZE];
    setcolor(color);
    number_text(x, text);
    outtextxy(px(xloc.x), px(xloc.y), text);
    number_text(y, text);
    outtextxy(px(yloc.x), px(yloc.y), text);
}

void print_values(box area, values vals, int eqnum) {
    const float left = area.top.x;
    const float right = area.bot.x;
    const float bottom = area.bot.y;
    const int panel = 14 - eqnum;

    float firstx = 6.0f;
    const float cx = left + static_cast<float>(std::abs(px(left - right)) / 2);
    settextstyle(0, 0, 0);
    setcolor(0);
    const int h = textheight("X");
    const float first_top = area.top.y + 2.0f;
    coord xloc{left + 5.0f, first_top};
    coord yloc{cx + 5.0f, first_top};

    // Rows from the top for as long as a whole row fits above the bottom.
    float lastx = firstx;
    for (float x = firstx; xloc.y + static_cast<float>(h) < bottom; x -= 1.0f) {
        print_xy(xloc, x, yloc, equation_value(vals, x), 0);
        xloc.y += static_cast<float>(h);
        yloc.y += static_cast<float>(h);
        lastx = x;
    }
    const float below = xloc.y; // the top a next row would have had
    const float last_top = below - static_cast<float>(h);
    const coord first_x{left + 5.0f, first_top};
    const coord first_y{cx + 5.0f, first_top};
    const coord last_x{left + 5.0f, last_top};
    const coord last_y{cx + 5.0f, last_top};

    const int l = px(left), r = px(right), t = px(first_top), bn = px(below);
    void* imagevalues = image_alloc(imagesize(l, t, r, px(last_top)));
    if (imagevalues == nullptr) {
        exit_all();
    }
    quick_help("Use Up/Down Arrow Keys to scroll through all the values.");

    for (;;) {
        if (getch() != 0) {
            break;
        }
        const int scan = getch();
        if (scan == 80) {
            // Rows 1 to n-1 move one row up; the rest of the old last row is
            // painted out and the next lower x comes in at the bottom.
            getimage(l, t + h, r, bn, imagevalues);
            putimage(l, t, imagevalues, 0);
            print_xy(last_x, lastx, last_y, equation_value(vals, lastx), panel);
            lastx -= 1.0f;
            firstx -= 1.0f;
            print_xy(last_x, lastx, last_y, equation_value(vals, lastx), 0);
        } else if (scan == 72) {
            // Rows 0 to n-2 move one row down; the old first row is painted
            // out and the next higher x comes in at the top.
            getimage(l, t, r, bn - h - 1, imagevalues);
            putimage(l, t + h, imagevalues, 0);
            print_xy(first_x, firstx, first_y, equation_value(vals, firstx), panel);
            firstx += 1.0f;
            lastx += 1.0f;
            print_xy(first_x, firstx, first_y, equation_value(vals, firstx), 0);
        }
    }
    image_free(imagevalues);
}

box print_values_draw(box b, int eqnum) {
    const float cx = b.top.x + static_cast<float>(std::abs(px(b.top.x - b.bot.x)) / 2);

    setlinestyle(0, 0, 1);
    setfillstyle(1, 6 - eqnum);
    bar(px(b.top.x), px(b.top.y), px(b.bot.x), px(b.bot.y));
    setcolor(0);
    rectangle(px(b.top.x), px(b.top.y), px(b.bot.x), px(b.bot.y));

    b.top.x += marginwidth;
    b.top.y += marginheight;
    b.bot.x -= marginwidth;
    b.bot.y -= marginheight;
    setfillstyle(1, 14 - eqnum);
    bar(px(b.top.x), px(b.top.y), px(b.bot.x), px(b.bot.y));
    rectangle(px(b.top.x) - 1, px(b.top.y) - 1, px(b.bot.x) + 1, px(b.bot.y) + 1);

    line(px(cx), px(b.top.y), px(cx), px(b.bot.y));

    settextstyle(0, 0, 0);
    setcolor(0);
    const float ly = b.top.y + static_cast<float>(textheight("y") + 3);
    line(px(b.top.x), px(ly) - 1, px(b.bot.x), px(ly) - 1);

    const float hy = b.top.y + static_cast<float>(std::abs(px(b.top.y - ly)) / 2) -
                     static_cast<float>(textheight("x") / 2);
    const int w = std::abs(px(b.top.x - cx)) / 2;
    outtextxy(px(b.top.x + static_cast<float>(w - textwidth("x") / 2)), px(hy), "x");
    outtextxy(px(cx + static_cast<float>(w - textwidth("y") / 2)), px(hy), "y");

    return box{{b.top.x, ly}, {b.bot.x, b.bot.y}};
}

void print_values_procedure() {
    quick_help("Use Arrow Keys to select an equation. Press ENTER to see its values.");
    const int eqnum = select_equations();
    if (eqnum == 27) {
        return;
    }
    const values vals = get_values(equations(eqnum));

    const int l = px(dialog_box.top.x), t = px(dialog_box.top.y);
    const int r = px(dialog_box.bot.x), b = px(dialog_box.bot.y);
    void* backimage = save_under(l, t, r, b);
    if (backimage == nullptr) {
        exit_all();
    }
    const box list = print_values_draw(dialog_box, eqnum);
    print_values(list, vals, eqnum);
    restore_under(l, t, backimage);
}
