// Placeholder until this module is written.
#include "shell/menu.h"
#include "shell/shell.h"
#include "platform/console.h"

void options(short, coord) { for (;;) { if (getch() == 27) exit_all(); } }
