// Program entry and the screen build; the way out is exit_all
// (shell/exit.h).
#pragma once

#include "platform/screen/geometry.h"
#include "shell/link.h"

// The program's main path: opens the graphics mode, puts the graph to start
// with (the command line's, or the one the device's address gives) into the
// slots and runs start() at its zoom.
int curvana_main(start_graph graph = blank_graph());
// Draws the main screen up to the menu: grid, equation panel, about banner,
// status bar, F1 hint, the equation texts and their curves.
void build_main_screen(coord mid, float zoom);
// Builds the main screen and runs the menu loop; rebuilds on request. The
// first screen is shown at first_zoom, which is applied after the build as
// the Zoom command applies one; every rebuild is at the start zoom. Returns
// only when the program ends.
[[noreturn]] void start(short first_zoom = START_ZOOM);
