// The values table dialog: rows of x and y of one equation that scroll
// without end with the Up and Down keys.
#pragma once

#include "equations/coefficients.h"
#include "platform/screen/geometry.h"

// The command: pick a slot, open the dialog over the screen, run the list,
// put the screen back.
void print_values_procedure();

// Draws the dialog in the colours of slot eqnum within b; returns the list
// area under the headings.
box print_values_draw(box b, int eqnum);

// Fills the list area with the rows of vals, shows the scrolling hint and
// runs the key loop until an ordinary key closes the list.
void print_values(box area, values vals, int eqnum);

// Draws the texts of x at xloc and of y at yloc in color.
void print_xy(coord xloc, float x, coord yloc, float y, int color);
