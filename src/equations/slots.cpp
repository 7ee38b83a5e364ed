// The six equation slots: one zero-terminated text each, empty at start and
// kept for the whole run.
#include "equations/slots.h"

char* equations(int eqnum) {
    static char equation[SLOT_COUNT][SLOT_SIZE];
    return equation[eqnum];
}
