// Plotting equations on the grid: each curve as thick segments one hundredth
// of a pixel wide, then red dots on its whole-number points.
#include "plot/graph.h"

#include <cmath>

#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/screen/graphics.h"
#include "plot/grid.h"
#include "shell/status.h"

namespace {

// Half the grid square in pixels: the band and the horizontal range.
constexpr float half = static_cast<float>(grid_half);

// A screen offset lies in the band when it is within half of the centre.
// NaN and infinities fail, so they never reach a conversion to int.
bool in_band(double offset) {
    return offset >= -half && offset <= half;
}

// A screen coordinate: the offset from the centre in whole pixels. Only
// called on offsets that passed the band test or on x within the grid square.
int at_offset(double offset, float centre) {
    return px(offset + static_cast<double>(centre));
}

} // namespace

void draw_graph(values vals, coord center, float zoom, short color) {
    const float step = 0.01f / zoom;
    quick_help("Graphing...");
    const float end = half / zoom;
    for (float x = -half / zoom; x < end; x = x + step) {
        const double xnext = static_cast<double>(x) + static_cast<double>(step);
        const float y = -equation_value(vals, x);
        const float yy = -equation_value(vals, xnext);
        const double yz = static_cast<double>(y) * zoom;
        const double yyz = static_cast<double>(yy) * zoom;
        if (in_band(yz) && in_band(yyz)) {
            setcolor(color);
            setlinestyle(0, 0, 3);
            line(at_offset(static_cast<double>(x) * zoom, center.x), at_offset(yz, center.y),
                 at_offset(xnext * zoom, center.x), at_offset(yyz, center.y));
        }
    }
}

void draw_dots(values vals, coord center, float zoom, short color) {
    quick_help("Plotting points...");
    const float end = half / zoom;
    for (float x = -half / zoom; x <= end; x = x + 1.0f) {
        const float y = -equation_value(vals, x);
        const double yz = static_cast<double>(y) * zoom;
        if (in_band(yz)) {
            setcolor(color);
            setlinestyle(0, 0, 3);
            if (y == std::trunc(y)) {
                circle(at_offset(static_cast<double>(x) * zoom, center.x), at_offset(yz, center.y),
                       1);
            }
        }
    }
}

void graph_all(coord mid, short zoom) {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        // A bounded copy: the slot may hold more than eqword ever could.
        char eqword[20];
        const char* text = equations(slot);
        int n = 0;
        while (n < static_cast<int>(sizeof eqword) - 1 && text[n] != '\0') {
            eqword[n] = text[n];
            ++n;
        }
        eqword[n] = '\0';
        if (eqword[0] == '\0') {
            continue;
        }
        const values vals = get_values(eqword);
        draw_graph(vals, mid, zoom, static_cast<short>(slot_bright(slot)));
        draw_dots(vals, mid, zoom, RED);
    }
}
