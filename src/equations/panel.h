// The equation list panel, the slot chooser and the New Graph command.
#pragma once

#include "platform/screen/geometry.h"

void drawYs();
void print_all_equations();
// Returns the chosen slot 0 to 5, or KEY_ESC (27) when the user pressed Esc.
int select_equations();
// Puts the chooser back on slot 0, where a run starts.
void select_equations_reset();
void get_draw_equations(int eqnum, char* equation);
void graphing_procedure(int zoom, coord mid);
