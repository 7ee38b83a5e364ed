// The help menu, the topic screens and the reading of the help files.
#include "help/help.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "help/wordwrap.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "platform/host/datafile.h"
#include "platform/screen/graphics.h"

namespace {

constexpr int ctrl_z = ctrl_key('z');

// Reads one whole key: an extended key's scan code is read with its leading
// zero, so that it cannot reach the next screen as a key of its own.
int read_key() {
    int key = getch();
    if (key == KEY_EXTENDED) {
        getch();
    }
    return key;
}

void cannot_open(const char* filename) {
    std::printf("Cannot open file %s\n", filename);
    std::fflush(stdout);
}

} // namespace

void help_procedure() {
    for (;;) {
        cleardevice();
        draw_help();
        int opt = help_select();
        if (opt < 0 || opt > 3) {
            return;
        }
        help_branch(opt);
    }
}

void draw_help() {
    setbkcolor(BLACK);
    stars(500);

    // A green shadow 3 pixels down and right, then the light green front.
    const int anchors[2] = {203, 200};
    const int colours[2] = {shadow_colour(GREEN), LIGHT_GREEN};
    int x = 0;
    int y = 0;
    for (int pass = 0; pass < 2; ++pass) {
        x = anchors[pass];
        y = anchors[pass];
        setcolor(colours[pass]);
        setlinestyle(0, 0, 3);
        settextstyle(0, 0, 2);
        line(x - 25, y - 50, x - 75, getmaxy());
        line(x - 50, y - 25, getmaxx(), y - 25);
        const char* items[4] = {"1.Introduction", "2.General Help", "3.FAQ", "4.About"};
        for (const char* item : items) {
            outtextxy(x, y, item);
            y += textheight("X") + 10;
        }
        int w = 13 * textwidth("X");
        line(x + w + 25, y + 50, x + w + 75, 0);
        line(x + w + 50, y + 25, 0, y + 25);
    }

    settextstyle(0, 0, 0);
    setcolor(LIGHT_GREY);
    outtextxy(x - 25, y, "Press the number of your choice");

    settextstyle(0, 0, 5);
    setcolor(shadow_colour(DARK_GREY));
    outtextxy(79, 79, "Help");
    outtextxy(304, 404, "Curvana");
    setcolor(WHITE);
    outtextxy(75, 75, "Help");
    outtextxy(300, 400, "Curvana");
}

int help_select() {
    int key = read_key();
    if (key >= '1' && key <= '4') {
        return key - '1';
    }
    return KEY_ESC;
}

void help_branch(int opt) {
    switch (opt) {
    case 0:
        help_topic_display("Introduction", "intro.hlp", 6);
        break;
    case 1:
        help_topic_display("General Help", "general.hlp", 5);
        break;
    case 2:
        help_topic_display("FAQ", "faq.hlp", 4);
        break;
    case 3:
        help_topic_display("About", "about.hlp", 6);
        break;
    default:
        break;
    }
}

// The 9-pixel lines of the small font at size 4 would put the shadow of a
// descender, 2 pixels down, on the capitals of the next line.
int help_body_pitch() {
    return std::max(textheight("X"), 11);
}

void help_topic_display(const char* title, const char* filename, int txtsize) {
    cleardevice();
    setbkcolor(BROWN);
    stars(1000);

    settextstyle(0, 1, 4);
    setcolor(LIGHT_GREY);
    outtextxy(textheight("X") + 5, 240 - textwidth(title) / 2, title);
    setlinestyle(0, 0, 3);
    int rule = textheight("X") + 10;
    line(rule, 0, rule, getmaxy());

    settextstyle(2, 0, txtsize);
    const int pitch = help_body_pitch();
    char* text = load_file(filename);
    if (text != nullptr) {
        setcolor(shadow_colour(DARK_GREY));
        wordwrap_spaced(text, 102, 602, 12, pitch);
        setcolor(YELLOW);
        wordwrap_spaced(text, 100, 600, 10, pitch);
    }
    read_key();
    std::free(text);
}

char* load_file(const char* filename) {
    // The file is read by its size, so a FIFO, a device or a huge file named
    // like a help file is refused at once instead of blocking or being
    // counted byte by byte.
    std::string bytes;
    if (read_data_file(filename, help_file_limit, bytes).status != FILE_READ_OK) {
        cannot_open(filename);
        return nullptr;
    }
    const long count = filesize(bytes.data(), bytes.size());
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(count) + 1));
    if (text == nullptr) {
        cannot_open(filename);
        return nullptr;
    }
    // The same text reading as the count: carriage returns dropped, a Ctrl-Z
    // ends the text.
    long n = 0;
    for (char c : bytes) {
        if (c == ctrl_z) {
            break;
        }
        if (c != '\r') {
            text[n++] = c;
        }
    }
    text[n] = '\0';
    return text;
}

long filesize(const char* bytes, size_t size) {
    long count = 0;
    for (size_t i = 0; i < size && bytes[i] != ctrl_z; ++i) {
        count += bytes[i] != '\r';
    }
    return count;
}
