// Describe: the traced curve told in sentences, in a box over the plot in
// the slot's colours.
#include "plot/describe.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/save_under.h"
#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "platform/screen/graphics.h"
#include "plot/grid.h"

namespace {

// The box spans the grid's width near its top; its height follows the
// lines, one each 10 pixels, at most as many as the grid's height holds.
constexpr int box_left = 262, box_right = 618, box_top = 32;
constexpr int text_left = box_left + 8, text_top = box_top + 8, line_pitch = 10;
constexpr int line_chars = (box_right - 8 - text_left) / 8;
constexpr int lines_max = 34;

// A text being written into a fixed buffer; what does not fit is dropped.
struct writer {
    char* text;
    int size;
    int length;
};

void put(writer& w, const char* format, ...) {
    if (w.length >= w.size - 1) {
        return;
    }
    va_list args;
    va_start(args, format);
    const int n =
        std::vsnprintf(w.text + w.length, static_cast<size_t>(w.size - w.length), format, args);
    va_end(args);
    if (n > 0) {
        w.length = n < w.size - w.length ? w.length + n : w.size - 1;
    }
}

struct number {
    char s[NUMBER_TEXT_SIZE];
};

number num(double v) {
    number n;
    number_text(static_cast<float>(v), n.s);
    return n;
}

// ", " between the items of a list and " and " before its last one.
const char* joint(int i, int count) {
    if (i == 0) {
        return "";
    }
    return i == count - 1 ? " and " : ", ";
}

void put_kind(writer& w, values v, int eqnum) {
    const char* kind = nullptr;
    char power[48];
    if (v.a == 0.0f || v.pow == 0.0f || v.pow == 1.0f) {
        const float slope = v.b + (v.pow == 1.0f ? v.a : 0.0f);
        kind = slope > 0.0f ? "a rising line" : slope < 0.0f ? "a falling line" : "a flat line";
    } else if (v.pow == 2.0f) {
        kind = v.a > 0.0f ? "a parabola opening up" : "a parabola opening down";
    } else if (v.pow == 3.0f) {
        kind = "a cubic";
    } else if (v.pow == 0.5f) {
        kind = "a square root";
    } else {
        std::snprintf(power, sizeof power, "a power, x to the %s", num(v.pow).s);
        kind = power;
    }
    put(w, "y = %s is %s.\n", equations(eqnum), kind);
}

int count_of(const landmark_list& marks, landmark_kind kind, int slot) {
    int n = 0;
    for (int i = 0; i < marks.count; ++i) {
        n += marks.at[i].kind == kind && marks.at[i].other_slot == slot;
    }
    return n;
}

void put_roots(writer& w, const landmark_list& marks) {
    const int n = count_of(marks, landmark_root, -1);
    if (n == 0) {
        put(w, "It has no root on the grid.\n");
        return;
    }
    put(w, n == 1 ? "Its root is " : "Its roots are ");
    int i = 0;
    for (int k = 0; k < marks.count; ++k) {
        if (marks.at[k].kind == landmark_root) {
            put(w, "%sx = %s", joint(i++, n), num(marks.at[k].x).s);
        }
    }
    put(w, ".\n");
}

void put_turns(writer& w, const landmark_list& marks) {
    const int n = count_of(marks, landmark_minimum, -1) + count_of(marks, landmark_maximum, -1);
    if (n == 0) {
        put(w, "It has no turning point on the grid.\n");
        return;
    }
    put(w, "It has ");
    int i = 0;
    for (int k = 0; k < marks.count; ++k) {
        const landmark m = marks.at[k];
        if (m.kind == landmark_minimum || m.kind == landmark_maximum) {
            put(w, "%sa %s at (%s, %s)", joint(i++, n), landmark_name(m.kind), num(m.x).s,
                num(m.y).s);
        }
    }
    put(w, ".\n");
}

void put_axis(writer& w, const landmark_list& marks) {
    bool crossed = false;
    for (int k = 0; k < marks.count; ++k) {
        const landmark m = marks.at[k];
        if (m.kind == landmark_y_intercept) {
            put(w, "It crosses the y axis at y = %s.\n", num(m.y).s);
            crossed = true;
        } else if (m.kind == landmark_begins || m.kind == landmark_ends) {
            put(w, "It %s at (%s, %s).\n", landmark_name(m.kind), num(m.x).s, num(m.y).s);
        }
    }
    if (!crossed) {
        put(w, "It has no value at x = 0.\n");
    }
}

void put_meetings(writer& w, const landmark_list& marks, int eqnum) {
    bool others = false, met = false;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        if (slot == eqnum || equations(slot)[0] == '\0') {
            continue;
        }
        others = true;
        const int n = count_of(marks, landmark_meets, slot);
        if (n == 0) {
            continue;
        }
        met = true;
        put(w, "It meets y%d at ", slot + 1);
        int i = 0;
        for (int k = 0; k < marks.count; ++k) {
            const landmark m = marks.at[k];
            if (m.kind == landmark_meets && m.other_slot == slot) {
                put(w, "%s(%s, %s)", joint(i++, n), num(m.x).s, num(m.y).s);
            }
        }
        put(w, ".\n");
    }
    if (others && !met) {
        put(w, "It meets no other equation on the grid.\n");
    }
}

