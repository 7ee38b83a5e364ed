// Word-wrapped text between margins, and star fields.
#pragma once

void wordwrap(const char* str, int min, int max, int ycoord);
void stars(int num);
