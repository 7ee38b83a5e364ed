// Placeholder until this module is written.
#include "equations/panel.h"

void drawYs() {}
void print_all_equations() {}
int select_equations() { return 27; }
void get_draw_equations(int, char*) {}
void graphing_procedure(int, coord) {}
