// The coordinate grid: light grey lines every zoom pixels over a 360 x 360
// square, white axes through its middle, script axis letters and numbers.
#include "plot/grid.h"

#include <cstdio>

#include "platform/graphics.h"
#include "shell/status.h"

namespace {

// Decimal text of v (-180 to 180) into a 5-character buffer.
void number_text(int v, char (&num_str)[5]) {
    std::snprintf(num_str, sizeof num_str, "%d", v);
}

} // namespace

coord draw_grid(coord center, float zoom) {
    setlinestyle(0, 0, 1);
    box square{{center.x - 180.0f, center.y - 180.0f}, {center.x + 180.0f, center.y + 180.0f}};
    int height = int(square.bot.y - square.top.y);
    int width = int(square.bot.x - square.top.x);

    setcolor(7);
    int hor = 0;
    for (; float(hor) * zoom <= float(height); ++hor) {
        float y = square.top.y + float(hor) * zoom;
        line(int(square.top.x), int(y), int(square.bot.x), int(y));
    }
    int ver = 0;
    for (; float(ver) * zoom <= float(width); ++ver) {
        float x = square.top.x + float(ver) * zoom;
        line(int(x), int(square.top.y), int(x), int(square.bot.y));
    }

    // The axes go through the middle lines; for a divisor of 180 that is
    // the centre itself.
    coord axis{square.top.x + float(hor / 2) * zoom, square.top.y + float(ver / 2) * zoom};
    setcolor(15);
    line(int(axis.x), int(square.top.y), int(axis.x), int(square.bot.y));
    line(int(square.top.x), int(axis.y), int(square.bot.x), int(axis.y));

    settextstyle(5, 0, 2);
    outtextxy(int(axis.x - 3.0f), int(square.top.y - 35.0f), "y");
    outtextxy(int(square.top.x - 15.0f), int(axis.y - 20.0f), "x");

    number_grid(axis, short(zoom));
    return axis;
}

void number_grid(coord center, short zoom) {
    if (zoom < 10) {
        return;
    }
    settextstyle(2, 0, zoom < 20 ? 1 : 2);
    int n = 180 / zoom;
    char num_str[5];

    // Along the x axis, each number 2 pixels right of its grid line and
    // hanging below the axis; the last one (n) is left out.
    float x = center.x - 180.0f + 2.0f;
    for (int v = -n; v < n; ++v) {
        setcolor(10);
        number_text(v, num_str);
        outtextxy(int(x), int(center.y), num_str);
        x += float(zoom);
    }
    // Down the y axis, each number right of the axis with its top on the
    // grid line; the last one (-n) is left out.
    float y = center.y - 180.0f;
    for (int v = n; v > -n; --v) {
        setcolor(10);
        number_text(v, num_str);
        outtextxy(int(center.x + 2.0f), int(y), num_str);
        y += float(zoom);
    }
}

void clear_graph(coord mid) {
    quick_help("Clearing Graph...");
    setfillstyle(1, 0);
    bar(int(mid.x - 185.0f), int(mid.y - 185.0f), int(mid.x + 185.0f), int(mid.y + 185.0f));
}
