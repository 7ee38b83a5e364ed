// Placeholder until this module is written.
#include "equations/entry.h"

void get_equation(char*, int) {}
void change_font_size(const char*, const char*) {}
textsettingstype defsize() { textsettingstype t{}; gettextsettings(&t); return t; }
