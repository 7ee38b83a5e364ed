// Placeholder until this module is written.
#include "shell/status.h"

void quick_help_draw() {}
void quick_help(const char*) {}
void about() {}
