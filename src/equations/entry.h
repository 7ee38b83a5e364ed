// Typing and editing one equation text on the graphics screen.
#pragma once

#include "platform/screen/graphics.h"

void get_equation(char* word, int bgcolor);
void change_font_size(const char* word, const char* buffer);
// Sets the default text style and returns it: the text settings in force at
// the first call of the run.
textsettingstype defsize();
// Forgets the default text style, as at program start: the next defsize
// takes the settings then in force.
void defsize_forget();
