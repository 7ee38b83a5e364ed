// Describe: a box over the plot that tells the traced curve in a few short
// sentences, its kind, roots, turning points, y-intercept, meetings and the
// grid's range, and hands the same text to whatever reads the screen aloud.
#pragma once

#include "equations/coefficients.h"
#include "plot/landmarks.h"

enum { DESCRIBE_TEXT_SIZE = 1600 };

// The sentences for vals, traced from slot eqnum with landmarks marks, over
// the grid at zoom; each sentence ends with a line feed.
void describe_text(values vals, int eqnum, const landmark_list& marks, int zoom,
                   char (&text)[DESCRIBE_TEXT_SIZE]);

// Shows the box until a key (any key, read whole) closes it, and puts the
// screen under it back. Ends the program with status 1 when the heap cannot
// supply the save.
void describe_procedure(values vals, int eqnum, const landmark_list& marks, int zoom);
