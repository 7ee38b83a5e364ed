// The drawing part of the graphics layer: the indexed screen, the drawing
// state and every primitive but text. All of it is plain memory work; the
// device shows the screen when the console calls it.
#include "platform/screen/graphics.h"
#include "platform/screen/graphics_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/devices/device.h"

namespace {

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;

struct graphics_state {
    unsigned char pixels[W * H] = {};
    bool open = false;
    char reason[256] = "the graphics mode was never opened";
    unsigned generation = 0;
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
    // floodfill's work space, kept between calls
    unsigned char visited[W * H] = {};
    std::vector<int> fill_stack;
};
graphics_state gs;

int colour_number(int c) {
    return ((c % 16) + 16) % 16;
}

// Every pixel write goes through here, store_run or fill_run, so the record
// of changes holds the blocks whose pixels really differ.
inline void store_pixel(long long x, long long y, unsigned char c) {
    unsigned char& p = gs.pixels[y * W + x];
    if (p != c) {
        p = c;
        gs.changed[y] |= screen_blocks{1} << (x / SCREEN_BLOCK);
        gs.any_changed = true;
    }
}

inline void set_pixel(long long x, long long y, unsigned char c) {
    if (static_cast<unsigned long long>(x) < W && static_cast<unsigned long long>(y) < H) {
        store_pixel(x, y, c);
    }
}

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

// Copies n colour numbers into row y from column x.
void store_run(int x, int y, const unsigned char* src, size_t n) {
    unsigned char* dst = gs.pixels + static_cast<size_t>(y) * W + x;
    store_by_blocks(
        x, y, n, [&](size_t at, size_t part) { return std::memcmp(dst + at, src + at, part) != 0; },
        [&](size_t at, size_t part) { std::memcpy(dst + at, src + at, part); });
}

// Sets n pixels of row y from column x to colour c.
void fill_run(int x, int y, unsigned char c, size_t n) {
    unsigned char* dst = gs.pixels + static_cast<size_t>(y) * W + x;
    store_by_blocks(
        x, y, n,
        [&](size_t at, size_t part) {
            return std::any_of(dst + at, dst + at + part, [c](unsigned char p) { return p != c; });
        },
        [&](size_t at, size_t part) { std::memset(dst + at, c, part); });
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

// A line as a walk along its major axis (the one it changes most along):
// the start on both axes, the steps and the run on each.
struct line_walk {
    bool x_major;
    long long a0, b0;     // major and minor axis start
    long long sa, sb;     // step on each axis, -1 or 1
    long long dmaj, dmin; // run on each axis, not negative
};

line_walk walk_of(int x1, int y1, int x2, int y2) {
    long long dx = static_cast<long long>(x2) - x1;
    long long dy = static_cast<long long>(y2) - y1;
    long long adx = dx < 0 ? -dx : dx;
    long long ady = dy < 0 ? -dy : dy;
    bool x_major = adx >= ady;
    return line_walk{x_major,
                     x_major ? x1 : y1,
                     x_major ? y1 : x1,
                     (x_major ? dx : dy) < 0 ? -1 : 1,
                     (x_major ? dy : dx) < 0 ? -1 : 1,
                     x_major ? adx : ady,
                     x_major ? ady : adx};
}

// The steps i0 to i1 of the walk whose major coordinate lies within `margin`
// of the screen; i0 > i1 when there are none.
void near_on_major(const line_walk& w, int margin, long long& i0, long long& i1) {
    long long lo = -margin;
    long long a_hi = (w.x_major ? W : H) - 1 + margin;
    i0 = 0;
    i1 = w.dmaj;
    if (w.sa > 0) {
        i0 = std::max(i0, lo - w.a0);
        i1 = std::min(i1, a_hi - w.a0);
    } else {
        i0 = std::max(i0, w.a0 - a_hi);
        i1 = std::min(i1, w.a0 - lo);
    }
}

// Narrows steps i0 to i1 to those whose minor coordinate is near the screen,
// found roughly and widened; the plot's own bounds check does the rest.
void near_on_minor(const line_walk& w, int margin, long long& i0, long long& i1) {
    long long lo = -margin;
    long long b_hi = (w.x_major ? H : W) - 1 + margin;
    if (w.dmin == 0) {
        if (w.b0 < lo || w.b0 > b_hi) {
            i0 = i1 + 1;
        }
        return;
    }
    double off_lo = static_cast<double>(w.sb > 0 ? lo - w.b0 : w.b0 - b_hi);
    double off_hi = static_cast<double>(w.sb > 0 ? b_hi - w.b0 : w.b0 - lo);
    double ratio = static_cast<double>(w.dmaj) / static_cast<double>(w.dmin);
    double first = std::floor((off_lo - 0.5) * ratio) - 2;
    double last = std::ceil((off_hi + 0.5) * ratio) + 2;
    if (first > static_cast<double>(i0)) {
        i0 = first > static_cast<double>(i1) ? i1 + 1 : static_cast<long long>(first);
    }
    if (last < static_cast<double>(i1)) {
        i1 = last < static_cast<double>(i0) ? i0 - 1 : static_cast<long long>(last);
    }
}

// Walks the pixels of the line from (x1, y1) to (x2, y2), both ends included,
// calling plot(x, y, i) for the i-th pixel from the start, but only for the
// pixels that lie within `margin` of the screen. Far-away ends cost nothing:
// the walk starts where the line comes near the screen.
template <class Plot> void walk_line(int x1, int y1, int x2, int y2, int margin, Plot plot) {
    if (x1 == x2 && y1 == y2) {
        plot(x1, y1, 0);
        return;
    }
    const line_walk w = walk_of(x1, y1, x2, y2);
    long long i0 = 0, i1 = 0;
    near_on_major(w, margin, i0, i1);
    if (i0 > i1) {
        return;
    }
    near_on_minor(w, margin, i0, i1);
    if (i0 > i1) {
        return;
    }
    // Minor offset at step i: floor((2 i dmin + dmaj) / (2 dmaj)).
    long long two_maj = 2 * w.dmaj, two_min = 2 * w.dmin;
    __int128 num = static_cast<__int128>(2) * i0 * w.dmin + w.dmaj;
    long long k = static_cast<long long>(num / two_maj);
    long long rem = static_cast<long long>(num % two_maj);
    for (long long i = i0; i <= i1; ++i) {
        long long a = w.a0 + w.sa * i;
        long long b = w.b0 + w.sb * k;
        if (w.x_major) {
            plot(a, b, i);
        } else {
            plot(b, a, i);
        }
        rem += two_min;
        if (rem >= two_maj) {
            rem -= two_maj;
            ++k;
        }
    }
}

// A line in the current style: dotted lines are 2 pixels on, 2 off from the
// first pixel; thick lines add the pixels across the line's main direction.
void styled_line(int x1, int y1, int x2, int y2) {
    auto c = static_cast<unsigned char>(gs.set.color);
    bool dotted = gs.set.line_style == 1;
    if (gs.set.thickness != 3) {
        walk_line(x1, y1, x2, y2, 0, [&](long long x, long long y, long long i) {
            if (!dotted || (i & 3) < 2) {
                set_pixel(x, y, c);
            }
        });
        return;
    }
    long long adx = std::llabs(static_cast<long long>(x2) - x1);
    long long ady = std::llabs(static_cast<long long>(y2) - y1);
    bool across_y = adx >= ady;
    walk_line(x1, y1, x2, y2, 1, [&](long long x, long long y, long long i) {
        if (dotted && (i & 3) >= 2) {
            return;
        }
        if (across_y) {
            set_pixel(x, y - 1, c);
            set_pixel(x, y, c);
            set_pixel(x, y + 1, c);
        } else {
            set_pixel(x - 1, y, c);
            set_pixel(x, y, c);
            set_pixel(x + 1, y, c);
        }
    });
}

// The thin outline of a circle: one pixel per row where the outline is
// steep, one per column where it is flat, each at the rounded distance.
void thin_circle(long long cx, long long cy, long long r, unsigned char c) {
    double rr = static_cast<double>(r) * static_cast<double>(r);
    long long limit = static_cast<long long>(static_cast<double>(r) * 0.70710678118654752) + 1;
    while (limit > 0 && 2.0 * static_cast<double>(limit) * static_cast<double>(limit) > rr) {
        --limit;
    }
    // rows: the left and right sides
    long long d_lo = std::max(-limit, -cy), d_hi = std::min(limit, H - 1 - cy);
    for (long long d = d_lo; d <= d_hi; ++d) {
        double dd = static_cast<double>(d);
        long long x = std::llround(std::sqrt(rr - dd * dd));
        set_pixel(cx - x, cy + d, c);
        set_pixel(cx + x, cy + d, c);
    }
    // columns: the top and bottom
    d_lo = std::max(-limit, -cx);
    d_hi = std::min(limit, W - 1 - cx);
    for (long long d = d_lo; d <= d_hi; ++d) {
        double dd = static_cast<double>(d);
        long long y = std::llround(std::sqrt(rr - dd * dd));
        set_pixel(cx + d, cy - y, c);
        set_pixel(cx + d, cy + y, c);
    }
}

// The ring of radii r - 1 to r + 1: every pixel whose distance from the
// centre lies in [r - 1.5, r + 1.5), the inner bound dropped for r <= 1.
void thick_circle(long long cx, long long cy, long long r, unsigned char c) {
    long long reach = r + 2;
    long long x_lo = std::max(0LL, cx - reach), x_hi = std::min<long long>(W - 1, cx + reach);
    long long y_lo = std::max(0LL, cy - reach), y_hi = std::min<long long>(H - 1, cy + reach);
    __int128 inner = r >= 2 ? static_cast<__int128>(2 * r - 3) * (2 * r - 3) : 0;
    __int128 outer = static_cast<__int128>(2 * r + 3) * (2 * r + 3);
    for (long long y = y_lo; y <= y_hi; ++y) {
        __int128 dy = y - cy;
        for (long long x = x_lo; x <= x_hi; ++x) {
            __int128 dx = x - cx;
            __int128 d4 = 4 * (dx * dx + dy * dy);
            if (d4 >= inner && d4 < outer) {
                store_pixel(x, y, c);
            }
        }
    }
}

int fill_colour_now() {
    return gs.set.fill_pattern == 0 ? 0 : gs.set.fill_color;
}

// The stored header of a saved rectangle: width and height.
constexpr unsigned IMAGE_HEADER = 4;
constexpr long long IMAGE_MAX_SIDE = 65535;

void normalise(int& a, int& b) {
    if (a > b) {
        std::swap(a, b);
    }
}

} // namespace

// --- used by the text part ---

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

namespace {

// A pixel the flood fill has still to reach: not filled yet and not of the
// border colour.
bool fill_open(int x, int y, unsigned char edge) {
    int i = y * W + x;
    return !gs.visited[i] && gs.pixels[i] != edge;
}

// Pushes the start of every open run of row ny between left and right, the
// rows above and below a filled run, for the flood fill to take up.
void seed_row(int ny, int left, int right, unsigned char edge) {
    if (ny < 0 || ny >= H) {
        return;
    }
    bool in_run = false;
    for (int i = left; i <= right; ++i) {
        bool o = fill_open(i, ny, edge);
        if (o && !in_run) {
            gs.fill_stack.push_back(ny * W + i);
        }
        in_run = o;
    }
}

} // namespace

void graphics_touch() {
    ++gs.generation;
}

void graphics_fill(int left, int top, int right, int bottom, int color) {
    int l = std::max(left, 0), r = std::min(right, W - 1);
    int t = std::max(top, 0), b = std::min(bottom, H - 1);
    if (l > r || t > b) {
        return;
    }
    for (int y = t; y <= b; ++y) {
        fill_run(l, y, static_cast<unsigned char>(color),
                 static_cast<size_t>(r) - static_cast<size_t>(l) + 1);
    }
}

void graphics_thin_line(int x1, int y1, int x2, int y2, int color) {
    auto c = static_cast<unsigned char>(color);
    walk_line(x1, y1, x2, y2, 0, [&](long long x, long long y, long long) { set_pixel(x, y, c); });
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
    ++gs.generation;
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
    ++gs.generation;
}

void setbkcolor(int color) {
    int c = colour_number(color);
    if (c != gs.set.background) {
        mark_all_rows(); // every pixel of colour 0 looks different now
    }
    gs.set.background = c;
    ++gs.generation;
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

// --- primitives ---

void line(int x1, int y1, int x2, int y2) {
    graphics_require_open();
    styled_line(x1, y1, x2, y2);
    ++gs.generation;
}

void rectangle(int left, int top, int right, int bottom) {
    graphics_require_open();
    styled_line(left, top, right, top);
    styled_line(right, top, right, bottom);
    styled_line(right, bottom, left, bottom);
    styled_line(left, bottom, left, top);
    ++gs.generation;
}

void bar(int left, int top, int right, int bottom) {
    graphics_require_open();
    normalise(left, right);
    normalise(top, bottom);
    graphics_fill(left, top, right, bottom, fill_colour_now());
    ++gs.generation;
}

void circle(int x, int y, int radius) {
    graphics_require_open();
    if (radius < 0) {
        return;
    }
    long long r = radius;
    // Nothing to draw when the ring misses the screen entirely.
    if (static_cast<long long>(x) + r + 2 < 0 || static_cast<long long>(x) - r - 2 > W - 1 ||
        static_cast<long long>(y) + r + 2 < 0 || static_cast<long long>(y) - r - 2 > H - 1) {
        return;
    }
    auto c = static_cast<unsigned char>(gs.set.color);
    if (gs.set.thickness == 3) {
        thick_circle(x, y, r, c);
    } else {
        thin_circle(x, y, r, c);
    }
    ++gs.generation;
}

// Scan-line fill of the 4-connected region of pixels other than the border
// colour. An explicit stack holds the runs still to look at, and each pixel
// is taken at most once, so any content ends the fill.
void floodfill(int x, int y, int border) {
    graphics_require_open();
    if (x < 0 || y < 0 || x >= W || y >= H) {
        return;
    }
    auto edge = static_cast<unsigned char>(colour_number(border));
    auto fill = static_cast<unsigned char>(fill_colour_now());
    if (gs.pixels[y * W + x] == edge) {
        return;
    }
    std::memset(gs.visited, 0, sizeof gs.visited);
    std::vector<int>& stack = gs.fill_stack;
    stack.clear();
    stack.push_back(y * W + x);
    while (!stack.empty()) {
        int at = stack.back();
        stack.pop_back();
        int sy = at / W, sx = at % W;
        if (!fill_open(sx, sy, edge)) {
            continue;
        }
        int left = sx, right = sx;
        while (left > 0 && fill_open(left - 1, sy, edge)) {
            --left;
        }
        while (right < W - 1 && fill_open(right + 1, sy, edge)) {
            ++right;
        }
        for (int i = left; i <= right; ++i) {
            gs.visited[sy * W + i] = 1;
        }
        fill_run(left, sy, fill, static_cast<size_t>(right) - static_cast<size_t>(left) + 1);
        seed_row(sy - 1, left, right, edge);
        seed_row(sy + 1, left, right, edge);
    }
    ++gs.generation;
}

void putpixel(int x, int y, int color) {
    graphics_require_open();
    set_pixel(x, y, static_cast<unsigned char>(colour_number(color)));
    ++gs.generation;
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

// --- saved rectangles: a 4-byte header (width and height, 16 bits each,
// low byte first) and the pixels row by row ---

namespace {
void image_extent(int left, int top, int right, int bottom, long long& w, long long& h) {
    w = std::llabs(static_cast<long long>(right) - left) + 1;
    h = std::llabs(static_cast<long long>(bottom) - top) + 1;
    if (w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE ||
        w * h > static_cast<long long>(0xFFFFFFFFu - IMAGE_HEADER)) {
        w = h = 0; // too large to save: an empty image
    }
}
} // namespace

unsigned imagesize(int left, int top, int right, int bottom) {
    long long w, h;
    image_extent(left, top, right, bottom, w, h);
    return static_cast<unsigned>(IMAGE_HEADER + w * h);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (!bitmap) {
        return;
    }
    normalise(left, right);
    normalise(top, bottom);
    long long w, h;
    image_extent(left, top, right, bottom, w, h);
    auto* out = static_cast<unsigned char*>(bitmap);
    out[0] = static_cast<unsigned char>(w & 0xFF);
    out[1] = static_cast<unsigned char>(w >> 8);
    out[2] = static_cast<unsigned char>(h & 0xFF);
    out[3] = static_cast<unsigned char>(h >> 8);
    unsigned char* p = out + IMAGE_HEADER;
    for (long long r = 0; r < h; ++r) {
        long long y = top + r;
        for (long long c = 0; c < w; ++c) {
            long long x = left + c;
            bool on = x >= 0 && x < W && y >= 0 && y < H;
            *p++ = on ? gs.pixels[y * W + x] : 0;
        }
    }
}

void putimage(int left, int top, const void* bitmap, int) {
    graphics_require_open();
    if (!bitmap) {
        return;
    }
    const auto* in = static_cast<const unsigned char*>(bitmap);
    long long w = in[0] | in[1] << 8;
    long long h = in[2] | in[3] << 8;
    const unsigned char* p = in + IMAGE_HEADER;
    long long c0 = std::max(0LL, -static_cast<long long>(left));
    long long c1 = std::min(w, W - static_cast<long long>(left));
    long long r0 = std::max(0LL, -static_cast<long long>(top));
    long long r1 = std::min(h, H - static_cast<long long>(top));
    unsigned char row[W];
    for (long long r = r0; r < r1; ++r) {
        for (long long c = c0; c < c1; ++c) {
            row[c - c0] = static_cast<unsigned char>(p[r * w + c] & 15);
        }
        if (c1 > c0) {
            store_run(static_cast<int>(left + c0), static_cast<int>(top + r), row,
                      static_cast<size_t>(c1 - c0));
        }
    }
    ++gs.generation;
}

void* image_alloc(unsigned size) {
    if (device_image_alloc_fails()) {
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void image_free(void* bitmap) {
    std::free(bitmap);
}

// --- the device's view ---

const unsigned char* screen_pixels() {
    return gs.pixels;
}

int screen_background() {
    return gs.set.background;
}

unsigned screen_generation() {
    return gs.generation;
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

unsigned palette_rgb(int color) {
    static const unsigned palette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return palette[colour_number(color)];
}
