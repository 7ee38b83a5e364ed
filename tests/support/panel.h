// Test support for the equation list panel: its row geometry, building it as
// the screen build does, drawing slot texts by hand and reading its pixels.
#pragma once

#include <string>

#include "support/harness.h"

// The height of "X" in the panel font (font 7, size 3); leaves that font set.
int panel_text_h();
// The y at which slot k's label and text are drawn.
int panel_row_y(int k);
// The top line of slot k's frame (and the bottom line of slot k - 1's).
int panel_row_top(int k);
// Where the texts start: the width of the label "y = " in the panel font.
int panel_text_x();

// Empties every slot, all its bytes.
void clear_slots();

enum class status_bar { absent, drawn };

// The panel as the screen build draws it, with the slots as they are, on a
// fresh screen (with the status bar when asked); then tones cleared and the
// end of a key script throwing. Its first run in the process also fixes the
// default text style.
void build_panel(status_bar bar);

// Draws slot k's text by hand in the slot's colour, from panel_text_x(): each
// character at size 3, except that "^" marks the next character as small
// (size 1).
void draw_marked_text(int k, const char* marked);

// The pixels of one colour as '#' and '.', one line per row, so a failing
// comparison can be read. panel_mask covers the whole panel; without frames
// the row frames and the outline show as ' ' (the chooser draws its
// highlight, then black, over the labels there). line_mask covers the rows of
// slot k's text line.
std::string panel_mask(const picture& p, int colour, bool with_frames = true);
std::string line_mask(const picture& p, int k, int colour);
