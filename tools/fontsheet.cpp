// curvana-fontsheet FILE.png: draws every face at every size the program's
// screens use, each with every printable character, and writes the screen
// as a PNG, to look at the fonts side by side.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/devices/device.h"
#include "platform/host/screen_png.h"
#include "platform/screen/graphics.h"

namespace {

struct style {
    int font, size;
    const char* where;
};

// Every font and size a screen draws text in, and where.
const style used_styles[] = {
    {0, 1, "status, help"}, {0, 2, "help menu"},    {0, 4, "topic title"}, {0, 5, "help menu"},
    {2, 1, "axis <20"},     {2, 2, "axis >=20"},    {2, 4, "banner, FAQ"}, {2, 5, "general help"},
    {2, 6, "menu, help"},   {5, 2, "axis letters"}, {7, 1, "powers"},      {7, 3, "panel"},
};

// Every printable character, wrapped at the screen's edge; the big console
// sizes show only the words the help screens draw in them.
int draw_style(const style& s, int y) {
    settextstyle(0, 0, 1);
    setcolor(8);
    std::string tag = std::to_string(s.font) + "/" + std::to_string(s.size);
    outtextxy(0, y, tag.c_str());
    outtextxy(0, y + 9, s.where);
    settextstyle(s.font, 0, s.size);
    setcolor(15);
    // The panel's face is set in rows 1.3 boxes apart, its descenders
    // reaching below the box; every other face keeps inside its box.
    const int h = textheight("X"), left = 104;
    const int pitch = s.font == 7 && s.size > 1 ? static_cast<int>(1.3 * h) : h;
    std::string text = "Help Curvana";
    if (s.font != 0 || s.size < 4) {
        text.clear();
        for (char c = ' '; c <= '~'; ++c) {
            text += c;
        }
    }
    int x = left, top = y;
    for (char c : text) {
        char one[2] = {c, 0};
        if (x + textwidth(one) > SCREEN_WIDTH - 2) {
            x = left;
            y += pitch;
        }
        outtextxy(x, y, one);
        x += textwidth(one);
    }
    // the box top of the first line, to show the blank rows above the capitals
    setcolor(4);
    line(left - 4, top, left - 2, top);
    return std::max(y + pitch, top + 18) + 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: curvana-fontsheet FILE.png\n");
        return 2;
    }
    int driver = 9, mode = 2;
    initgraph(&driver, &mode, "");
    int y = 2; // a margin above the first line
    for (const style& s : used_styles) {
        y = draw_style(s, y);
    }
    static unsigned char shown[SCREEN_WIDTH * SCREEN_HEIGHT];
    shown_picture(shown);
    std::FILE* f = std::fopen(argv[1], "wb");
    bool ok = f && write_screen_png(f, shown);
    ok = f && std::fclose(f) == 0 && ok;
    closegraph();
    if (!ok) {
        std::fprintf(stderr, "curvana-fontsheet: could not write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
