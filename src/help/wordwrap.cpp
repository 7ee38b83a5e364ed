// Word-wrapped text renderer and star fields.
#include "help/wordwrap.h"

#include <cstdlib>

#include "platform/screen/graphics.h"

namespace {

// A word piece holds at most this many characters, its ending space included.
constexpr int piece_max = 40;

// Why a piece ended, besides a plain space or a full piece.
enum end_mark { mark_none, mark_line_feed, mark_tab, mark_end };

// Pen positions are kept wider than int so that no text, however long,
// can overflow them; drawing places are clamped far below the screen.
constexpr long long pen_limit = 1 << 20;

int clamp_pen(long long v) {
    if (v > pen_limit) {
        return static_cast<int>(pen_limit);
    }
    if (v < -pen_limit) {
        return static_cast<int>(-pen_limit);
    }
    return static_cast<int>(v);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A colour code is '~', one or two decimal digits and a closing '~'. Returns
// the length of the code at s (4 or 3) and its number, or 0 when s does not
// start one: such a '~' is an ordinary character. Reads no further than the
// closing '~' or the first character that cannot belong to a code, so it
// never passes the end of the text.
int colour_code_at(const char* s, int* number) {
    if (s[0] != '~' || !is_digit(s[1])) {
        return 0;
    }
    if (s[2] == '~') {
        *number = s[1] - '0';
        return 3;
    }
    if (is_digit(s[2]) && s[3] == '~') {
        *number = (s[1] - '0') * 10 + (s[2] - '0');
        return 4;
    }
    return 0;
}

// Reads the next word piece from `read` into piece (zero-terminated): up to
// and including a space, or piece_max characters. A line feed, a tab or the
// end of the text ends the piece as a space and is returned; the end is not
// stepped over. Colour codes on the way set the colour, except on the
// shadow pass (base colour dark grey, as a shadow high contrast leaves out
// or not), which keeps its one colour.
end_mark read_piece(const char*& read, char (&piece)[piece_max + 1], int base) {
    int len = 0;
    end_mark mark = mark_none;
    do {
        int number = 0;
        int code = colour_code_at(read, &number);
        if (code > 0) {
            read += code;
            if (base != DARK_GREY && base != shadow_colour(DARK_GREY)) {
                setcolor(number);
            }
        }
        // The character after a code is taken as it is, even a '~'.
        char c = *read;
        if (c == '\n' || c == '\t' || c == '\0') {
            mark = c == '\n' ? mark_line_feed : c == '\t' ? mark_tab : mark_end;
            c = ' ';
        }
        piece[len++] = c;
        if (mark != mark_end) {
            ++read;
        }
    } while (piece[len - 1] != ' ' && len < piece_max);
    piece[len] = '\0';
    return mark;
}

} // namespace

void wordwrap(const char* str, int min, int max, int ycoord) {
    wordwrap_spaced(str, min, max, ycoord, textheight("X"));
}

void wordwrap_spaced(const char* str, int min, int max, int ycoord, int line_pitch) {
    long long x = min;
    long long y = ycoord;
    const int base = getcolor();
    const long long line_height = line_pitch;
    const long long tab_advance = textwidth("XXXX");
    // Pieces that start this far below the screen cannot show any pixel; they
    // are still laid out (and coloured) but not handed to the font.
    const long long hidden_below = getmaxy() + 1 + 4 * line_height;

    const char* read = str;
    while (*read != '\0') {
        char piece[piece_max + 1];
        setcolor(base);
        const end_mark mark = read_piece(read, piece, base);

        long long width = textwidth(piece);
        if (x + width > max) {
            y += line_height;
            x = min;
        }
        if (y < hidden_below) {
            outtextxy(clamp_pen(x), clamp_pen(y), piece);
        }
        x += width;

        if (mark == mark_line_feed) {
            y += line_height;
            x = min;
        } else if (mark == mark_end) {
            return;
        } else if (mark == mark_tab) {
            x += tab_advance;
        }
    }
}

void stars(int num) {
    for (int i = 0; i < num; ++i) {
        int color = std::rand() % getmaxcolor();
        int y = std::rand() % getmaxy();
        int x = std::rand() % getmaxx();
        putpixel(x, y, shadow_colour(color));
    }
}
