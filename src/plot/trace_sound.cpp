// Trace's sounds: the step's tone with its pan and rhythm, the earcons
// before it, and the sweep's pacing and length.
#include "plot/trace_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/console.h"
#include "plot/grid.h"

namespace {

constexpr int tenths_per_unit = 10;
// Half a step of x, in units.
constexpr double margin = 0.05;
// The least a step's own sound keeps of its share of the sweep.
constexpr unsigned least_tone_ms = 10;

// Where a point stands as far as the ear goes: without a value, with one off
// the grid, or on the grid. Going down this order is leaving, up entering.
enum presence { presence_none, presence_off, presence_on };

presence presence_of(trace_point p) {
    return p.on_grid ? presence_on : p.defined ? presence_off : presence_none;
}

float x_of(int tenths) {
    return static_cast<float>(tenths) / static_cast<float>(tenths_per_unit);
}

bool on_grid(double y, int zoom) {
    return std::fabs(y * zoom) <= grid_half;
}

// Adds one sound, if there is room.
void add(trace_sounds& s, unsigned hz, unsigned ms, int pan) {
    if (s.count < TRACE_SOUNDS_MAX && ms > 0) {
        s.at[s.count++] = trace_sound{hz, ms, pan};
    }
}

// The most sounds one earcon takes, and the point's own sound.
constexpr int earcon_sounds_max = 4;
constexpr int point_sounds_max = 3;

bool room_for_earcon(const trace_sounds& s) {
    return s.count + earcon_sounds_max + point_sounds_max <= TRACE_SOUNDS_MAX;
}

void add_pair(trace_sounds& s, unsigned first_hz, unsigned second_hz, unsigned ms, int pan) {
    add(s, first_hz, ms, pan);
    add(s, second_hz, ms, pan);
}

// The earcon of a landmark, at its own x; none for the y-intercept, or for
// a beginning or end, which leaving and entering tell.
void add_landmark(trace_sounds& s, const landmark& l, const trace_curve& c) {
    const int pan = trace_pan(l.x, c.edge);
    switch (l.kind) {
    case landmark_root:
        add(s, earcon_root_hz, earcon_root_ms, pan);
        break;
    case landmark_minimum:
        add_pair(s, earcon_turn_low_hz, earcon_turn_high_hz, earcon_turn_ms, pan);
        break;
    case landmark_maximum:
        add_pair(s, earcon_turn_high_hz, earcon_turn_low_hz, earcon_turn_ms, pan);
        break;
    case landmark_meets:
        add(s, earcon_meets_hz, earcon_tap_ms, pan);
        add(s, 0, earcon_tap_gap_ms, pan);
        add(s, earcon_meets_hz, earcon_tap_ms, pan);
        break;
    default:
        return;
    }
    add(s, 0, earcon_gap_ms, pan);
}

// Whether a landmark is heard: a root always (it lies on the x axis), a
// turning point or a meeting only where it lies on the grid.
bool heard(const landmark& l, int zoom) {
    return l.kind == landmark_root || on_grid(l.y, zoom);
}

// The earcons of the landmarks after `from` up to and including `to` in the
// way travelled, or at `to` alone for a jump.
void add_landmarks(trace_sounds& s, const trace_curve& c, double a, double b, bool moved) {

    // Asked of a little more than the way itself, so that a place at either
    // end is surely listed; what lies beyond the way is left out below.
    const double lo = std::min(a, b), hi = std::max(a, b);
    const landmark_list list = find_landmarks(c.vals, c.others, lo - margin, hi + margin);
    auto consider = [&](const landmark& l) {
        const bool passed = l.x >= lo && l.x <= hi && (!moved || l.x != a);
        if (passed && heard(l, c.zoom) && room_for_earcon(s)) {
            add_landmark(s, l, c);
        }
    };
    if (!(moved && b < a)) {
        for (int k = 0; k < list.count; ++k) {
            consider(list.at[k]);
        }
        return;
    }
    // Travelling left the places come in falling x; those at one x keep the
    // list's order of kinds.
    int end = list.count;
    while (end > 0) {
        int start = end - 1;
        while (start > 0 && list.at[start - 1].x == list.at[end - 1].x) {
            --start;
        }
        for (int k = start; k < end; ++k) {
            consider(list.at[k]);
        }
        end = start;
    }
}

void add_out(trace_sounds& s, bool entering, int pan) {
    if (entering) {
        add_pair(s, earcon_out_low_hz, earcon_out_high_hz, earcon_out_ms, pan);
    } else {
        add_pair(s, earcon_out_high_hz, earcon_out_low_hz, earcon_out_ms, pan);
    }
    add(s, 0, earcon_gap_ms, pan);
}

// Adds the earcons of a step; their length.
unsigned add_earcons(trace_sounds& s, const trace_curve& c, float from, trace_point to,
                     bool moved) {
    const presence was =
        moved ? presence_of(trace_at_x(c.vals, from, c.mid, c.zoom)) : presence_of(to);
    const presence now = presence_of(to);
    const int pan = trace_pan(to.x, c.edge);
    // Entering comes before what lies on the way in, leaving after it.
    if (now > was) {
        add_out(s, true, pan);
    }
    add_landmarks(s, c, moved ? from : to.x, to.x, moved);
    if (now < was && room_for_earcon(s)) {
        add_out(s, false, pan);
    }
    unsigned ms = 0;
    for (int i = 0; i < s.count; ++i) {
        ms += s.at[i].ms;
    }
    return ms;
}

// The point's own sound, lasting ms: its tone, in two halves with a silence
// between them below the x axis, or the click and silence.
void add_point(trace_sounds& s, trace_point p, int pan, unsigned ms) {
    if (p.hz == 0) {
        const unsigned click = std::min(trace_click_ms, ms);
        add(s, trace_click_hz, click, pan);
        add(s, 0, ms - click, pan);
        return;
    }
    if (p.y < 0.0f) {
        const unsigned gap = std::max(1u, ms / 4);
        const unsigned first = (ms - gap) / 2;
        add(s, p.hz, first, pan);
        add(s, 0, gap, pan);
        add(s, p.hz, ms - gap - first, pan);
        return;
    }
    add(s, p.hz, ms, pan);
}

// The sweep's lengths, shortest first, and the one a run starts with.
constexpr unsigned sweep_lengths_ms[] = {1500, 2000, 3000, 4000, 6000, 8000, 12000};
constexpr int sweep_lengths = sizeof sweep_lengths_ms / sizeof sweep_lengths_ms[0];
constexpr int sweep_start_length = 2;

unsigned& sweep_length() {
    static unsigned ms = sweep_lengths_ms[sweep_start_length];
    return ms;
}

} // namespace

