// The program's normal way out.
#include "shell/exit.h"

#include <cstdlib>

#include "platform/screen/graphics.h"

void exit_all() {
    closegraph();
    std::exit(0);
}
