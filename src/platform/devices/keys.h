// The key vocabulary: the bytes getch() delivers. A plain key is one byte;
// an extended key is KEY_EXTENDED followed by its scan code.
#pragma once

enum key_byte {
    KEY_EXTENDED = 0,
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESC = 27,
    KEY_SPACE = 32,
};

// Scan codes, the second byte of an extended key.
enum key_scan {
    SCAN_SHIFT_TAB = 15,
    SCAN_F1 = 59,
    SCAN_F2 = 60,
    SCAN_F3 = 61,
    SCAN_F4 = 62,
    SCAN_F5 = 63,
    SCAN_F6 = 64,
    SCAN_F7 = 65,
    SCAN_F8 = 66,
    SCAN_F9 = 67,
    SCAN_F10 = 68,
    SCAN_HOME = 71,
    SCAN_UP = 72,
    SCAN_PGUP = 73,
    SCAN_LEFT = 75,
    SCAN_RIGHT = 77,
    SCAN_END = 79,
    SCAN_DOWN = 80,
    SCAN_PGDN = 81,
    SCAN_INS = 82,
    SCAN_DEL = 83,
    SCAN_F11 = 133,
    SCAN_F12 = 134,
};

// Control code of Ctrl+letter ('a' to 'z'): 1 to 26.
constexpr int ctrl_key(char letter) {
    return letter - 'a' + 1;
}

// The keys that have a name, as the replay tool's scripts spell them. A
// byte of -1 marks an extended key, given by its scan code.
struct key_name {
    const char* name;
    int byte;
    int scancode;
};

inline constexpr key_name key_names[] = {
    {"Enter", KEY_ENTER, 0},
    {"Esc", KEY_ESC, 0},
    {"Bksp", KEY_BACKSPACE, 0},
    {"Tab", KEY_TAB, 0},
    {"Space", KEY_SPACE, 0},
    {"lt", '<', 0},
    {"Up", -1, SCAN_UP},
    {"Down", -1, SCAN_DOWN},
    {"Left", -1, SCAN_LEFT},
    {"Right", -1, SCAN_RIGHT},
    {"Home", -1, SCAN_HOME},
    {"End", -1, SCAN_END},
    {"PgUp", -1, SCAN_PGUP},
    {"PgDn", -1, SCAN_PGDN},
    {"Ins", -1, SCAN_INS},
    {"Del", -1, SCAN_DEL},
    {"F1", -1, SCAN_F1},
    {"F2", -1, SCAN_F2},
    {"F3", -1, SCAN_F3},
    {"F4", -1, SCAN_F4},
    {"F5", -1, SCAN_F5},
    {"F6", -1, SCAN_F6},
    {"F7", -1, SCAN_F7},
    {"F8", -1, SCAN_F8},
    {"F9", -1, SCAN_F9},
    {"F10", -1, SCAN_F10},
    {"F11", -1, SCAN_F11},
    {"F12", -1, SCAN_F12},
    {"Shift+Tab", -1, SCAN_SHIFT_TAB},
};
