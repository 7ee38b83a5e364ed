// The status line (one message at a time in a raised bar at the bottom of the
// screen) and the about banner under it.
#include "shell/status.h"

#include "platform/devices/console.h"
#include "platform/screen/geometry.h"
#include "platform/screen/graphics.h"

namespace {

constexpr box status_bar{{10.0f, 430.0f}, {630.0f, 450.0f}};
constexpr coord message_at{15.0f, 437.0f};

// Font 0 characters are 8 pixels wide, so from x = 15 no character past the
// 79th reaches the screen; keeping 80 is enough to erase all of a message.
constexpr int kept_chars = 80;

constexpr const char* warranty_text = "Curvana comes with absolutely no warranty, not even "
                                      "the implied warranty of fitness for a particular purpose.";
constexpr const char* credits_text =
    "Curvana, written by the Curvana developers, curvana@example.org, 2026-12-22";

// The message shown last, empty at program start; only needed to erase it.
char (&last_message())[kept_chars + 1] {
    static char lststr[kept_chars + 1] = "";
    return lststr;
}

} // namespace

void quick_help_forget() {
    last_message()[0] = '\0';
}

void quick_help_draw() {
    setlinestyle(0, 0, 1);
    setfillstyle(1, LIGHT_GREY);
    bar(px(status_bar.top.x), px(status_bar.top.y), px(status_bar.bot.x), px(status_bar.bot.y));
    // Dark outline one pixel down and right, white one pixel up and left
    // (drawn last, so it wins where they cross): the bar looks raised.
    setcolor(DARK_GREY);
    rectangle(px(status_bar.top.x) + 1, px(status_bar.top.y) + 1, px(status_bar.bot.x) + 1,
              px(status_bar.bot.y) + 1);
    setcolor(WHITE);
    rectangle(px(status_bar.top.x) - 1, px(status_bar.top.y) - 1, px(status_bar.bot.x) - 1,
              px(status_bar.bot.y) - 1);
}

void quick_help(const char* string) {
    char(&lststr)[kept_chars + 1] = last_message();
    int color = getcolor();
    textsettingstype saved;
    gettextsettings(&saved);

    settextstyle(0, 0, 1);
    // Repainting the old glyphs in the bar colour erases exactly the old text.
    if (lststr[0] != '\0') {
        setcolor(LIGHT_GREY);
        outtextxy(px(message_at.x), px(message_at.y), lststr);
    }
    setcolor(BLACK);
    outtextxy(px(message_at.x), px(message_at.y), string);

    int n = 0;
    while (n < kept_chars && string[n] != '\0') {
        lststr[n] = string[n];
        ++n;
    }
    lststr[n] = '\0';

    setcolor(color);
    settextstyle(saved.font, saved.direction, saved.charsize);
    announce(string);
}

void about() {
    setcolor(DARK_GREY);
    settextstyle(2, 0, 4);
    int h = textheight("X");
    outtextxy(320 - textwidth(warranty_text) / 2, 470 - 2 * h, warranty_text);
    outtextxy(320 - textwidth(credits_text) / 2, 470 - h, credits_text);
}
