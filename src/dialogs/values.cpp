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
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "platform/screen/graphics.h"
#include "shell/exit.h"
#include "shell/status.h"

namespace {

constexpr box dialog_box{{200.0f, 200.0f}, {400.0f, 350.0f}};
constexpr int marginwidth = 10;
constexpr int marginheight = 20;

// The list while it scrolls: where its first and last rows stand, the x of
// each, and the pixel rectangle the rows fill.
struct value_list {
    values vals;
    int panel; // the list's background, painted over a row to erase it
    int h;     // row height
    coord first_x, first_y, last_x, last_y;
    float firstx, lastx;
    int l, r, t, bn; // left, right, top of the rows, top a next row would have
};

// Draws the rows from x = 6 down for as long as a whole row fits above the
// bottom of the area; returns the list with its first and last rows.
value_list fill_rows(box area, values vals, int eqnum) {
    const float left = area.top.x;
    const float right = area.bot.x;
    const float bottom = area.bot.y;
    const float cx = left + static_cast<float>(std::abs(px(left - right)) / 2);
    settextstyle(0, 0, 0);
    setcolor(BLACK);
    const int h = textheight("X");
    const float first_top = area.top.y + 2.0f;
    coord xloc{left + 5.0f, first_top};
    coord yloc{cx + 5.0f, first_top};

    const float firstx = 6.0f;
    float lastx = firstx;
    for (float x = firstx; xloc.y + static_cast<float>(h) < bottom; x -= 1.0f) {
        print_xy(xloc, x, yloc, equation_value(vals, x), BLACK);
        xloc.y += static_cast<float>(h);
        yloc.y += static_cast<float>(h);
        lastx = x;
    }
    const float below = xloc.y; // the top a next row would have had
    const float last_top = below - static_cast<float>(h);
    return value_list{vals,
                      slot_bright(eqnum),
                      h,
                      {left + 5.0f, first_top},
                      {cx + 5.0f, first_top},
                      {left + 5.0f, last_top},
                      {cx + 5.0f, last_top},
                      firstx,
                      lastx,
                      px(left),
                      px(right),
                      px(first_top),
                      px(below)};
}

// Rows 1 to n-1 move one row up; the rest of the old last row is painted out
// and the next lower x comes in at the bottom.
void scroll_down(value_list& list, void* image) {
    getimage(list.l, list.t + list.h, list.r, list.bn, image);
    putimage(list.l, list.t, image, 0);
    print_xy(list.last_x, list.lastx, list.last_y, equation_value(list.vals, list.lastx),
             list.panel);
    list.lastx -= 1.0f;
    list.firstx -= 1.0f;
    print_xy(list.last_x, list.lastx, list.last_y, equation_value(list.vals, list.lastx), BLACK);
}

// Rows 0 to n-2 move one row down; the old first row is painted out and the
// next higher x comes in at the top.
void scroll_up(value_list& list, void* image) {
    getimage(list.l, list.t, list.r, list.bn - list.h - 1, image);
    putimage(list.l, list.t + list.h, image, 0);
    print_xy(list.first_x, list.firstx, list.first_y, equation_value(list.vals, list.firstx),
             list.panel);
    list.firstx += 1.0f;
    list.lastx += 1.0f;
    print_xy(list.first_x, list.firstx, list.first_y, equation_value(list.vals, list.firstx),
             BLACK);
}

// Hands the rows as shown, top first, to a screen reader.
void describe_rows(const value_list& list) {
    char rows[512];
    size_t used = 0;
    rows[0] = '\0';
    const int n = (list.bn - list.t) / list.h;
    float x = list.firstx;
    for (int i = 0; i < n && used < sizeof rows; ++i, x -= 1.0f) {
        char xt[NUMBER_TEXT_SIZE], yt[NUMBER_TEXT_SIZE];
        number_text(x, xt);
        number_text(equation_value(list.vals, x), yt);
        const int wrote = std::snprintf(rows + used, sizeof rows - used, "%s\t%s\n", xt, yt);
        used += wrote > 0 ? static_cast<size_t>(wrote) : sizeof rows;
    }
    describe_values(rows);
}

} // namespace

void print_xy(coord xloc, float x, coord yloc, float y, int color) {
    char text[NUMBER_TEXT_SIZE];
    setcolor(color);
    number_text(x, text);
    outtextxy(px(xloc.x), px(xloc.y), text);
    number_text(y, text);
    outtextxy(px(yloc.x), px(yloc.y), text);
}

void print_values(box area, values vals, int eqnum) {
    value_list list = fill_rows(area, vals, eqnum);
    void* imagevalues = image_alloc(imagesize(list.l, list.t, list.r, px(list.last_x.y)));
    if (imagevalues == nullptr) {
        exit_all();
    }
    quick_help("Use Up/Down Arrow Keys to scroll through all the values.");
    describe_rows(list);

    // A plain key closes the list; of the extended keys only Down and Up act.
    while (getch() == KEY_EXTENDED) {
        const int scan = getch();
        if (scan == SCAN_DOWN) {
            scroll_down(list, imagevalues);
            describe_rows(list);
        } else if (scan == SCAN_UP) {
            scroll_up(list, imagevalues);
            describe_rows(list);
        }
    }
    image_free(imagevalues);
    describe_values("");
}

box print_values_draw(box b, int eqnum) {
    const float cx = b.top.x + static_cast<float>(std::abs(px(b.top.x - b.bot.x)) / 2);

    setlinestyle(0, 0, 1);
    setfillstyle(1, ground_colour(slot_dark(eqnum)));
    bar(px(b.top.x), px(b.top.y), px(b.bot.x), px(b.bot.y));
    setcolor(BLACK);
    rectangle(px(b.top.x), px(b.top.y), px(b.bot.x), px(b.bot.y));

    b.top.x += marginwidth;
    b.top.y += marginheight;
    b.bot.x -= marginwidth;
    b.bot.y -= marginheight;
    setfillstyle(1, slot_bright(eqnum));
    bar(px(b.top.x), px(b.top.y), px(b.bot.x), px(b.bot.y));
    rectangle(px(b.top.x) - 1, px(b.top.y) - 1, px(b.bot.x) + 1, px(b.bot.y) + 1);

    line(px(cx), px(b.top.y), px(cx), px(b.bot.y));

    settextstyle(0, 0, 0);
    setcolor(BLACK);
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
    if (eqnum == KEY_ESC) {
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
