// Trace: a cross-hair marker on one curve, stepped along it from the
// keyboard. The status line reads x and y at the marker and each step sounds
// a tone whose pitch follows y over the grid's height, so the curve can be
// followed by ear as well as by eye.
#include "plot/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "equations/panel.h"
#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "platform/screen/graphics.h"
#include "plot/describe.h"
#include "plot/grid.h"
#include "plot/trace_help.h"
#include "plot/trace_keys.h"
#include "plot/trace_sound.h"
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
    int edge;              // the grid's edge in tenths: x stays within -edge to edge
    bool exact = false;    // the marker stands at x, off the tenths
    float x = 0.0f;        // at a landmark or a typed x
    int mark = -1;         // the landmark it stands on, -1 for none
    landmark_list marks{}; // the curve's landmarks on the grid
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

trace_point point_of(const trace_state& s, coord mid, int zoom) {
    if (s.mark >= 0) {
        return trace_at_landmark(s.marks.at[s.mark], mid, zoom);
    }
    return s.exact ? trace_at_x(s.vals, s.x, mid, zoom) : trace_at(s.vals, s.tenths, mid, zoom);
}

// A text of the status line after the name of the traced equation ("y1"
// for slot 0), so that it is clear which curve is read, also after Up and
// Down.
void show_named(int eqnum, const char* body) {
    char text[TRACE_TEXT_SIZE + 8];
    const char name[3] = {'y', static_cast<char>('1' + eqnum % SLOT_COUNT), '\0'};
    std::snprintf(text, sizeof text, "%s   %s", name, body);
    quick_help(text);
}

// The reading of x and y at the point.
void show_reading(int eqnum, trace_point p) {
    char reading[TRACE_TEXT_SIZE];
    trace_text(p, reading);
    show_named(eqnum, reading);
}

// The reading of the marker's place: a landmark's name and point, or x and
// y.
void show_place(const trace_state& s, trace_point p) {
    if (s.mark >= 0) {
        char text[TRACE_TEXT_SIZE];
        landmark_text(s.marks.at[s.mark], p.on_grid, text);
        show_named(s.eqnum, text);
    } else {
        show_reading(s.eqnum, p);
    }
}

// Where the marker stands, in x.
float place_x(const trace_state& s) {
    return s.exact ? s.x : x_of(s.tenths);
}

// One step: the marker to the point, its reading on the status line (when
// `read`), its sounds (with those of the way from x = from when it moved
// along the curve).
void show_point(const trace_state& s, trace_marker& m, coord mid, int zoom, float from, bool moved,
                bool read) {
    const trace_point p = point_of(s, mid, zoom);
    move_marker(m, p);
    if (read) {
        show_place(s, p);
    }
    trace_play(
        trace_step_sounds(trace_curve_of(s.eqnum, mid, zoom), from, p, moved, trace_tone_ms));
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
    s.exact = false;
    s.mark = -1;
    for (int i = 0; i < trace_sweep_tones; ++i) {
        s.tenths = trace_sweep_tenths(i, s.edge);
        const trace_point p = point_of(s, mid, zoom);
        move_marker(m, p);
        bool look = false;
        trace_play(trace_sweep_step(curve, i, sw, look));
        if (look && kbhit()) {
            if (getch() == KEY_EXTENDED) {
                getch();
            }
            break;
        }
    }
    show_reading(s.eqnum, point_of(s, mid, zoom));
}

// Tab (way 1) and Shift+Tab (way -1): the marker to the next landmark that
// way. With none there it stays, and the step is sounded again as at the
// grid's edge.
bool to_landmark(trace_state& s, int way) {
    const float x = s.exact ? s.x : x_of(s.tenths);
    const int next = next_landmark(s.marks, s.mark, x, way);
    if (next >= 0) {
        s.mark = next;
        s.exact = true;
        s.x = static_cast<float>(s.marks.at[next].x);
    }
    return true;
}

// Enter after a typed x: the marker there, kept within the grid.
void to_typed_x(trace_state& s, double x) {
    const double edge = static_cast<double>(s.edge) / tenths_per_unit;
    s.x = static_cast<float>(std::max(-edge, std::min(edge, x)));
    s.exact = true;
    s.mark = -1;
}

// Applies the scan code of an extended key: a step along x (kept within the
// grid), back to x = 0, or to another equation; `moved` says whether it was
// a step along the curve. False for the keys Trace does not use.
bool step(trace_state& s, int scan, int zoom, bool& moved) {
    moved = false;
    if (scan == SCAN_LEFT || scan == SCAN_RIGHT || scan == SCAN_PGUP || scan == SCAN_PGDN) {
        const int by = (scan == SCAN_LEFT || scan == SCAN_RIGHT) ? 1 : tenths_per_unit;
        const int way = (scan == SCAN_LEFT || scan == SCAN_PGDN) ? -1 : 1;
        // Off the tenths, the first step goes to the neighbouring tenth.
        const int from = s.exact ? tenth_beside(s.x, way) - way : s.tenths;
        s.tenths = std::max(-s.edge, std::min(s.edge, from + way * by));
        moved = true;
    } else if (scan == SCAN_HOME) {
        s.tenths = 0;
    } else if (scan == SCAN_UP || scan == SCAN_DOWN) {
        if (s.exact) {
            s.tenths =
                std::max(-s.edge, std::min(s.edge, static_cast<int>(std::lround(s.x * 10.0))));
        }
        s.eqnum = next_stored(s.eqnum, scan == SCAN_UP ? -1 : 1);
        s.vals = get_values(equations(s.eqnum));
        s.marks = trace_landmarks(s.vals, s.eqnum, zoom);
    } else if (scan == SCAN_SHIFT_TAB) {
        moved = true;
        return to_landmark(s, -1);
    } else {
        return false;
    }
    s.exact = false;
    s.mark = -1;
    return true;
}

