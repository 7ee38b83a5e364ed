// Placeholder until this module is written.
#include "help/wordwrap.h"

void wordwrap(const char*, int, int, int) {}
void stars(int) {}
