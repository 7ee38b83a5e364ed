// Trace's sounds: each step's tone, panned from the left speaker at the
// grid's left edge to the right one at its right edge and split in two
// below the x axis, and before it short earcons for what the curve did on
// the way there: a root, a minimum or maximum, a meeting with another
// stored curve, leaving or entering the grid. Also the sweep (Space), paced
// to its set length whatever its earcons take, and that length.
#pragma once

#include "equations/coefficients.h"
#include "platform/screen/geometry.h"
#include "plot/landmarks.h"
#include "plot/trace.h"

// What is traced: the equation, the others it may meet, and the grid.
struct trace_curve {
    values vals;
    other_equations others;
    coord mid;
    int zoom;
    int edge; // the grid's edge in tenths of x
};
// The curve of a slot at a zoom.
trace_curve trace_curve_of(int slot, coord mid, int zoom);

// One sound: a tone of hz (a silence for 0) lasting ms, panned from -100
// (left) to 100 (right).
struct trace_sound {
    unsigned hz;
    unsigned ms;
    int pan;
};
enum { TRACE_SOUNDS_MAX = 48 };
struct trace_sounds {
    int count;
    trace_sound at[TRACE_SOUNDS_MAX];
};

// The earcons: each a pattern of short tones above the steps' band (220 to
// 1760 Hz), or for leaving and entering below it, followed by a short
// silence.
constexpr unsigned earcon_root_hz = 2637;      // one tone
constexpr unsigned earcon_turn_low_hz = 2093;  // a minimum rises from low to high,
constexpr unsigned earcon_turn_high_hz = 3136; // a maximum falls from high to low
constexpr unsigned earcon_meets_hz = 3520;     // two quick taps
constexpr unsigned earcon_out_low_hz = 147;    // leaving falls from high to low,
constexpr unsigned earcon_out_high_hz = 196;   // entering rises from low to high
constexpr unsigned earcon_root_ms = 12;
constexpr unsigned earcon_turn_ms = 10; // each of its two tones
constexpr unsigned earcon_tap_ms = 8;   // each of the two taps, a silence between them
constexpr unsigned earcon_tap_gap_ms = 4;
constexpr unsigned earcon_out_ms = 12; // each of its two tones
constexpr unsigned earcon_gap_ms = 6;  // the silence after every earcon

// The pan of an x: -100 at the grid's left edge, 0 at x = 0, 100 at its
// right edge.
int trace_pan(double x, int edge);

// The sounds of arriving at point `to`: when `moved` along the curve from x
// = from, the earcons of what lies after from up to and including to's x, in
// the order passed; otherwise (a jump: the start, Home, another curve, a
// typed x) those at to itself only. Then the point's own sound, lasting
// `ms`: its tone, split in two by a silence where y < 0, or the click where
// y is undefined or off the grid, followed by silence.
trace_sounds trace_step_sounds(const trace_curve& c, float from, trace_point to, bool moved,
                               unsigned ms);

// Plays the sounds in order.
void trace_play(const trace_sounds& s);

// The sweep, Space: trace_sweep_tones steps from the left edge to the right.
// Each step takes its share of the sweep's length; its earcons take from
// its own tone (down to half a share), and what they take beyond that the
// next steps make up, so the whole sweep keeps its length.
struct trace_sweep {
    unsigned length_ms;
    unsigned elapsed_ms;   // of sound so far
    unsigned unwatched_ms; // since the sweep last looked for a key
};
trace_sweep trace_sweep_start();
// Where step i (0 to trace_sweep_tones - 1) stands, in tenths.
int trace_sweep_tenths(int i, int edge);
// The sounds of step i; `look` says whether to look for a key after them:
// after at least trace_sweep_look_ms of sound, and after the last step. The
// steps come in order, from 0, on one record.
trace_sounds trace_sweep_step(const trace_curve& c, int i, trace_sweep& sw, bool& look);
constexpr unsigned trace_sweep_look_ms = 100;

// The sweep's length, kept for the run: 1.5, 2, 3 (at the start), 4, 6, 8
// or 12 seconds. Faster and slower step through them and stop at the ends.
unsigned trace_sweep_ms();
// The length after ms one step faster or slower, ms itself at either end.
unsigned trace_sweep_next_ms(unsigned ms, bool faster);
void trace_sweep_faster();
void trace_sweep_slower();
// Back to 3 seconds, as at the start of a run.
void trace_sweep_forget();
// Back to a length trace_sweep_ms gave.
void trace_sweep_restore(unsigned ms);
// The status line's text for the length: "sweep 6 seconds".
enum { TRACE_SWEEP_TEXT_SIZE = 32 };
void trace_sweep_text(char (&text)[TRACE_SWEEP_TEXT_SIZE]);