trace_curve trace_curve_of(int slot, coord mid, int zoom) {
    return trace_curve{get_values(equations(slot)), stored_equations(slot), mid, zoom,
                       grid_half * tenths_per_unit / zoom};
}

int trace_pan(double x, int edge) {
    if (edge <= 0) {
        return 0;
    }
    const double pan = std::clamp(100.0 * x * tenths_per_unit / edge, -100.0, 100.0);
    return static_cast<int>(std::lround(pan));
}

trace_sounds trace_step_sounds(const trace_curve& c, float from, trace_point to, bool moved,
                               unsigned ms) {
    trace_sounds s{};
    add_earcons(s, c, from, to, moved);
    add_point(s, to, trace_pan(to.x, c.edge), ms);
    return s;
}

void trace_play(const trace_sounds& s) {
    for (int i = 0; i < s.count; ++i) {
        const trace_sound& t = s.at[i];
        if (t.hz == 0) {
            delay(t.ms);
            continue;
        }
        sound_panned(t.hz, t.pan);
        delay(t.ms);
        nosound();
    }
}

trace_sweep trace_sweep_start() {
    return trace_sweep{trace_sweep_ms(), 0, 0};
}

int trace_sweep_tenths(int i, int edge) {
    const double share = static_cast<double>(i) / (trace_sweep_tones - 1);
    return static_cast<int>(std::lround(-edge + 2.0 * edge * share));
}

trace_sounds trace_sweep_step(const trace_curve& c, int i, trace_sweep& sw, bool& look) {
    const trace_point to = trace_at(c.vals, trace_sweep_tenths(i, c.edge), c.mid, c.zoom);
    const float from = i > 0 ? x_of(trace_sweep_tenths(i - 1, c.edge)) : to.x;
    trace_sounds s{};
    const unsigned earcons = add_earcons(s, c, from, to, i > 0);
    // Step i ends at its share of the length; its own sound keeps at least
    // half a share, and the steps after a late one are shorter.
    const unsigned steps = trace_sweep_tones;
    const unsigned ends = (sw.length_ms * (static_cast<unsigned>(i) + 1) + steps / 2) / steps;
    const unsigned least = std::max(least_tone_ms, sw.length_ms / steps / 2);
    const unsigned due = sw.elapsed_ms + earcons < ends ? ends - sw.elapsed_ms - earcons : 0;
    const unsigned ms = std::max(least, due);
    add_point(s, to, trace_pan(to.x, c.edge), ms);
    sw.elapsed_ms += earcons + ms;
    sw.unwatched_ms += earcons + ms;
    look = sw.unwatched_ms >= trace_sweep_look_ms || i == trace_sweep_tones - 1;
    if (look) {
        sw.unwatched_ms = 0;
    }
    return s;
}

unsigned trace_sweep_ms() {
    return sweep_length();
}

unsigned trace_sweep_next_ms(unsigned ms, bool faster) {
    const int at = static_cast<int>(
        std::find(sweep_lengths_ms, sweep_lengths_ms + sweep_lengths, ms) - sweep_lengths_ms);
    if (at == sweep_lengths) {
        return sweep_lengths_ms[sweep_start_length];
    }
    return sweep_lengths_ms[std::clamp(at + (faster ? -1 : 1), 0, sweep_lengths - 1)];
}

void trace_sweep_faster() {
    sweep_length() = trace_sweep_next_ms(sweep_length(), true);
}

void trace_sweep_slower() {
    sweep_length() = trace_sweep_next_ms(sweep_length(), false);
}

void trace_sweep_restore(unsigned ms) {
    sweep_length() = ms;
}

void trace_sweep_forget() {
    sweep_length() = sweep_lengths_ms[sweep_start_length];
}

void trace_sweep_text(char (&text)[TRACE_SWEEP_TEXT_SIZE]) {
    const unsigned ms = trace_sweep_ms();
    if (ms % 1000 == 0) {
        std::snprintf(text, sizeof text, "sweep %u seconds", ms / 1000);
    } else {
        std::snprintf(text, sizeof text, "sweep %u.%u seconds", ms / 1000, ms % 1000 / 100);
    }
}
