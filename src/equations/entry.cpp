// Typing and editing one equation text on the graphics screen: a blinking
// underscore cursor, admitted characters drawn at once, Backspace erasing the
// last one, every other key refused with a beep.
#include "equations/entry.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "equations/slots.h"
#include "platform/console.h"
#include "shell/status.h"

namespace {

bool admitted(char c) {
    return (c >= '0' && c <= '9') || c == 'x' || c == '-' || c == '+' || c == '.';
}

void refuse_beep() {
    sound(600);
    delay(50);
    nosound();
}

// The cursor, drawn at the pen's place in the given colour; the pen stays.
void draw_cursor(int x, int y, int color) {
    setcolor(color);
    outtextxy(x, y, "_");
}

} // namespace

textsettingstype defsize() {
    static int first_time = 1;
    static textsettingstype textstyle;
    if (first_time) {
        gettextsettings(&textstyle);
        first_time = 0;
    }
    settextstyle(textstyle.font, textstyle.direction, textstyle.charsize);
    return textstyle;
}

void change_font_size(const char* word, const char* buffer) {
    textsettingstype def = defsize();
    if (def.charsize > 1) {
        size_t len = std::strlen(word);
        unsigned char c = static_cast<unsigned char>(buffer[0]);
        if (len >= 2 && std::tolower(static_cast<unsigned char>(word[len - 2])) == 'x' &&
            std::isdigit(c)) {
            settextstyle(def.font, def.direction, 1);
        }
    }
}

void get_equation(char* word, int bgcolor) {
    int ctr = static_cast<int>(std::strlen(word));
    if (ctr > 0) {
        quick_help("You have chosen to Edit this equation. Use BACKSPACE to delete a character.");
    } else {
        quick_help("Type the equation as you would write it, without any special characters.");
    }

    char buffer[2] = {ctr > 0 ? word[ctr - 1] : '\0', '\0'};
    int xcoord = getx();
    int ycoord = gety();
    int color = getcolor();

    struct time now {};
    struct time ref {};
    gettime(&now);
    gettime(&ref);

    for (;;) {
        change_font_size(word, buffer);

        gettime(&now);
        float dif = std::fabs(static_cast<float>(now.ti_hund) - static_cast<float>(ref.ti_hund));
        if (dif < 10) {
            draw_cursor(xcoord, ycoord, color);
        } else {
            draw_cursor(xcoord, ycoord, bgcolor);
            if (dif > 20) {
                gettime(&ref);
            }
        }

        if (!kbhit()) {
            continue;
        }
        draw_cursor(xcoord, ycoord, bgcolor);
        setcolor(color);
        buffer[0] = static_cast<char>(getch());

        if (buffer[0] == 8) {
            if (ctr > 0) {
                // Erase by drawing the last character again in the background
                // colour, at the size it was shown.
                setcolor(bgcolor);
                --ctr;
                buffer[0] = word[ctr];
                change_font_size(word, buffer);
                word[ctr] = '\0';
                xcoord -= textwidth(buffer);
                moveto(xcoord, ycoord);
                outtext(buffer);
                moveto(xcoord, ycoord);
            }
        } else if (buffer[0] == 13) {
            word[ctr] = '\0';
            return;
        } else if (admitted(buffer[0]) && ctr < EQUATION_MAX) {
            word[ctr] = buffer[0];
            ++ctr;
            word[ctr] = '\0';
            change_font_size(word, buffer);
            moveto(xcoord, ycoord);
            outtext(buffer);
            xcoord = getx();
            ycoord = gety();
        } else {
            refuse_beep();
        }
    }
}
