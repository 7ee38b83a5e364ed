// Typing and editing one equation text on the graphics screen.
#pragma once

#include "platform/screen/graphics.h"

void get_equation(char* word, int bgcolor);
void change_font_size(const char* word, const char* buffer);
textsettingstype defsize();
