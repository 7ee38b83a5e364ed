// Placeholder until this module is written.
#include "plot/grid.h"

coord draw_grid(coord center, float) { return center; }
void number_grid(coord, short) {}
void clear_graph(coord) {}
