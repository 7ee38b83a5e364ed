// Program entry and the screen build; the way out is exit_all
// (shell/exit.h).
#pragma once

#include "platform/screen/geometry.h"

// The program's main path: opens the graphics mode and runs start().
int curvana_main();
// Draws the main screen up to the menu: grid, equation panel, about banner,
// status bar, F1 hint, the equation texts and their curves.
void build_main_screen(coord mid, float zoom);
// Builds the main screen and runs the menu loop; rebuilds on request.
// Returns only when the program ends.
[[noreturn]] void start();
