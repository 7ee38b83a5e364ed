// Program entry, the screen build and the normal way out.
#pragma once

// The program's main path: opens the graphics mode and runs start().
int curvana_main();
// Builds the main screen and runs the menu loop; rebuilds on request.
// Returns only when the program ends.
[[noreturn]] void start();
// Closes the graphics mode and ends the process with status 0.
[[noreturn]] void exit_all();
