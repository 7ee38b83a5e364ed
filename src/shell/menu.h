// The main menu: a 2 x 3 table of commands and its selection loop.
#pragma once

#include "platform/screen/geometry.h"

// The menu table, indexed by column, then row.
using menu_table = const char* const[2][3];

// Runs the menu loop with the plotting state of the screen just built.
// Returns only when the user asks for a rebuild of the screen (F5, or the
// end of the help); Esc ends the program.
void options(short zoom, coord mid);

// Draws the menu panel in the menu font in force; returns the box of cell
// (0, 0).
box draw_options(menu_table& opt);

// Runs the selection from the remembered cell. Returns the chosen cell on
// Enter as (row, col); a rebuild request (F5, or the end of the help) comes
// back as a position with negative coordinates, as does T (Trace). Esc ends
// the program.
coord options_select(box cell00, menu_table& opt);

// Puts the selection back on the first cell (New Graph), where a run starts.
void options_reset();

// Shows the hint of a menu label on the status line; the text style stays
// as it was.
void options_quick_help(const char* label);
