// The six equation slots.
#pragma once

enum { SLOT_COUNT = 6, SLOT_SIZE = 30, EQUATION_MAX = 13 };

// The text of slot eqnum (0 to 5), to read and change in place.
char* equations(int eqnum);
