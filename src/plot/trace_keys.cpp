// Trace's landmark keys and typed x: which landmark Tab and Shift+Tab reach,
// what the status line says there, and the line editor of "go to x".
#include "plot/trace_keys.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "plot/grid.h"
#include "shell/status.h"

namespace {

// Works out where Tab, Shift+Tab and a typed number take the marker. Landmarks are gathered over
// the grid's x range, then searched by list index when the marker stands on one and by x
// otherwise. The typed-x editor runs its own key loop until Enter finds a number or Esc gives up,
// redrawing the status line as the text changes.
constexpr int typed_max = EQUATION_MAX;

bool typable(int key) {
    return (key >= '0' && key <= '9') || key == 'x' || key == '-' || key == '+' || key == '.';
}

void refuse_beep() {
    sound(600);
    delay(50);
    nosound();
}

void show_typing(const char* typed) {
    char text[TRACE_TEXT_SIZE];
    std::snprintf(text, sizeof text, "go to x = %s_", typed);
    quick_help(text);
}

// The number the text begins with, read as an equation's numbers are: an
// optional "-", digits and at most one point; false when there is none.
bool leading_number(const char* typed, double& x) {
    // Cannot overflow: it takes at most the characters of the typed text, which the editor holds
    // to typed_max.
    char number[typed_max + 1];
    int n = 0, digits = 0;
    bool point = false;
    for (int i = 0; typed[i] != '\0'; ++i) {
        const char c = typed[i];
        if (c == '-' && n == 0) {
            number[n++] = c;
        } else if (c >= '0' && c <= '9') {
            number[n++] = c;
            ++digits;
        } else if (c == '.' && !point) {
            number[n++] = c;
            point = true;
        } else {
            // The rest is ignored: "1.5x2" gives 1.5 and "1.2.3" gives 1.2.
            break;
        }
    }
    number[n] = '\0';
    // A lone "-" or "." is refused here, leaving the caller's x as it was.
    if (digits == 0) {
        return false;
    }
    x = std::strtod(number, nullptr);
    return true;
}

} // namespace

landmark_list trace_landmarks(values vals, int eqnum, int zoom) {
    const double edge = static_cast<double>(grid_half) / zoom;
    return find_landmarks(vals, stored_equations(eqnum), -edge, edge);
}

int next_landmark(const landmark_list& list, int mark, float x, int way) {
    // Moving by index reaches every landmark that shares an x; a search by x would find the same
    // one again.
    if (mark >= 0) {
        const int next = mark + way;
        return next >= 0 && next < list.count ? next : -1;
    }
    if (way > 0) {
        for (int i = 0; i < list.count; ++i) {
            // Equality counts, so a marker that came to this x by plain steps can still land on
            // the landmark there.
            if (list.at[i].x >= x) {
                return i;
            }
        }
        return -1;
    }
    for (int i = list.count - 1; i >= 0; --i) {
        if (list.at[i].x <= x) {
            return i;
        }
    }
    return -1;
}

void landmark_text(landmark m, bool on_grid, char (&text)[TRACE_TEXT_SIZE]) {
    char name[24];
    if (m.kind == landmark_meets) {
        std::snprintf(name, sizeof name, "meets y%d", m.other_slot + 1);
    } else {
        std::snprintf(name, sizeof name, "%s", landmark_name(m.kind));
    }
    char xs[NUMBER_TEXT_SIZE], ys[NUMBER_TEXT_SIZE];
    number_text(static_cast<float>(m.x), xs);
    number_text(static_cast<float>(m.y), ys);
    // At most 11 + 7 + 10 + 7 + 10 + 14 characters: it always fits.
    if (std::snprintf(text, sizeof text, "%s   x = %s   y = %s%s", name, xs, ys,
                      on_grid ? "" : ", off the grid") < 0) {
        text[0] = '\0';
    }
}

int tenth_beside(double x, int way) {
    const double t = x * 10.0;
    const double whole = std::round(t);
    // A float x such as 0.7 lies a hair off its tenth: it stands on it.
    const bool on_tenth = std::fabs(t - whole) < 1e-4;
    // Going right, 1.234 gives 12 + 1 = 13; going left, 13 - 1 = 12. The float 0.7 is slightly
    // under 7 tenths, so without the rounding a step right would give 7 again instead of 8.
    const double from = on_tenth ? whole : (way > 0 ? std::floor(t) : std::ceil(t));
    return static_cast<int>(from) + way;
}

bool starts_typed_x(int key) {
    return (key >= '0' && key <= '9') || key == '-' || key == '.';
}

bool read_typed_x(int first, double& x) {
    const char start[2] = {static_cast<char>(first), '\0'};
    return read_typed_x_from(start, x);
}

bool read_typed_x_from(const char* start, double& x) {
    char typed[typed_max + 1] = {};
    int n = 0;
    while (n < typed_max && start[n] != '\0') {
        typed[n] = start[n];
        ++n;
    }
    show_typing(typed);
    for (;;) {
        const int key = getch();
        if (key == KEY_ESC) {
            return false;
        }
        if (key == KEY_EXTENDED) {
            // An extended key arrives as two codes; the second, left unread, would be taken as a
            // typed character.
            getch();
            refuse_beep();
        } else if (key == KEY_ENTER) {
            if (leading_number(typed, x)) {
                return true;
            }
            // The text stays as typed, so it can be corrected.
            refuse_beep();
        } else if (key == KEY_BACKSPACE) {
            if (n > 0) {
                typed[--n] = '\0';
                show_typing(typed);
            }
        } else if (typable(key) && n < typed_max) {
            typed[n++] = static_cast<char>(key);
            typed[n] = '\0';
            show_typing(typed);
        } else {
            // A typable key also ends here once the text is full.
            refuse_beep();
        }
    }
}
