// Trace: a cross-hair marker on one curve, stepped along it from the
// keyboard. The status line reads x and y at the marker and each step sounds
// a tone whose pitch follows y over the grid's height, so the curve can be
// followed by ear as well as by eye.
#include "plot/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dialogs/values.h"
#include "equations/panel.h"
#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "platform/screen/graphics.h"
#include "plot/grid.h"
#include "plot/trace_help.h"
#include "plot/trace_sound.h"
#include "shell/status.h"

namespace {

constexpr double half = grid_half;
// The marker's arms reach this far from its centre, and leave the centre's
// own pixels (the curve under it) free up to gap. Each arm has a black edge
// a pixel wide, so it shows on a curve of its own colour; the marker covers
// the square `reach` pixels from its centre each way.
constexpr int arm = 8;
constexpr int gap = 2;
constexpr int reach = arm + 1;
// x moves in tenths of a unit: Left and Right by one, PgUp and PgDn by ten.
constexpr int tenths_per_unit = 10;

// The marker on the screen and the pixels it covers.
struct trace_marker {
    void* under; // a buffer for the pixels under the marker
    int left;
    int top;
    bool shown;
};

// What is traced: the slot, its equation and the marker's x in tenths.
struct trace_state {
    int eqnum;
    values vals;
    int tenths;
    int edge; // the grid's edge in tenths: x stays within -edge to edge
};

float x_of(int tenths) {
    return static_cast<float>(tenths) / static_cast<float>(tenths_per_unit);
}

void draw_arms(int x, int y) {
    line(x - arm, y, x - gap - 1, y);
    line(x + gap + 1, y, x + arm, y);
    line(x, y - arm, x, y - gap - 1);
    line(x, y + gap + 1, x, y + arm);
}

void draw_marker(coord at, int color) {
    const int x = px(at.x), y = px(at.y);
    setcolor(BLACK);
    setlinestyle(0, 0, 3);
    draw_arms(x, y);
    setcolor(color);
    setlinestyle(0, 0, 1);
    draw_arms(x, y);
}

// Puts back what the marker covered, if it is shown.
void hide_marker(trace_marker& m) {
    if (m.shown) {
        putimage(m.left, m.top, m.under, 0);
        m.shown = false;
    }
}

// Moves the marker to `at`: the old place is put back first, then the new
// one saved, so nothing of the screen under either is lost.
void move_marker(trace_marker& m, coord at, int color) {
    hide_marker(m);
    m.left = px(at.x) - reach;
    m.top = px(at.y) - reach;
    getimage(m.left, m.top, m.left + 2 * reach, m.top + 2 * reach, m.under);
    m.shown = true;
    draw_marker(at, color);
}

trace_point point_of(const trace_state& s, coord mid, int zoom) {
    return trace_at(s.vals, s.tenths, mid, zoom);
}

void show_reading(trace_point p) {
    char text[TRACE_TEXT_SIZE];
    trace_text(p, text);
    quick_help(text);
}

// One step: the marker to the point, its reading on the status line (when
// `read`), its sounds (with those of the way from x = from when it moved
// along the curve).
void show_point(const trace_state& s, trace_marker& m, coord mid, int zoom, int from, bool moved,
                bool read) {
    const trace_point p = point_of(s, mid, zoom);
    move_marker(m, p.screen, slot_bright(s.eqnum));
    if (read) {
        show_reading(p);
    }
    trace_play(trace_step_sounds(trace_curve_of(s.eqnum, mid, zoom), from, s.tenths, moved,
                                 trace_tone_ms));
}

// The x nearest to 0, in tenths, where the equation has a value; 0 when it
// has none anywhere on the grid. Right of 0 wins a tie.
int nearest_defined(values vals, int edge, coord mid, int zoom) {
    for (int d = 0; d <= edge; ++d) {
        if (trace_at(vals, d, mid, zoom).defined) {
            return d;
        }
        if (trace_at(vals, -d, mid, zoom).defined) {
            return -d;
        }
    }
    return 0;
}

// The next stored slot from eqnum one way (step 1 or -1), around the list;
// eqnum itself when no other slot holds an equation.
int next_stored(int eqnum, int step) {
    for (int i = 1; i < SLOT_COUNT; ++i) {
        const int k = (eqnum + step * i + SLOT_COUNT) % SLOT_COUNT;
        if (equations(k)[0] != '\0') {
            return k;
        }
    }
    return eqnum;
}

// Space: the whole curve from the left edge to the right, the marker
// following, one tone each; a key stops it (and does nothing else). The
// reading of where it stopped is shown at the end.
void sweep(trace_state& s, trace_marker& m, coord mid, int zoom) {
    const trace_curve curve = trace_curve_of(s.eqnum, mid, zoom);
    trace_sweep sw = trace_sweep_start();
    for (int i = 0; i < trace_sweep_tones; ++i) {
        s.tenths = trace_sweep_tenths(i, s.edge);
        const trace_point p = point_of(s, mid, zoom);
        move_marker(m, p.screen, slot_bright(s.eqnum));
        bool look = false;
        trace_play(trace_sweep_step(curve, i, sw, look));
        if (look && kbhit()) {
            if (getch() == KEY_EXTENDED) {
                getch();
            }
            break;
        }
    }
    show_reading(point_of(s, mid, zoom));
}

// Applies the scan code of an extended key: a step along x (kept within the
// grid), back to x = 0, or to another equation; `moved` says whether it was
// a step along the curve. False for the keys Trace does not use.
bool step(trace_state& s, int scan, bool& moved) {
    moved = false;
    if (scan == SCAN_LEFT || scan == SCAN_RIGHT || scan == SCAN_PGUP || scan == SCAN_PGDN) {
        const int by = (scan == SCAN_LEFT || scan == SCAN_RIGHT) ? 1 : tenths_per_unit;
        const int way = (scan == SCAN_LEFT || scan == SCAN_PGDN) ? -1 : 1;
        s.tenths = std::max(-s.edge, std::min(s.edge, s.tenths + way * by));
        moved = true;
    } else if (scan == SCAN_HOME) {
        s.tenths = 0;
    } else if (scan == SCAN_UP || scan == SCAN_DOWN) {
        s.eqnum = next_stored(s.eqnum, scan == SCAN_UP ? -1 : 1);
        s.vals = get_values(equations(s.eqnum));
    } else {
        return false;
    }
    return true;
}

} // namespace

