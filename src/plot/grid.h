// The coordinate grid with its numbered axes, and clearing the plot area.
#pragma once

#include "shell/records.h"

coord draw_grid(coord center, float zoom);
void number_grid(coord center, short zoom);
void clear_graph(coord mid);
