// Lines, rectangles and circles: outlines in the current colour, line style
// and width, walked only where they come near the screen.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/screen/graphics.h"
#include "platform/screen/pixels.h"

namespace {

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;

// A line as a walk along its major axis (the one it changes most along):
// the start on both axes, the steps and the run on each.
struct line_walk {
    bool x_major;
    long long a0, b0;     // major and minor axis start
    long long sa, sb;     // step on each axis, -1 or 1
    long long dmaj, dmin; // run on each axis, not negative
};

line_walk walk_of(int x1, int y1, int x2, int y2) {
    long long dx = static_cast<long long>(x2) - x1;
    long long dy = static_cast<long long>(y2) - y1;
    long long adx = dx < 0 ? -dx : dx;
    long long ady = dy < 0 ? -dy : dy;
    bool x_major = adx >= ady;
    return line_walk{x_major,
                     x_major ? x1 : y1,
                     x_major ? y1 : x1,
                     (x_major ? dx : dy) < 0 ? -1 : 1,
                     (x_major ? dy : dx) < 0 ? -1 : 1,
                     x_major ? adx : ady,
                     x_major ? ady : adx};
}

// The steps i0 to i1 of the walk whose major coordinate lies within `margin`
// of the screen; i0 > i1 when there are none.
void near_on_major(const line_walk& w, int margin, long long& i0, long long& i1) {
    long long lo = -margin;
    long long a_hi = (w.x_major ? W : H) - 1 + margin;
    i0 = 0;
    i1 = w.dmaj;
    if (w.sa > 0) {
        i0 = std::max(i0, lo - w.a0);
        i1 = std::min(i1, a_hi - w.a0);
    } else {
        i0 = std::max(i0, w.a0 - a_hi);
        i1 = std::min(i1, w.a0 - lo);
    }
}

// Narrows steps i0 to i1 to those whose minor coordinate is near the screen,
// found roughly and widened; the plot's own bounds check does the rest.
void near_on_minor(const line_walk& w, int margin, long long& i0, long long& i1) {
    long long lo = -margin;
    long long b_hi = (w.x_major ? H : W) - 1 + margin;
    if (w.dmin == 0) {
        if (w.b0 < lo || w.b0 > b_hi) {
            i0 = i1 + 1;
        }
        return;
    }
    double off_lo = static_cast<double>(w.sb > 0 ? lo - w.b0 : w.b0 - b_hi);
    double off_hi = static_cast<double>(w.sb > 0 ? b_hi - w.b0 : w.b0 - lo);
    double ratio = static_cast<double>(w.dmaj) / static_cast<double>(w.dmin);
    double first = std::floor((off_lo - 0.5) * ratio) - 2;
    double last = std::ceil((off_hi + 0.5) * ratio) + 2;
    if (first > static_cast<double>(i0)) {
        i0 = first > static_cast<double>(i1) ? i1 + 1 : static_cast<long long>(first);
    }
    if (last < static_cast<double>(i1)) {
        i1 = last < static_cast<double>(i0) ? i0 - 1 : static_cast<long long>(last);
    }
}

// Walks the pixels of the line from (x1, y1) to (x2, y2), both ends included,
// calling plot(x, y, i) for the i-th pixel from the start, but only for the
// pixels that lie within `margin` of the screen. Far-away ends cost nothing:
// the walk starts where the line comes near the screen.
template <class Plot> void walk_line(int x1, int y1, int x2, int y2, int margin, Plot plot) {
    if (x1 == x2 && y1 == y2) {
        plot(x1, y1, 0);
        return;
    }
    const line_walk w = walk_of(x1, y1, x2, y2);
    long long i0 = 0, i1 = 0;
    near_on_major(w, margin, i0, i1);
    if (i0 > i1) {
        return;
    }
    near_on_minor(w, margin, i0, i1);
    if (i0 > i1) {
        return;
    }
    // Minor offset at step i: floor((2 i dmin + dmaj) / (2 dmaj)).
    long long two_maj = 2 * w.dmaj, two_min = 2 * w.dmin;
    __int128 num = static_cast<__int128>(2) * i0 * w.dmin + w.dmaj;
    long long k = static_cast<long long>(num / two_maj);
    long long rem = static_cast<long long>(num % two_maj);
    for (long long i = i0; i <= i1; ++i) {
        long long a = w.a0 + w.sa * i;
        long long b = w.b0 + w.sb * k;
        if (w.x_major) {
            plot(a, b, i);
        } else {
            plot(b, a, i);
        }
        rem += two_min;
        if (rem >= two_maj) {
            rem -= two_maj;
            ++k;
        }
    }
}

// A line in the current style: dotted lines are 2 pixels on, 2 off from the
// first pixel; thick lines add the pixels across the line's main direction.
void styled_line(pixel_store s, drawing_settings set, int x1, int y1, int x2, int y2) {
    auto c = static_cast<unsigned char>(set.color);
    bool dotted = set.line_style == 1;
    if (set.thickness != 3) {
        walk_line(x1, y1, x2, y2, 0, [s, c, dotted](long long x, long long y, long long i) {
            if (!dotted || (i & 3) < 2) {
                set_pixel(s, x, y, c);
            }
        });
        return;
    }
    long long adx = std::llabs(static_cast<long long>(x2) - x1);
    long long ady = std::llabs(static_cast<long long>(y2) - y1);
    bool across_y = adx >= ady;
    walk_line(x1, y1, x2, y2, 1, [s, c, dotted, across_y](long long x, long long y, long long i) {
        if (dotted && (i & 3) >= 2) {
            return;
        }
        if (across_y) {
            set_pixel(s, x, y - 1, c);
            set_pixel(s, x, y, c);
            set_pixel(s, x, y + 1, c);
        } else {
            set_pixel(s, x - 1, y, c);
            set_pixel(s, x, y, c);
            set_pixel(s, x + 1, y, c);
        }
    });
}

// The thin outline of a circle: one pixel per row where the outline is
// steep, one per column where it is flat, each at the rounded distance.
void thin_circle(pixel_store s, long long cx, long long cy, long long r, unsigned char c) {
    double rr = static_cast<double>(r) * static_cast<double>(r);
    long long limit = static_cast<long long>(static_cast<double>(r) * 0.70710678118654752) + 1;
    while (limit > 0 && 2.0 * static_cast<double>(limit) * static_cast<double>(limit) > rr) {
        --limit;
    }
    // rows: the left and right sides
    long long d_lo = std::max(-limit, -cy), d_hi = std::min(limit, H - 1 - cy);
    for (long long d = d_lo; d <= d_hi; ++d) {
        double dd = static_cast<double>(d);
        long long x = std::llround(std::sqrt(rr - dd * dd));
        set_pixel(s, cx - x, cy + d, c);
        set_pixel(s, cx + x, cy + d, c);
    }
    // columns: the top and bottom
    d_lo = std::max(-limit, -cx);
    d_hi = std::min(limit, W - 1 - cx);
    for (long long d = d_lo; d <= d_hi; ++d) {
        double dd = static_cast<double>(d);
        long long y = std::llround(std::sqrt(rr - dd * dd));
        set_pixel(s, cx + d, cy - y, c);
        set_pixel(s, cx + d, cy + y, c);
    }
}

// The ring of radii r - 1 to r + 1: every pixel whose distance from the
// centre lies in [r - 1.5, r + 1.5), the inner bound dropped for r <= 1.
void thick_circle(pixel_store s, long long cx, long long cy, long long r, unsigned char c) {
    long long reach = r + 2;
    long long x_lo = std::max(0LL, cx - reach), x_hi = std::min<long long>(W - 1, cx + reach);
    long long y_lo = std::max(0LL, cy - reach), y_hi = std::min<long long>(H - 1, cy + reach);
    __int128 inner = r >= 2 ? static_cast<__int128>(2 * r - 3) * (2 * r - 3) : 0;
    __int128 outer = static_cast<__int128>(2 * r + 3) * (2 * r + 3);
    for (long long y = y_lo; y <= y_hi; ++y) {
        __int128 dy = y - cy;
        for (long long x = x_lo; x <= x_hi; ++x) {
            __int128 dx = x - cx;
            __int128 d4 = 4 * (dx * dx + dy * dy);
            if (d4 >= inner && d4 < outer) {
                store_pixel(s, x, y, c);
            }
        }
    }
}

} // namespace

