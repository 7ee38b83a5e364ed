// Plotting equations on the grid: curves and their whole-number points.
#pragma once

#include "equations/coefficients.h"
#include "platform/screen/geometry.h"

void draw_graph(values vals, coord center, float zoom, short color);
void draw_dots(values vals, coord center, float zoom, short color);
void graph_all(coord mid, short zoom);
