// The program's normal way out.
#include "platform/exit.h"

#include <cstdlib>

#include "platform/graphics.h"

void exit_all() {
    closegraph();
    std::exit(0);
}
