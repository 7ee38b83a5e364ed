// The zoom dialog.
#include "dialogs/zoom.h"

#include <cstdio>
#include <cstdlib>

#include "dialogs/save_under.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "platform/screen/graphics.h"
#include "plot/graph.h"
#include "plot/grid.h"
#include "shell/status.h"

namespace {

constexpr box dialog_box{{200.0f, 200.0f}, {350.0f, 300.0f}};
constexpr box sample_box{{250.0f, 210.0f}, {300.0f, 260.0f}};
constexpr coord txt_coord{230.0f, 275.0f};

// The label drawn last and its n, kept from one opening to the next so that
// the old label can be painted out in the dialog's green.
struct zoom_label {
    short n;
    char text[20];
};

zoom_label& last_label() {
    static zoom_label label{0, ""};
    return label;
}

} // namespace

void zoom_number_forget() {
    last_label() = zoom_label{0, ""};
}

void zoom_sample(short zoom, box sample) {
    const int left = px(sample.top.x), top = px(sample.top.y);
    const int right = px(sample.bot.x), bottom = px(sample.bot.y);
    setfillstyle(1, BLACK);
    bar(left, top, right, bottom);
    setlinestyle(0, 1, 1);
    setcolor(LIGHT_GREY);
    rectangle(left, top, right, bottom);
    if (zoom < 1) {
        return; // no spacing to step by
    }
    for (int x = left; x <= right; x += zoom) {
        line(x, top, x, bottom);
    }
    for (int y = top; y <= bottom; y += zoom) {
        line(left, y, right, y);
    }
}

void zoom_number(short zoom) {
    short& prev_user_zoom = last_label().n;
    char(&str_final)[20] = last_label().text;

    char digits[8];
    settextstyle(0, 0, 0);
    if (prev_user_zoom != 0) {
        setcolor(ground_colour(GREEN)); // the old label, painted out
        std::snprintf(digits, sizeof digits, "%d", prev_user_zoom);
        outtextxy(px(txt_coord.x) - textwidth(digits), px(txt_coord.y), str_final);
    }
    // The dialog only offers divisors of grid_half; a zoom below 1 is read as
    // 1, which also keeps n, and so the label, within its buffer.
    const short n = short(2 * grid_half / (zoom < 1 ? 1 : zoom));
    std::snprintf(digits, sizeof digits, "%d", n);
    std::snprintf(str_final, sizeof str_final, "GRID %dx%d UNITS", n, n);
    setcolor(BLUE);
    // Only the width of the number moves the label, not that of the whole text.
    outtextxy(px(txt_coord.x) - textwidth(digits), px(txt_coord.y), str_final);
    prev_user_zoom = n;
}

void* draw_zoom() {
    const int left = px(dialog_box.top.x), top = px(dialog_box.top.y);
    const int right = px(dialog_box.bot.x), bottom = px(dialog_box.bot.y);
    void* backimage = save_under(left, top, right, bottom);
    if (backimage == nullptr) {
        std::exit(1); // no memory for the save: end at once, graphics left open
    }
    setfillstyle(1, ground_colour(GREEN));
    bar(left, top, right, bottom);
    setlinestyle(0, 1, 1);
    setcolor(RED);
    rectangle(left, top, right, bottom);
    return backimage;
}

short zoom_graph(short zoom) {
    const short opening = zoom;
    short current = zoom;
    void* backimage = draw_zoom();
    zoom_sample(current, sample_box);
    zoom_number(current);
    quick_help("Use Up/Down Arrow Keys to zoom In/Out. ESC to cancel, ENTER to apply change.");

    short chosen = opening;
    for (;;) {
        int key = getch();
        if (key == KEY_EXTENDED) {
            key = getch();
        }
        // The byte is compared as it is: H and P act as the Up and Down keys.
        if (key == KEY_ENTER) {
            chosen = current;
            break;
        }
        if (key == KEY_ESC) {
            chosen = opening;
            break;
        }
        // The next divisor of grid_half up or down, if there is one.
        const int step = key == '+' || key == SCAN_UP ? 1 : key == '-' || key == SCAN_DOWN ? -1 : 0;
        short found = 0;
        for (int d = current + step; step != 0 && d >= 1 && d <= grid_half; d += step) {
            if (grid_half % d == 0) {
                found = short(d);
                break;
            }
        }
        if (found != 0) {
            current = found;
            zoom_sample(current, sample_box);
            zoom_number(current);
        }
    }

    restore_under(px(dialog_box.top.x), px(dialog_box.top.y), backimage);
    return chosen;
}

short zoom_procedure(short zoom, coord mid) {
    const short chosen = zoom_graph(zoom);
    if (chosen != zoom) {
        zoom_apply(chosen, mid);
    }
    return chosen;
}

void zoom_apply(short zoom, coord mid) {
    clear_graph(mid);
    draw_grid(mid, float(zoom));
    graph_all(mid, zoom);
}
