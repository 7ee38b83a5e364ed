// The main menu: a 2 x 3 table of commands and its selection loop.
#pragma once

#include "shell/records.h"

// Runs the menu loop with the plotting state of the screen just built.
// Returns only when the user asks for a rebuild of the screen (F5, or the
// end of the help); Esc ends the program.
void options(short zoom, coord mid);
