// The status line at the bottom of the screen and the about banner under it.
#pragma once

void quick_help_draw();
// Shows one message in the status bar in place of the previous one. Leaves
// the caller's colour and text font, direction and size as they were.
void quick_help(const char* string);
// Forgets the message shown last, as at program start: the next message is
// drawn without painting an old one out.
void quick_help_forget();
void about();
