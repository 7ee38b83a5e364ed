// The six equation slots.
#pragma once

enum { SLOT_COUNT = 6, SLOT_SIZE = 30, EQUATION_MAX = 13 };

// The text of slot eqnum (0 to 5), to read and change in place.
char* equations(int eqnum);

// The colours of slot eqnum: the bright one of its text, its curve and its
// dialog panels, and the dark one of its chooser highlight and dialog frames.
constexpr int slot_bright(int eqnum) {
    return 14 - eqnum;
}
constexpr int slot_dark(int eqnum) {
    return 6 - eqnum;
}