void graphics_thin_line(int x1, int y1, int x2, int y2, int color) {
    pixel_store s = screen_store();
    auto c = static_cast<unsigned char>(color);
    walk_line(x1, y1, x2, y2, 0,
              [s, c](long long x, long long y, long long) { set_pixel(s, x, y, c); });
}

void line(int x1, int y1, int x2, int y2) {
    graphics_require_open();
    styled_line(screen_store(), drawing_now(), x1, y1, x2, y2);
}

void rectangle(int left, int top, int right, int bottom) {
    graphics_require_open();
    pixel_store s = screen_store();
    drawing_settings set = drawing_now();
    styled_line(s, set, left, top, right, top);
    styled_line(s, set, right, top, right, bottom);
    styled_line(s, set, right, bottom, left, bottom);
    styled_line(s, set, left, bottom, left, top);
}

void circle(int x, int y, int radius) {
    graphics_require_open();
    if (radius < 0) {
        return;
    }
    long long r = radius;
    // Nothing to draw when the ring misses the screen entirely.
    if (static_cast<long long>(x) + r + 2 < 0 || static_cast<long long>(x) - r - 2 > W - 1 ||
        static_cast<long long>(y) + r + 2 < 0 || static_cast<long long>(y) - r - 2 > H - 1) {
        return;
    }
    drawing_settings set = drawing_now();
    auto c = static_cast<unsigned char>(set.color);
    if (set.thickness == 3) {
        thick_circle(screen_store(), x, y, r, c);
    } else {
        thin_circle(screen_store(), x, y, r, c);
    }
}
