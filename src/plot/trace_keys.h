// Trace's keys beyond the steps: Tab and Shift+Tab to the landmarks of the
// traced curve, and an x typed on the status line.
#pragma once

#include "plot/landmarks.h"
#include "plot/trace.h"

// The landmarks of vals, traced from slot eqnum, over the grid's x range at
// zoom, with the other stored equations.
landmark_list trace_landmarks(values vals, int eqnum, int zoom);

// The landmark to go to that way (1 right, -1 left): the neighbour of `mark`
// in the list when the marker stands on landmark `mark`, else the nearest
// one at x or beyond it; -1 when there is none.
int next_landmark(const landmark_list& list, int mark, float x, int way);

// The status-line text at a landmark: "root   x = 1.732   y = 0",
// "meets y3   x = 2   y = 4", with ", off the grid" after y when it lies
// outside the square.
void landmark_text(landmark m, bool on_grid, char (&text)[TRACE_TEXT_SIZE]);

// The tenth (x times 10) next to x that way: beyond x, or beyond the tenth x
// stands on.
int tenth_beside(double x, int way);

// Whether a key starts a typed x: a digit, "-" or ".".
bool starts_typed_x(int key);

// Reads an x typed on the status line ("go to x = 1.2_"), from its first
// key: the five characters of an equation text, at most 13, Backspace
// erases, other keys beep. True with x when Enter takes a number; false
// when Esc gives the typing up.
bool read_typed_x(int first, double& x);
// The same, from the characters already typed.
bool read_typed_x_from(const char* start, double& x);
