// The coordinate grid: light grey lines every zoom pixels over a square of
// side 2 * grid_half, white axes through its middle, script axis letters and numbers.
#include "plot/grid.h"

#include <cstdio>

#include "platform/screen/graphics.h"
#include "shell/status.h"

namespace {

constexpr float half = static_cast<float>(grid_half);

// The label of axis number v (-grid_half to grid_half) into a 5-character
// buffer.
void axis_label(int v, char (&num_str)[5]) {
    std::snprintf(num_str, sizeof num_str, "%d", v);
}

} // namespace

coord draw_grid(coord center, float zoom) {
    setlinestyle(0, 0, 1);
    box square{{center.x - half, center.y - half}, {center.x + half, center.y + half}};
    int height = px(square.bot.y - square.top.y);
    int width = px(square.bot.x - square.top.x);

    setcolor(LIGHT_GREY);
    int hor = 0;
    for (; float(hor) * zoom <= float(height); ++hor) {
        float y = square.top.y + float(hor) * zoom;
        line(px(square.top.x), px(y), px(square.bot.x), px(y));
    }
    int ver = 0;
    for (; float(ver) * zoom <= float(width); ++ver) {
        float x = square.top.x + float(ver) * zoom;
        line(px(x), px(square.top.y), px(x), px(square.bot.y));
    }

    // The axes go through the middle lines; for a divisor of grid_half that
    // is the centre itself.
    coord axis{square.top.x + float(hor / 2) * zoom, square.top.y + float(ver / 2) * zoom};
    setcolor(WHITE);
    line(px(axis.x), px(square.top.y), px(axis.x), px(square.bot.y));
    line(px(square.top.x), px(axis.y), px(square.bot.x), px(axis.y));

    settextstyle(5, 0, 2);
    outtextxy(px(axis.x - 3.0f), px(square.top.y - 35.0f), "y");
    outtextxy(px(square.top.x - 15.0f), px(axis.y - 20.0f), "x");

    number_grid(axis, short(zoom));
    return axis;
}

void number_grid(coord center, short zoom) {
    if (zoom < 10) {
        return;
    }
    settextstyle(2, 0, zoom < 20 ? 1 : 2);
    int n = grid_half / zoom;
    char num_str[5];

    // Along the x axis, each number 2 pixels right of its grid line and
    // hanging below the axis; the last one (n) is left out.
    float x = center.x - half + 2.0f;
    for (int v = -n; v < n; ++v) {
        setcolor(LIGHT_GREEN);
        axis_label(v, num_str);
        outtextxy(px(x), px(center.y), num_str);
        x += float(zoom);
    }
    // Down the y axis, each number right of the axis with its top on the
    // grid line; the last one (-n) is left out.
    float y = center.y - half;
    for (int v = n; v > -n; --v) {
        setcolor(LIGHT_GREEN);
        axis_label(v, num_str);
        outtextxy(px(center.x + 2.0f), px(y), num_str);
        y += float(zoom);
    }
}

void clear_graph(coord mid) {
    quick_help("Clearing Graph...");
    constexpr float reach = static_cast<float>(grid_half + plot_margin);
    setfillstyle(1, BLACK);
    bar(px(mid.x - reach), px(mid.y - reach), px(mid.x + reach), px(mid.y + reach));
}
