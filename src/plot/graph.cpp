// Plotting equations on the grid: each curve as thick segments one hundredth
// of a pixel wide, each distinct one drawn once, then red dots on its
// whole-number points.
#include "plot/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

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

// The curve is drawn as a segment for every step of a hundredth of a pixel,
// from the value at x to the value at x + step. Most of those segments repeat
// the one before, so the plotter finds, without evaluating every step, the
// stretches of steps whose ends all fall in the same pixels, and draws each
// distinct segment once.

// Steps of one zoom: the x of each (summed in floats as the curve steps), and
// the runs of steps whose two ends lie in the same two pixel columns.
constexpr int most_steps = 40000;
constexpr int most_runs = 4096;
struct step_table {
    float zoom, centre_x;
    int steps; // -1 when they do not fit, or the table is not made yet
    int runs;
    float x[most_steps];
    int first[most_runs + 1];   // first step of each run; first[runs] == steps
    int column[most_runs];      // column of the segments' start
    int column_next[most_runs]; // column of their end
};

const step_table& steps_at(float zoom, float centre_x) {
    static step_table t{0.0f, 0.0f, -1, 0, {}, {}, {}, {}};
    if (t.steps >= 0 && t.zoom == zoom && t.centre_x == centre_x) {
        return t;
    }
    t.zoom = zoom;
    t.centre_x = centre_x;
    t.steps = -1;
    const float step = 0.01f / zoom;
    const float end = half / zoom;
    int n = 0, runs = 0;
    for (float x = -half / zoom; x < end; x = x + step) {
        if (n == most_steps) {
            return t;
        }
        const double xnext = static_cast<double>(x) + static_cast<double>(step);
        const int c0 = at_offset(static_cast<double>(x) * zoom, centre_x);
        const int c1 = at_offset(xnext * zoom, centre_x);
        if (runs == 0 || t.column[runs - 1] != c0 || t.column_next[runs - 1] != c1) {
            if (runs == most_runs) {
                return t;
            }
            t.first[runs] = n;
            t.column[runs] = c0;
            t.column_next[runs] = c1;
            ++runs;
        }
        t.x[n++] = x;
    }
    t.first[runs] = n;
    t.runs = runs;
    t.steps = n;
    return t;
}

// What the values of an equation do over a stretch of x.
enum class stretch_kind {
    unknown,   // nothing known: look closer
    undefined, // no value is a number: nothing is drawn
    outside,   // every value lies outside the band on the same side
    one_row,   // every value lies in the band, all in one pixel row
};

struct stretch {
    stretch_kind kind;
    int row;
};

// The power x^p for every x from x0 to x1 lies between its values q0 and q1
// at the ends (x^p is monotonic where x keeps its sign, and for negative x
// only whole powers are defined). The library's power is within an ulp or so
// of the true one, so the bounds are widened by far more than that.
bool power_bounds(double q0, double q1, double& lo, double& hi) {
    if (std::isnan(q0) || std::isnan(q1)) {
        return false;
    }
    lo = std::min(q0, q1);
    hi = std::max(q0, q1);
    constexpr double slack = 0x1p-44, tiny = 0x1p-1000;
    lo = std::isinf(lo) ? (lo > 0 ? std::numeric_limits<double>::max() : lo)
                        : lo - std::fabs(lo) * slack - tiny;
    hi = std::isinf(hi) ? (hi < 0 ? -std::numeric_limits<double>::max() : hi)
                        : hi + std::fabs(hi) * slack + tiny;
    return true;
}

// Where the slope a p x^(p-1) + b keeps one sign over x0 to x1 (it is
// monotonic where x keeps its sign), the curve is monotonic and lies between
// its values at the ends: the bounds lo and hi are narrowed to those, which
// is much closer where the two terms pull apart.
void narrow_where_monotonic(values v, double x0, double x1, double q0, double q1, double slack,
                            double& lo, double& hi) {
    if (!(x0 > 0 || x1 < 0) || !std::isfinite(q0) || !std::isfinite(q1)) {
        return;
    }
    const auto a = static_cast<double>(v.a), b = static_cast<double>(v.b);
    const auto p = static_cast<double>(v.pow), c = static_cast<double>(v.c);
    const double d0 = a * p * q0 / x0 + b, d1 = a * p * q1 / x1 + b;
    const double dslack = (std::fabs(d0) + std::fabs(d1) + std::fabs(b)) * 0x1p-40;
    if ((d0 > dslack && d1 > dslack) || (d0 < -dslack && d1 < -dslack)) {
        const double s0 = a * q0 + b * x0 + c, s1 = a * q1 + b * x1 + c;
        lo = std::max(lo, std::min(s0, s1) - 2 * slack);
        hi = std::min(hi, std::max(s0, s1) + 2 * slack);
    }
}

