// The indexed screen: its pixels and the record of what changed, the
// graphics mode, the drawing state and the colours as they are shown. All of
// it is plain memory work; the device shows the screen when the console
// calls it.
#include "platform/screen/pixels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/devices/device.h"
#include "platform/screen/graphics.h"

namespace {

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;

struct graphics_state {
    unsigned char pixels[W * H] = {};
    bool open = false;
    char reason[256] = "the graphics mode was never opened";
    // For each row, the blocks of columns whose pixels changed since the
    // device last took them, and whether any did: a present looks at
    // nothing else.
    screen_blocks changed[H] = {};
    bool any_changed = false;
    // The drawing settings; opening the mode sets them to these values.
    struct settings {
        int color = 15;
        int background = 0;
        int line_style = 0; // 0 solid, 1 dotted
        int thickness = 1;  // 1 or 3
        int fill_pattern = 1;
        int fill_color = 15;
        int pen_x = 0;
        int pen_y = 0;
    } set;
};
graphics_state gs;

// Runs of a row are stored a block of columns at a time: each block whose
// pixels differ is written and noted.
template <typename differs, typename write>
void store_by_blocks(int x, int y, size_t n, differs differ, write put) {
    size_t done = 0;
    while (done < n) {
        long long column = x + static_cast<long long>(done);
        size_t part = std::min(n - done, static_cast<size_t>(SCREEN_BLOCK - column % SCREEN_BLOCK));
        if (differ(done, part)) {
            put(done, part);
            gs.changed[y] |= screen_blocks{1} << (column / SCREEN_BLOCK);
            gs.any_changed = true;
        }
        done += part;
    }
}

void mark_all_rows() {
    for (screen_blocks& row : gs.changed) {
        row = screen_all_blocks;
    }
    gs.any_changed = true;
}

// The whole screen to colour 0.
void clear_pixels() {
    for (int y = 0; y < H; ++y) {
        fill_run(0, y, 0, W);
    }
}

} // namespace

void store_run(int x, int y, const unsigned char* src, size_t n) {
    unsigned char* dst = gs.pixels + static_cast<size_t>(y) * W + x;
    store_by_blocks(
        x, y, n, [&](size_t at, size_t part) { return std::memcmp(dst + at, src + at, part) != 0; },
        [&](size_t at, size_t part) { std::memcpy(dst + at, src + at, part); });
}

void fill_run(int x, int y, unsigned char c, size_t n) {
    unsigned char* dst = gs.pixels + static_cast<size_t>(y) * W + x;
    store_by_blocks(
        x, y, n,
        [&](size_t at, size_t part) {
            return std::any_of(dst + at, dst + at + part, [c](unsigned char p) { return p != c; });
        },
        [&](size_t at, size_t part) { std::memset(dst + at, c, part); });
}

pixel_store screen_store() {
    return pixel_store{gs.pixels, gs.changed, &gs.any_changed};
}

drawing_settings drawing_now() {
    return drawing_settings{gs.set.color, gs.set.line_style, gs.set.thickness,
                            gs.set.fill_pattern == 0 ? 0 : gs.set.fill_color};
}

void graphics_require_open() {
    if (gs.open) {
        return;
    }
    // Why first, on standard error: it is the line that says what to do.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", gs.reason);
    std::fflush(stderr);
    std::fputs("Graphics error: Graphics not initialized (use 'initgraph')\n", stdout);
    std::fflush(stdout);
    std::exit(255);
}

// --- the mode and the state ---

void initgraph(int* graphdriver, int* graphmode, const char*) {
    if (!gs.open) {
        char reason[sizeof gs.reason] = {};
        if (!device_open(reason, static_cast<int>(sizeof reason))) {
            reason[sizeof reason - 1] = 0;
            std::snprintf(gs.reason, sizeof gs.reason, "%s",
                          reason[0] ? reason : "the display could not be opened");
            return;
        }
    }
    gs.open = true;
    clear_pixels();
    mark_all_rows(); // a new display shows nothing yet
    gs.set = {};
    text_reset();
    if (graphdriver) {
        *graphdriver = 9;
    }
    if (graphmode) {
        *graphmode = 2;
    }
}

void closegraph() {
    if (gs.open) {
        device_close();
    }
    gs.open = false;
    std::snprintf(gs.reason, sizeof gs.reason, "%s", "the graphics mode was closed");
}

void cleardevice() {
    graphics_require_open();
    clear_pixels();
    gs.set.pen_x = 0;
    gs.set.pen_y = 0;
}

void setbkcolor(int color) {
    int c = colour_number(color);
    if (c != gs.set.background) {
        mark_all_rows(); // every pixel of colour 0 looks different now
    }
    gs.set.background = c;
}

void setcolor(int color) {
    gs.set.color = colour_number(color);
}

int getcolor() {
    return gs.set.color;
}

int getmaxcolor() {
    return 15;
}

int getmaxx() {
    return W - 1;
}

int getmaxy() {
    return H - 1;
}

void setlinestyle(int linestyle, unsigned, int thickness) {
    gs.set.line_style = linestyle == 1 ? 1 : 0;
    gs.set.thickness = thickness == 3 ? 3 : 1;
}

void setfillstyle(int pattern, int color) {
    gs.set.fill_pattern = pattern;
    gs.set.fill_color = colour_number(color);
}

void putpixel(int x, int y, int color) {
    graphics_require_open();
    set_pixel(screen_store(), x, y, static_cast<unsigned char>(colour_number(color)));
}

int getpixel(int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) {
        return 0;
    }
    return gs.pixels[y * W + x];
}

void moveto(int x, int y) {
    gs.set.pen_x = x;
    gs.set.pen_y = y;
}

int getx() {
    return gs.set.pen_x;
}

int gety() {
    return gs.set.pen_y;
}

// --- the device's view ---

const unsigned char* screen_pixels() {
    return gs.pixels;
}

bool screen_take_changed_blocks(screen_blocks changed[SCREEN_HEIGHT]) {
    if (!gs.any_changed) {
        return false;
    }
    std::memcpy(changed, gs.changed, sizeof gs.changed);
    std::memset(gs.changed, 0, sizeof gs.changed);
    gs.any_changed = false;
    return true;
}

bool screen_take_changed_rows(unsigned char changed[SCREEN_HEIGHT]) {
    screen_blocks blocks[SCREEN_HEIGHT];
    if (!screen_take_changed_blocks(blocks)) {
        return false;
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        changed[y] = blocks[y] != 0 ? 1 : 0;
    }
    return true;
}

int shown_colour(int color) {
    int c = colour_number(color);
    return c == 0 ? gs.set.background : c;
}

unsigned palette_rgb(int color) {
    static const unsigned palette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return palette[colour_number(color)];
}

unsigned paper_rgb(int color) {
    // Dark on white: the ground white, the grid mid grey, the axes, their
    // numbers' white and the dots' red black, each bright slot colour a dark
    // one of its hue (at least 4.5 : 1 against white), the dark grey of
    // panels and shadows light.
    static const unsigned paper[16] = {
        0xFFFFFF, 0x0000AA, 0x00AA00, 0x00AAAA, 0x000000, 0xAA00AA, 0xAA5500, 0x808080,
        0xC0C0C0, 0x1A3AC0, 0x1A7A1A, 0x007575, 0xB00000, 0x990099, 0x707000, 0x000000,
    };
    return paper[colour_number(color)];
}
