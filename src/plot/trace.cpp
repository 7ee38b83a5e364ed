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
#include "shell/status.h"

namespace {

constexpr double half = grid_half;
// The marker's arms run from gap + 1 to arm pixels off its centre, three
// pixels wide, leaving the centre (the curve, or the whole-number dot,
// under it) free. Each pixel of an arm is black or white, whichever stands
// out more from what is under it, and the edge a pixel wide along both its
// sides the other of the two beside it, so the marker shows on every
// colour; it covers the square `reach` pixels from its centre each way.
constexpr int arm = 12;
constexpr int gap = 3;
constexpr int half_width = 1; // of an arm, beside its middle line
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

// A pixel of the marker that stands out from what is under it, black or
// white in each mode, with the other of the two at (ex, ey), its edge, and
// at (fx, fy) when given.
void marker_pixel(int x, int y, int ex, int ey, int fx = -1, int fy = -1) {
    const int core = contrasting_colour(x, y);
    const int other = contrast_pair(WHITE, WHITE) + contrast_pair(BLACK, BLACK) - core;
    putpixel(ex, ey, other);
    if (fx >= 0) {
        putpixel(fx, fy, other);
    }
    putpixel(x, y, core);
}

// One step of an arm at (x, y), across it (ex, ey) one pixel: the middle
// half_width pixels each way, and an edge a pixel wide along both sides.
void arm_step(int x, int y, int ex, int ey) {
    const int e = half_width + 1;
    marker_pixel(x - half_width * ex, y - half_width * ey, x - e * ex, y - e * ey);
    marker_pixel(x + half_width * ex, y + half_width * ey, x + e * ex, y + e * ey);
    for (int w = 1 - half_width; w < half_width; ++w) {
        putpixel(x + w * ex, y + w * ey, contrasting_colour(x + w * ex, y + w * ey));
    }
}

// The cross-hair; where y has no value, a cross struck on the diagonals
// instead, a pixel wide with its edges beside it, so that it never reads
// as a point on the x axis where it waits.
void draw_marker(coord at, bool undefined) {
    const int x = px(at.x), y = px(at.y);
    for (int d = gap + 1; d <= arm; ++d) {
        if (undefined) {
            for (int sx : {-1, 1}) {
                for (int sy : {-1, 1}) {
                    marker_pixel(x + sx * d, y + sy * d, x + sx * d - 1, y + sy * d, x + sx * d + 1,
                                 y + sy * d);
                }
            }
            continue;
        }
        arm_step(x - d, y, 0, 1);
        arm_step(x + d, y, 0, 1);
        arm_step(x, y - d, 1, 0);
        arm_step(x, y + d, 1, 0);
    }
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
void move_marker(trace_marker& m, trace_point p) {
    hide_marker(m);
    m.left = px(p.screen.x) - reach;
    m.top = px(p.screen.y) - reach;
    getimage(m.left, m.top, m.left + 2 * reach, m.top + 2 * reach, m.under);
    m.shown = true;
    draw_marker(p.screen, !p.defined);
}

void play_point(trace_point p) {
    if (p.hz != 0) {
        sound(p.hz);
        delay(trace_tone_ms);
        nosound();
    } else {
        // The click is short, but the step lasts as long as a tone, so a
        // sweep takes the same time whatever the curve.
        sound(trace_click_hz);
        delay(trace_click_ms);
        nosound();
        delay(trace_tone_ms - trace_click_ms);
    }
}

trace_point point_of(const trace_state& s, coord mid, int zoom) {
    return trace_at(s.vals, s.tenths, mid, zoom);
}

// The reading, after the name of the traced equation ("y1" for slot 0).
void show_reading(int eqnum, trace_point p) {
    char reading[TRACE_TEXT_SIZE];
    trace_text(p, reading);
    char text[TRACE_TEXT_SIZE + 8];
    const char name[3] = {'y', static_cast<char>('1' + eqnum % SLOT_COUNT), '\0'};
    std::snprintf(text, sizeof text, "%s   %s", name, reading);
    quick_help(text);
}

// One step: the marker to the point, its reading on the status line, its
// tone.
void show_point(const trace_state& s, trace_marker& m, coord mid, int zoom) {
    const trace_point p = point_of(s, mid, zoom);
    move_marker(m, p);
    show_reading(s.eqnum, p);
    play_point(p);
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
    for (int i = 0; i < trace_sweep_tones; ++i) {
        const double share = static_cast<double>(i) / (trace_sweep_tones - 1);
        s.tenths = static_cast<int>(std::lround(-s.edge + 2.0 * s.edge * share));
        const trace_point p = point_of(s, mid, zoom);
        move_marker(m, p);
        play_point(p);
        if (kbhit()) {
            if (getch() == KEY_EXTENDED) {
                getch();
            }
            break;
        }
    }
    show_reading(s.eqnum, point_of(s, mid, zoom));
}

// Applies the scan code of an extended key: a step along x (kept within the
// grid), back to x = 0, or to another equation. False for the keys Trace
// does not use.
bool step(trace_state& s, int scan) {
    if (scan == SCAN_LEFT || scan == SCAN_RIGHT || scan == SCAN_PGUP || scan == SCAN_PGDN) {
        const int by = (scan == SCAN_LEFT || scan == SCAN_RIGHT) ? 1 : tenths_per_unit;
        const int way = (scan == SCAN_LEFT || scan == SCAN_PGDN) ? -1 : 1;
        s.tenths = std::max(-s.edge, std::min(s.edge, s.tenths + way * by));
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
    show_point(s, m, mid, zoom);

    for (;;) {
        const int key = getch();
        if (key == KEY_ESC || key == KEY_ENTER) {
            break;
        }
        if (key == KEY_SPACE) {
            sweep(s, m, mid, zoom);
            continue;
        }
        if (key != KEY_EXTENDED) {
            continue;
        }
        if (step(s, getch())) {
            show_point(s, m, mid, zoom);
        }
    }
    hide_marker(m);
    image_free(m.under);
}