// Draws the text in lines of at most line_chars characters, breaking at
// spaces, each sentence on a line of its own; returns the lines drawn, or
// counts them only when draw is false.
int lay_out(const char* text, bool draw) {
    int lines = 0;
    const char* p = text;
    while (*p != '\0' && lines < lines_max) {
        const char* end = std::strchr(p, '\n');
        int len = end != nullptr ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
        int take = len;
        if (take > line_chars) {
            take = line_chars;
            while (take > 0 && p[take] != ' ') {
                --take;
            }
            if (take == 0) {
                take = line_chars;
            }
        }
        if (draw) {
            char line[line_chars + 1];
            std::memcpy(line, p, static_cast<size_t>(take));
            line[take] = '\0';
            outtextxy(text_left, text_top + lines * line_pitch, line);
        }
        ++lines;
        p += take;
        while (*p == ' ') {
            ++p;
        }
        if (*p == '\n') {
            ++p;
        }
    }
    return lines;
}

} // namespace

void describe_text(values vals, int eqnum, const landmark_list& marks, int zoom,
                   char (&text)[DESCRIBE_TEXT_SIZE]) {
    writer w{text, DESCRIBE_TEXT_SIZE, 0};
    text[0] = '\0';
    put_kind(w, vals, eqnum);
    put_roots(w, marks);
    put_turns(w, marks);
    put_axis(w, marks);
    put_meetings(w, marks, eqnum);
    const number edge = num(static_cast<double>(grid_half) / zoom);
    const number low = num(-static_cast<double>(grid_half) / zoom);
    put(w, "The grid shows x from %s to %s and y from %s to %s.\n", low.s, edge.s, low.s, edge.s);
}

void describe_procedure(values vals, int eqnum, const landmark_list& marks, int zoom) {
    static char text[DESCRIBE_TEXT_SIZE];
    describe_text(vals, eqnum, marks, zoom, text);
    const int lines = lay_out(text, false);
    const int box_bottom = text_top + lines * line_pitch + 6;

    void* saved = save_under(box_left, box_top, box_right, box_bottom);
    if (saved == nullptr) {
        std::exit(1); // no memory for the save: end at once, graphics left open
    }
    // The slot's dark colour, black in high contrast, where the bright
    // frame and text stand out.
    setfillstyle(1, ground_colour(slot_dark(eqnum)));
    bar(box_left, box_top, box_right, box_bottom);
    setcolor(slot_bright(eqnum));
    setlinestyle(0, 0, 1);
    rectangle(box_left + 2, box_top + 2, box_right - 2, box_bottom - 2);
    settextstyle(0, 0, 0);
    lay_out(text, true);

    // Read aloud as one text: the sentences joined by spaces.
    static char said[DESCRIBE_TEXT_SIZE];
    std::strcpy(said, text);
    for (char* c = said; *c != '\0'; ++c) {
        if (*c == '\n') {
            *c = c[1] == '\0' ? '\0' : ' ';
        }
    }
    describe_dialog(said);
    announce(said);

    if (getch() == KEY_EXTENDED) {
        getch(); // any key closes, an extended one whole
    }
    restore_under(box_left, box_top, saved);
    describe_dialog("");
}