// The typed x from its first characters, and the marker there; with the
// typing given up, the reading of where it stands again.
void go_to_typed_x(trace_state& s, trace_marker& m, coord mid, int zoom, const char* start) {
    double x = 0.0;
    if (read_typed_x_from(start, x)) {
        to_typed_x(s, x);
        show_point(s, m, mid, zoom, place_x(s), false, true);
    } else {
        show_place(s, point_of(s, mid, zoom));
    }
}

// "-": the sweep slower at once; but a digit or point right after it types a
// negative x instead, and the sweep keeps its length. Any other key after it
// is handed back in `ahead`.
void slower_or_negative_x(trace_state& s, trace_marker& m, coord mid, int zoom, int& ahead) {
    const unsigned length = trace_sweep_ms();
    trace_sweep_speed(false);
    const int next = getch();
    if ((next >= '0' && next <= '9') || next == '.') {
        trace_sweep_restore(length);
        const char start[3] = {'-', static_cast<char>(next), '\0'};
        go_to_typed_x(s, m, mid, zoom, start);
    } else {
        ahead = next;
    }
}

// One key of Trace but the two that end it (Esc and Enter).
void trace_key(trace_state& s, trace_marker& m, coord mid, int zoom, int key, int& ahead) {
    if (key == KEY_SPACE) {
        sweep(s, m, mid, zoom);
    } else if (key == '+') {
        trace_sweep_speed(true);
    } else if (key == '-') {
        slower_or_negative_x(s, m, mid, zoom, ahead);
    } else if (key == KEY_TAB) {
        const float from = place_x(s);
        to_landmark(s, 1);
        show_point(s, m, mid, zoom, from, true, true);
    } else if (key == 'D' || key == 'd') {
        describe_procedure(s.vals, s.eqnum, s.marks, zoom);
    } else if (starts_typed_x(key)) {
        const char start[2] = {static_cast<char>(key), '\0'};
        go_to_typed_x(s, m, mid, zoom, start);
    } else if (key == KEY_EXTENDED) {
        const int scan = getch();
        const float from = place_x(s);
        bool moved = false;
        if (scan == SCAN_F1) {
            trace_help();
        } else if (step(s, scan, zoom, moved)) {
            show_point(s, m, mid, zoom, from, moved, true);
        }
    }
}

} // namespace

unsigned trace_pitch(double offset) {
    const double up = (half - offset) / (2.0 * half);
    return static_cast<unsigned>(std::lround(trace_low_hz * std::exp2(3.0 * up)));
}

namespace {

// The point (x, y), its marker's column `across` pixels from the centre.
trace_point point_at(float x, float y, double across, coord mid, int zoom) {
    trace_point p{};
    p.x = x;
    p.y = y;
    if (p.y == 0.0f) {
        p.y = 0.0f; // never read out as -0
    }
    p.defined = std::isfinite(p.y);
    const double offset = p.defined ? -static_cast<double>(p.y) * zoom : 0.0;
    p.on_grid = p.defined && offset >= -half && offset <= half;
    // Off the grid the marker stands at its edge; where y is undefined the
    // offset is 0, on the x axis.
    const double shown = std::clamp(offset, -half, half);
    p.screen = coord{static_cast<float>(px(across + mid.x)), static_cast<float>(px(shown + mid.y))};
    p.hz = p.on_grid ? trace_pitch(offset) : 0;
    return p;
}

} // namespace

trace_point trace_at(values vals, int tenths, coord mid, int zoom) {
    // The marker's column from the tenths themselves, so that -0.1 and 0.1
    // stand as far from the y axis.
    const double across = static_cast<double>(tenths) * zoom / tenths_per_unit;
    return point_at(x_of(tenths), equation_value(vals, x_of(tenths)), across, mid, zoom);
}

trace_point trace_at_x(values vals, float x, coord mid, int zoom) {
    return point_at(x, equation_value(vals, x), static_cast<double>(x) * zoom, mid, zoom);
}

trace_point trace_at_landmark(landmark m, coord mid, int zoom) {
    const float x = static_cast<float>(m.x);
    return point_at(x, static_cast<float>(m.y), static_cast<double>(x) * zoom, mid, zoom);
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
    s.marks = trace_landmarks(s.vals, eqnum, zoom);
    // The keys first; the readings follow from the first step on.
    quick_help(trace_keys_text);
    show_point(s, m, mid, zoom, place_x(s), false, false);

    // A key read ahead, after "-", to be handled as if it came now.
    int ahead = -1;
    for (;;) {
        const int key = ahead >= 0 ? ahead : getch();
        ahead = -1;
        if (key == KEY_ESC || key == KEY_ENTER) {
            break;
        }
        trace_key(s, m, mid, zoom, key, ahead);
    }
    hide_marker(m);
    image_free(m.under);
}
