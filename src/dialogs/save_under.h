// The screen under a dialog: saved before the dialog is drawn, put back when
// it closes.
#pragma once

// The pixels of the rectangle (both corners included) in a fresh buffer, or
// nullptr when the heap cannot supply one.
void* save_under(int left, int top, int right, int bottom);
// Puts saved pixels back with their upper-left corner at (left, top) and
// frees the buffer.
void restore_under(int left, int top, void* saved);
