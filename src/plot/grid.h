// The coordinate grid with its numbered axes, and clearing the plot area.
#pragma once

#include "platform/screen/geometry.h"

// Half the side of the grid square in pixels: the square reaches this far
// from the centre each way, curves are drawn within it, and every zoom the
// dialog offers divides it.
constexpr int grid_half = 180;
// How far past the square the plot area reaches; Clear Graph blanks it all.
constexpr int plot_margin = 5;

coord draw_grid(coord center, float zoom);
void number_grid(coord center, short zoom);
void clear_graph(coord mid);
