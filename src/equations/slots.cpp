// Placeholder until this module is written.
#include "equations/slots.h"

char* equations(int eqnum) { static char equation[SLOT_COUNT][SLOT_SIZE]; return equation[eqnum]; }
