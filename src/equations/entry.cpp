// Typing and editing one equation text on the graphics screen: a blinking
// underscore cursor, admitted characters drawn at once, Backspace erasing the
// last one, every other key refused with a beep.
#include "equations/entry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "equations/slots.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "shell/status.h"

namespace {

// The default text style: the text settings in force at the first call of
// defsize, kept for the whole run.
struct default_style {
    bool taken = false;
    textsettingstype style{};
};

default_style& default_text_style() {
    static default_style kept;
    return kept;
}

bool admitted(char c) {
    return (c >= '0' && c <= '9') || c == 'x' || c == '-' || c == '+' || c == '.';
}

// The tone of a key the entry refuses.
constexpr unsigned refuse_beep_hz = 600;
constexpr unsigned refuse_beep_ms = 50;

// The cursor, drawn at the pen's place in the given colour; the pen stays.
void draw_cursor(int x, int y, int color) {
    setcolor(color);
    outtextxy(x, y, "_");
}

// The text being typed: its characters so far, the last key as a one
// character text, the cursor's place and the two colours.
struct entry {
    char* word;
    int ctr;
    char buffer[2];
    int xcoord;
    int ycoord;
    int color;
    int bgcolor;
};

// Hundredths from now until the cursor next changes, at the difference
// `next`; the hundredths starting again at each second end a cycle too.
unsigned cursor_quiet(int now, int ref, int next) {
    constexpr int hundredths_per_second = 100;
    const int d = now - ref;
    if (d < 0) {
        return 1;
    }
    return static_cast<unsigned>(std::min(next - d, hundredths_per_second - now));
}

// The cursor shown for the first tenth of a second of each fifth, hidden for
// the rest; ref moves on when a cycle ends.
void blink_cursor(const entry& e, struct time& ref) {
    struct time now {};
    gettime(&now);
    float dif = std::fabs(static_cast<float>(now.ti_hund) - static_cast<float>(ref.ti_hund));
    if (dif < 10) {
        draw_cursor(e.xcoord, e.ycoord, e.color);
        kbhit_quiet(cursor_quiet(now.ti_hund, ref.ti_hund, 10));
    } else {
        draw_cursor(e.xcoord, e.ycoord, e.bgcolor);
        if (dif > 20) {
            // A new cycle: the next pass shows the cursor at once.
            gettime(&ref);
            kbhit_quiet(0);
        } else {
            kbhit_quiet(cursor_quiet(now.ti_hund, ref.ti_hund, 21));
        }
    }
}

// Backspace: erases the last character, if any, by drawing it again in the
// background colour at the size it was shown.
void erase_last(entry& e) {
    if (e.ctr == 0) {
        return;
    }
    setcolor(e.bgcolor);
    --e.ctr;
    e.buffer[0] = e.word[e.ctr];
    change_font_size(e.word, e.buffer);
    e.word[e.ctr] = '\0';
    e.xcoord -= textwidth(e.buffer);
    moveto(e.xcoord, e.ycoord);
    outtext(e.buffer);
    moveto(e.xcoord, e.ycoord);
}

// An admitted key: appended to the text and drawn at the cursor, which moves
// on past it.
void add_typed(entry& e) {
    e.word[e.ctr] = e.buffer[0];
    ++e.ctr;
    e.word[e.ctr] = '\0';
    change_font_size(e.word, e.buffer);
    moveto(e.xcoord, e.ycoord);
    outtext(e.buffer);
    e.xcoord = getx();
    e.ycoord = gety();
}

} // namespace

textsettingstype defsize() {
    default_style& d = default_text_style();
    if (!d.taken) {
        gettextsettings(&d.style);
        d.taken = true;
    }
    settextstyle(d.style.font, d.style.direction, d.style.charsize);
    return d.style;
}

void defsize_forget() {
    default_text_style() = default_style{};
}

namespace {

// Whether the character at word[at] belongs to a power: a run of digits
// and points that follows an "x" and starts with a digit, as the parser
// reads the power.
bool in_power(const char* word, size_t at) {
    auto power_char = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    };
    if (!power_char(word[at])) {
        return false;
    }
    size_t start = at;
    while (start > 0 && power_char(word[start - 1])) {
        --start;
    }
    return start > 0 && std::tolower(static_cast<unsigned char>(word[start - 1])) == 'x' &&
           std::isdigit(static_cast<unsigned char>(word[start]));
}

} // namespace

// The size follows the text's last character (the one being drawn, or the
// one the cursor stands after): small within a power.
void change_font_size(const char* word, const char*) {
    textsettingstype def = defsize();
    if (def.charsize > 1) {
        size_t len = std::strlen(word);
        if (len >= 1 && in_power(word, len - 1)) {
            settextstyle(def.font, def.direction, 1);
        }
    }
}

void get_equation(char* word, int bgcolor) {
    const int ctr = static_cast<int>(std::strlen(word));
    if (ctr > 0) {
        quick_help("You have chosen to Edit this equation. Use BACKSPACE to delete a character.");
    } else {
        quick_help("Type the equation as you would write it, without any special characters.");
    }

    entry e{word, ctr, {ctr > 0 ? word[ctr - 1] : '\0', '\0'}, getx(), gety(), getcolor(), bgcolor};

    struct time now {};
    struct time ref {};
    gettime(&now);
    gettime(&ref);

    for (;;) {
        change_font_size(word, e.buffer);
        blink_cursor(e, ref);
        if (!kbhit()) {
            continue;
        }
        draw_cursor(e.xcoord, e.ycoord, bgcolor);
        setcolor(e.color);
        e.buffer[0] = static_cast<char>(getch());

        if (e.buffer[0] == KEY_BACKSPACE) {
            erase_last(e);
        } else if (e.buffer[0] == KEY_ENTER) {
            word[e.ctr] = '\0';
            return;
        } else if (admitted(e.buffer[0]) && e.ctr < EQUATION_MAX) {
            add_typed(e);
        } else {
            beep(refuse_beep_hz, refuse_beep_ms);
        }
    }
}
