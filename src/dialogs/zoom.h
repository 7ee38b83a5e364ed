// The zoom dialog: a preview square and a units label over the plot; the
// arrow keys step the zoom through the divisors of grid_half.
#pragma once

#include "platform/screen/geometry.h"

// Runs the dialog; after Enter with a new zoom the plot area is cleared and
// the grid and every equation are drawn again at it. Returns the zoom in
// force after the dialog.
short zoom_procedure(short zoom, coord mid);

// Puts a new zoom in force on the screen: the plot area cleared, the grid and
// every equation drawn again at it.
void zoom_apply(short zoom, coord mid);

// Draws the dialog, runs its key loop and puts the screen under it back.
// Returns the chosen zoom on Enter, the zoom passed in on Esc.
short zoom_graph(short zoom);

// Saves the screen under the dialog and draws its frame; returns the saved
// image (to hand to putimage and image_free). Ends the program with status 1
// when the heap cannot supply the save.
void* draw_zoom();

// Draws the label GRID nxn UNITS (n = 2 * grid_half / zoom) in place of the last one.
void zoom_number(short zoom);
// Forgets the last label, as at program start: the next one is drawn without
// painting an old one out.
void zoom_number_forget();

// Draws the preview square given by sample with grid lines every zoom pixels.
void zoom_sample(short zoom, box sample);
