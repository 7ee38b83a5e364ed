// The indexed screen: its pixels and the record of what changed, the
// graphics mode, the drawing state and the colours as they are shown. All of
// it is plain memory work; the device shows the screen when the console
// calls it.
#include "platform/screen/pixels.h"

#include <algorithm>
#include <cmath>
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
    // The same screen as high contrast shows it.
    unsigned char high[W * H] = {};
    bool high_shown = false;
    bool open = false;
    char reason[256] = "the graphics mode was never opened";
    // For each row, the blocks of columns whose pixels changed since the
    // device last took them, and whether any did: a present looks at
    // nothing else.
    screen_blocks changed[H] = {};
    bool any_changed = false;
    // The drawing settings; opening the mode sets them to these values.
    struct settings {
        int color = 15; // as given to setcolor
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

// Runs of a row are stored a block of columns at a time into one mode's
// pixels: each block whose pixels differ is written, and noted when that
// mode is the one shown.
template <typename differs, typename write>
void store_by_blocks(int x, int y, size_t n, bool shown, differs differ, write put) {
    size_t done = 0;
    while (done < n) {
        long long column = x + static_cast<long long>(done);
        size_t part = std::min(n - done, static_cast<size_t>(SCREEN_BLOCK - column % SCREEN_BLOCK));
        if (differ(done, part)) {
            put(done, part);
            if (shown) {
                gs.changed[y] |= screen_blocks{1} << (column / SCREEN_BLOCK);
                gs.any_changed = true;
            }
        }
        done += part;
    }
}

void copy_run(unsigned char* plane, bool shown, int x, int y, const unsigned char* src, size_t n) {
    unsigned char* dst = plane + static_cast<size_t>(y) * W + x;
    store_by_blocks(
        x, y, n, shown,
        [&](size_t at, size_t part) { return std::memcmp(dst + at, src + at, part) != 0; },
        [&](size_t at, size_t part) { std::memcpy(dst + at, src + at, part); });
}

void set_run(unsigned char* plane, bool shown, int x, int y, unsigned char c, size_t n) {
    unsigned char* dst = plane + static_cast<size_t>(y) * W + x;
    store_by_blocks(
        x, y, n, shown,
        [&](size_t at, size_t part) {
            return std::any_of(dst + at, dst + at + part, [c](unsigned char p) { return p != c; });
        },
        [&](size_t at, size_t part) { std::memset(dst + at, c, part); });
}

// WCAG's relative luminance of a 0xRRGGBB colour.
double luminance(unsigned rgb) {
    auto channel = [](unsigned v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) +
           0.0722 * channel(rgb & 0xFF);
}

// Black or white, whichever stands out more from a colour as shown.
int black_or_white(unsigned rgb) {
    const double l = luminance(rgb);
    return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? BLACK : WHITE;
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
    unsigned char normal[W];
    unsigned char high[W];
    for (size_t i = 0; i < n; ++i) {
        normal[i] = static_cast<unsigned char>(src[i] & 15);
        high[i] = static_cast<unsigned char>(src[i] >> 4);
    }
    copy_run(gs.pixels, !gs.high_shown, x, y, normal, n);
    copy_run(gs.high, gs.high_shown, x, y, high, n);
}

void fill_run(int x, int y, unsigned char c, size_t n) {
    set_run(gs.pixels, !gs.high_shown, x, y, static_cast<unsigned char>(c & 15), n);
    set_run(gs.high, gs.high_shown, x, y, static_cast<unsigned char>(c >> 4), n);
}

unsigned char stored_pixel(int x, int y) {
    const size_t i = static_cast<size_t>(y) * W + x;
    return static_cast<unsigned char>(gs.pixels[i] | gs.high[i] << 4);
}

pixel_store screen_store() {
    return pixel_store{gs.pixels, gs.high, gs.changed, &gs.any_changed, gs.high_shown};
}

drawing_settings drawing_now() {
    return drawing_settings{stored_colour(gs.set.color), gs.set.line_style, gs.set.thickness,
                            gs.set.fill_pattern == 0 ? 0 : stored_colour(gs.set.fill_color)};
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
    gs.set.color = stored_colour(color) >> 4 == colour_number(color) ? colour_number(color) : color;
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
    gs.set.fill_color =
        stored_colour(color) >> 4 == colour_number(color) ? colour_number(color) : color;
}

void putpixel(int x, int y, int color) {
    graphics_require_open();
    set_pixel(screen_store(), x, y, stored_colour(color));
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
    return gs.high_shown ? gs.high : gs.pixels;
}

const unsigned char* normal_pixels() {
    return gs.pixels;
}

// --- high contrast ---

bool high_contrast() {
    return gs.high_shown;
}

void set_high_contrast(bool on) {
    if (on != gs.high_shown) {
        gs.high_shown = on;
        mark_all_rows();
    }
}

const char* high_contrast_switch() {
    set_high_contrast(!gs.high_shown);
    return gs.high_shown ? "High contrast on" : "High contrast off";
}

int contrasting_colour(int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) {
        return WHITE;
    }
    const size_t i = static_cast<size_t>(y) * W + x;
    auto rgb_in = [](bool high, int c) {
        const int shown = c == 0 && !high ? gs.set.background : c;
        return high ? high_palette_rgb(shown) : normal_palette_rgb(shown);
    };
    return contrast_pair(black_or_white(rgb_in(false, gs.pixels[i])),
                         black_or_white(rgb_in(true, gs.high[i])));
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

// High contrast keeps a black ground whatever the background colour.
int shown_colour(int color) {
    int c = colour_number(color);
    return c == 0 && !gs.high_shown ? gs.set.background : c;
}

int normal_shown_colour(int color) {
    int c = colour_number(color);
    return c == 0 ? gs.set.background : c;
}

unsigned normal_palette_rgb(int color) {
    static const unsigned palette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return palette[colour_number(color)];
}

// Every colour but black at 4.5 : 1 or more against black, each hue kept
// and the dark colours a step below their bright ones.
unsigned high_palette_rgb(int color) {
    static const unsigned palette[16] = {
        0x000000, 0x7878FF, 0x30C030, 0x20C0C0, 0xF04848, 0xE050E0, 0xD08020, 0xC8C8C8,
        0x9A9A9A, 0xA0A0FF, 0x70FF70, 0x70FFFF, 0xFF8C8C, 0xFF90FF, 0xFFFF60, 0xFFFFFF,
    };
    return palette[colour_number(color)];
}

unsigned palette_rgb(int color) {
    return gs.high_shown ? high_palette_rgb(color) : normal_palette_rgb(color);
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
