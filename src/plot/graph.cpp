// Placeholder until this module is written.
#include "plot/graph.h"

void draw_graph(values, coord, float, short) {}
void draw_dots(values, coord, float, short) {}
void graph_all(coord, short) {}
