// Landmarks of a curve: its roots, turning points, y-intercept, the points
// where it begins or ends having a real value, and where it meets the other
// stored equations. Found in double precision from the 32-bit coefficients;
// every x found is the float nearest the point.
#pragma once

#include "equations/coefficients.h"
#include "equations/slots.h"

// Landmarks at the same x are listed in this order.
enum landmark_kind {
    landmark_root,        // y = 0, crossing the x axis or touching it
    landmark_minimum,     // the slope turns from falling to rising
    landmark_maximum,     // the slope turns from rising to falling
    landmark_begins,      // the curve has a value here and to the right only
    landmark_ends,        // the curve has a value here and to the left only
    landmark_y_intercept, // x = 0, where the curve has a value there
    landmark_meets,       // another stored equation has the same y here
};

struct landmark {
    landmark_kind kind;
    double x;       // always a float's value
    double y;       // the equation's float value at x; exactly 0 for a root
    int other_slot; // the slot (0 to 5) met, for landmark_meets; -1 otherwise
};

// At most 3 roots, 2 turning points, a y-intercept, a beginning and 7
// meetings with each of 5 other equations: 64 leaves room.
enum { LANDMARK_MAX = 64 };

struct landmark_list {
    int count;
    landmark at[LANDMARK_MAX]; // sorted by x, then by kind, then by slot
};

// The equations a curve may meet: their slots and coefficients.
struct other_equations {
    int count;
    int slot[SLOT_COUNT];
    values vals[SLOT_COUNT];
};

// Every stored equation but the one in slot `except` (-1 for none).
other_equations stored_equations(int except);

// The landmarks of vals with x from left to right, both included.
landmark_list find_landmarks(values vals, other_equations others, double left, double right);

// The real roots of vals with x from left to right, in increasing order,
// touching roots included; the count, at most 8, is returned. An equation
// that is 0 for every x has no root listed.
enum { ROOT_MAX = 8 };
int equation_roots(values vals, double left, double right, double (&roots)[ROOT_MAX]);

// The name of a kind as the status line writes it: "root", "minimum",
// "maximum", "begins", "ends", "y-intercept", "meets".
const char* landmark_name(landmark_kind kind);