// Bounds of the sum that equation_value rounds, for every x from x0 to x1,
// given the powers q0 and q1 at the ends: made from the same monotonic steps
// (every rounding of a product or a sum keeps order) and widened once more
// for a compiler that fuses a product into the sum. False when none are
// known.
bool sum_bounds(values v, double x0, double x1, double q0, double q1, double& lo, double& hi) {
    double plo = 0, phi = 0;
    if (!power_bounds(q0, q1, plo, phi)) {
        return false;
    }
    const auto a = static_cast<double>(v.a), b = static_cast<double>(v.b);
    double alo = 0, ahi = 0;
    if (a != 0) {
        alo = a > 0 ? a * plo : a * phi;
        ahi = a > 0 ? a * phi : a * plo;
    } else if (std::isinf(plo) || std::isinf(phi)) {
        return false; // 0 times an infinite power is NaN
    }
    const double blo = std::min(b * x0, b * x1), bhi = std::max(b * x0, b * x1);
    const auto c = static_cast<double>(v.c);
    const double size =
        std::max(std::fabs(alo), std::fabs(ahi)) + std::fabs(blo) + std::fabs(bhi) + std::fabs(c);
    const double slack = size * 0x1p-44 + 0x1p-1000;
    lo = alo + blo + c - slack;
    hi = ahi + bhi + c + slack;
    narrow_where_monotonic(v, x0, x1, q0, q1, slack, lo, hi);
    return !std::isnan(lo) && !std::isnan(hi);
}

// What the curve's values do for every x from x0 to x1, given the powers q0
// and q1 at the ends.
stretch values_over(values v, double x0, double x1, double q0, double q1, float zoom,
                    float centre_y) {
    const auto p = static_cast<double>(v.pow);
    if (x1 < 0 && p != std::trunc(p)) {
        return {stretch_kind::undefined, 0};
    }
    double lo = 0, hi = 0;
    if ((x0 < 0 && x1 >= 0) || !sum_bounds(v, x0, x1, q0, q1, lo, hi)) {
        return {stretch_kind::unknown, 0};
    }
    // The values are negated: the smallest sum gives the largest offset.
    const double top = static_cast<double>(-static_cast<float>(hi)) * zoom;
    const double bottom = static_cast<double>(-static_cast<float>(lo)) * zoom;
    if (bottom < -half || top > half) {
        return {stretch_kind::outside, 0};
    }
    if (in_band(top) && in_band(bottom)) {
        const int row = at_offset(top, centre_y);
        if (row == at_offset(bottom, centre_y)) {
            return {stretch_kind::one_row, row};
        }
    }
    return {stretch_kind::unknown, 0};
}

// One curve being drawn: its equation, where and how, its steps, and the
// last segment drawn, which the next may repeat.
struct curve_pen {
    values vals;
    coord center;
    float zoom;
    float step;
    short color;
    const step_table* table;
    bool drawn;
    int last[4];
};

// Draws the segment unless it adds no pixel to the last one: the same ends,
// or a lone point at an end of a segment that was drawn across y (each of
// whose pixels carries the point's three).
void draw_segment(curve_pen& pen, int x1, int y1, int x2, int y2) {
    const int* l = pen.last;
    if (pen.drawn) {
        if (x1 == l[0] && y1 == l[1] && x2 == l[2] && y2 == l[3]) {
            return;
        }
        if (x1 == x2 && y1 == y2 && std::abs(l[2] - l[0]) >= std::abs(l[3] - l[1]) &&
            ((x1 == l[0] && y1 == l[1]) || (x1 == l[2] && y1 == l[3]))) {
            return;
        }
    }
    setcolor(pen.color);
    setlinestyle(0, 0, 3);
    line(x1, y1, x2, y2);
    pen.drawn = true;
    pen.last[0] = x1;
    pen.last[1] = y1;
    pen.last[2] = x2;
    pen.last[3] = y2;
}

