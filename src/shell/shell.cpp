// Placeholder until this module is written.
#include "shell/shell.h"
#include "platform/graphics.h"
#include "platform/console.h"
#include "shell/menu.h"

int curvana_main() { int GraphDriver = 9, GraphMode = 2; initgraph(&GraphDriver, &GraphMode, "c:\\gfx"); start(); }
[[noreturn]] void exit_all() { closegraph(); __builtin_exit(0); }
[[noreturn]] void start() { for (;;) { coord mid{440.0f, 210.0f}; cleardevice(); options(20, mid); } }