unsigned trace_pitch(double offset) {
    const double up = (half - offset) / (2.0 * half);
    return static_cast<unsigned>(std::lround(trace_low_hz * std::exp2(3.0 * up)));
}

trace_point trace_at(values vals, int tenths, coord mid, int zoom) {
    trace_point p{};
    p.x = x_of(tenths);
    p.y = equation_value(vals, p.x);
    if (p.y == 0.0f) {
        p.y = 0.0f; // never read out as -0
    }
    p.defined = std::isfinite(p.y);
    const double offset = p.defined ? -static_cast<double>(p.y) * zoom : 0.0;
    p.on_grid = p.defined && offset >= -half && offset <= half;
    // Off the grid the marker stands at its edge; where y is undefined the
    // offset is 0, on the x axis.
    const double shown = std::clamp(offset, -half, half);
    // The marker's column from the tenths themselves, so that -0.1 and 0.1
    // stand as far from the y axis.
    const double across = static_cast<double>(tenths) * zoom / tenths_per_unit;
    p.screen = coord{static_cast<float>(px(across + mid.x)), static_cast<float>(px(shown + mid.y))};
    p.hz = p.on_grid ? trace_pitch(offset) : 0;
    return p;
}

void trace_text(trace_point p, char (&text)[TRACE_TEXT_SIZE]) {
    char xs[NUMBER_TEXT_SIZE];
    number_text(p.x, xs);
    if (!p.defined) {
        std::snprintf(text, sizeof text, "x = %s   y is not a real number", xs);
        return;
    }
    char ys[NUMBER_TEXT_SIZE];
    number_text(p.y, ys);
    std::snprintf(text, sizeof text, "x = %s   y = %s%s", xs, ys,
                  p.on_grid ? "" : ", off the grid");
}

void trace_procedure(int zoom, coord mid) {
    quick_help("Use Arrow Keys to select an equation. Press ENTER to trace it.");
    const int eqnum = select_equations();
    if (eqnum == KEY_ESC) {
        return;
    }
    if (equations(eqnum)[0] == '\0') {
        quick_help("You selected a field that has no equation entered.");
        return;
    }
    trace_marker m{image_alloc(imagesize(0, 0, 2 * reach, 2 * reach)), 0, 0, false};
    if (m.under == nullptr) {
        std::exit(1); // no memory for the save: end at once, graphics left open
    }
    const int edge = grid_half * tenths_per_unit / zoom;
    trace_state s{eqnum, get_values(equations(eqnum)), 0, edge};
    s.tenths = nearest_defined(s.vals, edge, mid, zoom);
    // The keys first; the readings follow from the first step on.
    quick_help(trace_keys_text);
    show_point(s, m, mid, zoom, s.tenths, false, false);

    for (;;) {
        const int key = getch();
        if (key == KEY_ESC || key == KEY_ENTER) {
            break;
        }
        if (key == KEY_SPACE) {
            sweep(s, m, mid, zoom);
            continue;
        }
        if (key == '+' || key == '-') {
            trace_sweep_speed(key == '+');
            continue;
        }
        if (key != KEY_EXTENDED) {
            continue;
        }
        const int scan = getch();
        if (scan == SCAN_F1) {
            trace_help();
            continue;
        }
        const int from = s.tenths;
        bool moved = false;
        if (step(s, scan, moved)) {
            show_point(s, m, mid, zoom, from, moved, true);
        }
    }
    hide_marker(m);
    image_free(m.under);
}