// The run that step i belongs to.
int run_of(const step_table& t, int i) {
    int lo = 0, hi = t.runs - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (t.first[mid] <= i) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

// The segment of step i, evaluated as the plain loop does.
void draw_step(curve_pen& pen, int i, int run) {
    const step_table& t = *pen.table;
    const float x = t.x[i];
    const double xnext = static_cast<double>(x) + static_cast<double>(pen.step);
    const float y = -equation_value(pen.vals, x);
    const float yy = -equation_value(pen.vals, xnext);
    const double yz = static_cast<double>(y) * pen.zoom;
    const double yyz = static_cast<double>(yy) * pen.zoom;
    if (in_band(yz) && in_band(yyz)) {
        draw_segment(pen, t.column[run], at_offset(yz, pen.center.y), t.column_next[run],
                     at_offset(yyz, pen.center.y));
    }
}

double power_at(const curve_pen& pen, double x) {
    return std::pow(x, static_cast<double>(pen.vals.pow));
}

// The power at step i's x + step.
double power_after(const curve_pen& pen, int i) {
    return power_at(pen, static_cast<double>(pen.table->x[i]) + static_cast<double>(pen.step));
}

// The step among s to e (more than two) in which the curve, taken as straight
// between the values at the ends, first crosses from one pixel row into the
// next, or from outside the band into it; -1 when that cannot be told.
int foreseen_crossing(const curve_pen& pen, int s, int e, double x_first, double x_last,
                      double q_first, double q_last) {
    // Over more than a couple of pixel columns a straight line foresees
    // little.
    if (e - s > 256) {
        return -1;
    }
    const values v = pen.vals;
    const double z = pen.zoom, cy = pen.center.y;
    const double row_first = -(v.a * q_first + v.b * x_first + static_cast<double>(v.c)) * z + cy;
    const double row_last = -(v.a * q_last + v.b * x_last + static_cast<double>(v.c)) * z + cy;
    if (!std::isfinite(row_first) || !std::isfinite(row_last) || row_first == row_last) {
        return -1;
    }
    // Outside the band the next edge is the band's own.
    const double top = cy - half, bottom = cy + half;
    double edge = row_last > row_first ? std::floor(row_first) + 1 : std::floor(row_first);
    if (row_first < top) {
        edge = top;
    } else if (row_first > bottom) {
        edge = bottom;
    }
    const double part = (edge - row_first) / (row_last - row_first);
    if (!(part > 0 && part < 1)) {
        return -1;
    }
    const double at = part * static_cast<double>(e - s + 1);
    const int k = s + static_cast<int>(at);
    return k >= s && k <= e ? k : -1;
}

// Steps s to e one by one, each evaluated as the plain loop does.
void draw_each_step(curve_pen& pen, int s, int e) {
    const step_table& t = *pen.table;
    for (int i = s, r = run_of(t, s); i <= e; ++i) {
        while (t.first[r + 1] <= i) {
            ++r;
        }
        draw_step(pen, i, r);
    }
}

// One segment for each run of steps s to e, all in pixel row `row`.
void draw_runs_in_row(curve_pen& pen, int s, int e, int row) {
    const step_table& t = *pen.table;
    for (int r = run_of(t, s); r < t.runs && t.first[r] <= e; ++r) {
        draw_segment(pen, t.column[r], row, t.column_next[r], row);
    }
}

// Steps s to e, given the powers at the first x and at the last x + step:
// skipped when no value there is drawn, one segment a run when all lie in one
// pixel row, otherwise looked at in parts, down to single steps evaluated as
// the plain loop does. The step where the curve next crosses a row, foreseen
// from the values at the ends, is looked at alone, so that the stretch before
// it is most often of one row, and the loop goes on after it; halves when
// nothing can be foreseen.
void draw_steps(curve_pen& pen, int s, int e, double q_first, double q_last) {
    const step_table& t = *pen.table;
    while (s <= e) {
        const auto x_first = static_cast<double>(t.x[s]);
        const double x_last = static_cast<double>(t.x[e]) + static_cast<double>(pen.step);
        const stretch st =
            values_over(pen.vals, x_first, x_last, q_first, q_last, pen.zoom, pen.center.y);
        if (st.kind == stretch_kind::undefined || st.kind == stretch_kind::outside) {
            return;
        }
        if (st.kind == stretch_kind::one_row) {
            draw_runs_in_row(pen, s, e, st.row);
            return;
        }
        if (e - s < 2) {
            draw_each_step(pen, s, e);
            return;
        }
        const int k = foreseen_crossing(pen, s, e, x_first, x_last, q_first, q_last);
        if (k < 0) {
            const int mid = s + (e - s) / 2;
            draw_steps(pen, s, mid, q_first, power_after(pen, mid));
            s = mid + 1;
        } else {
            if (k > s) {
                draw_steps(pen, s, k - 1, q_first, power_after(pen, k - 1));
            }
            draw_steps(pen, k, k, power_at(pen, static_cast<double>(t.x[k])),
                       k < e ? power_after(pen, k) : q_last);
            s = k + 1;
        }
        if (s <= e) {
            q_first = power_at(pen, static_cast<double>(t.x[s]));
        }
    }
}

// Every step evaluated and drawn: for a zoom whose steps do not fit the table.
void draw_every_step(values vals, coord center, float zoom, short color) {
    const float step = 0.01f / zoom;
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

} // namespace

void draw_graph(values vals, coord center, float zoom, short color) {
    quick_help("Graphing...");
    const step_table& t = steps_at(zoom, center.x);
    if (t.steps < 0) {
        draw_every_step(vals, center, zoom, color);
        return;
    }
    if (t.steps == 0) {
        return;
    }
    curve_pen pen{vals, center, zoom, 0.01f / zoom, color, &t, false, {0, 0, 0, 0}};
    const int last = t.steps - 1;
    draw_steps(pen, 0, last, power_at(pen, static_cast<double>(t.x[0])),
               power_at(pen, static_cast<double>(t.x[last]) + static_cast<double>(pen.step)));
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
