// The root finder and its dialog.
#pragma once

#include "equations/coefficients.h"

// How a root search ended; the roots are meaningful only for roots_found.
enum root_status {
    roots_found,      // one root (first == second) or two
    roots_imaginary,  // negative discriminant: no real root
    roots_refused,    // the exponent is not 0, 1 or 2
    roots_empty_slot, // the chosen slot holds no text
    roots_none,       // no x term left and a non-zero constant
    roots_every_x,    // no x term left and a zero constant
};

// The solver's result: its outcome and the two roots, equal when there is
// one root. A zero root is always +0.
struct root_result {
    root_status status;
    float first;
    float second;
};

// The dialog's text and its status-line sentence for a result.
struct root_texts {
    const char* status_line;
    char dialog[40];
};

// The whole Roots command: choose a slot, solve it, show the result.
void root_procedure();

// Solves a * x^pow + b * x + c = 0 for pow 0, 1 or 2; any other exponent is
// refused.
root_result get_roots(values vals);

// The texts that draw_roots shows for a result.
root_texts root_message(root_result root);

// Shows the result in a dialog in the colours of slot eqnum, waits for one
// key and puts the screen under the dialog back. Ends the program with
// status 1 when the heap cannot supply the save.
void draw_roots(root_result root, int eqnum);
