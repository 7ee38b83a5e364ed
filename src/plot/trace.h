// Trace: a cross-hair marker that walks along one curve from the keyboard,
// with x and y on the status line and a tone whose pitch follows y.
#pragma once

#include "equations/coefficients.h"
#include "platform/screen/geometry.h"
#include "plot/landmarks.h"

// The command: pick a slot with the chooser, then step along its curve until
// Esc or Enter; the screen is put back as it was. An empty slot, or Esc in the
// chooser, ends it at once.
void trace_procedure(int zoom, coord mid);

// What the marker shows at one x of one curve.
struct trace_point {
    float x;
    float y;      // the equation's value at x
    bool defined; // y is a finite real number
    bool on_grid; // defined, and within the grid square vertically
    coord screen; // where the marker stands: on the curve, at the grid's edge
                  // when y is off the grid, on the x axis when y is undefined
    unsigned hz;  // the step's tone; 0 for the click
};

// Where the marker stands and what it reads on the curve of vals at x =
// tenths / 10.
trace_point trace_at(values vals, int tenths, coord mid, int zoom);
// The same at any x, as at a typed x.
trace_point trace_at_x(values vals, float x, coord mid, int zoom);
// The same at a landmark, with its y: a root stands on the x axis.
trace_point trace_at_landmark(landmark m, coord mid, int zoom);

// The status-line text for a point: "x = 1.5   y = 2.25", with ", off the
// grid" after y when it lies outside the square, and "y is not a real number"
// in place of y where it has no value. Numbers in the values table's form.
enum { TRACE_TEXT_SIZE = 64 };
void trace_text(trace_point p, char (&text)[TRACE_TEXT_SIZE]);

// The pitch for a screen offset from the centre (-grid_half at the top edge,
// grid_half at the bottom): three octaves from trace_low_hz at the bottom.
constexpr unsigned trace_low_hz = 220;
unsigned trace_pitch(double offset);

// Tone lengths: a step, the click where y is undefined or off the grid, and
// the number of tones of a whole sweep (Space), which then lasts about three
// seconds.
constexpr unsigned trace_tone_ms = 40;
constexpr unsigned trace_click_hz = 100;
constexpr unsigned trace_click_ms = 10;
constexpr int trace_sweep_tones = 75;
