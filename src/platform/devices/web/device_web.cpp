// The web page device: shows the indexed screen in the page's <canvas>,
// scaled by the sharp scaler it shares with the window to fill it in the
// display's own pixels, takes keys from the page's keydown events, reads the
// page's clock and plays the speaker's tones through WebAudio. The page side lives in device_web.js
// (the calls below marked "page") and in the page's own script; every wait yields to the browser
// through Asyncify, so the page stays responsive and an idle program sleeps until the next key or
// the next hundredth of a second.
#include <emscripten.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/devices/console.h"
#include "platform/devices/device.h"
#include "platform/devices/keys.h"
#include "platform/devices/scale/sharp_scale.h"
#include "platform/devices/speech.h"
#include "platform/screen/graphics.h"

// --- page (device_web.js) ---
extern "C" {
// Finds the canvas and its 2D context; false when there is none.
int web_open();
void web_close();
// Tells the page which KeyboardEvent.key gives which key: byte (or
// KEY_EXTENDED and a scan code).
void web_key_entry(const char* key, int byte, int scancode);
// Control codes of Ctrl+A to Ctrl+Z start at this byte.
void web_ctrl_base(int byte);
// Draws `count` rows of RGBA pixels (SCREEN_WIDTH each) from `rgba`, which
// points at row `first`, into the page's unscaled copy of the screen (the
// picture it saves).
void web_upload(const unsigned char* rgba, int first, int count);
// The canvas's size in device pixels: width, height.
void web_canvas_size(int* size);
// Draws the rectangle x, y, w, h of `rgba` (RGBA pixels, `width` a row, the
// canvas's whole picture) into the canvas.
void web_canvas_put(const unsigned char* rgba, int width, int x, int y, int w, int h);
// Keys waiting in the page's queue, and the next of their bytes.
int web_key_count();
int web_pop_key();
// The page's monotonic clock in milliseconds.
double web_now_ms();
// The page's clock of the time of day, in milliseconds since 1970.
double web_day_ms();
// The time of day: hours, minutes, seconds and hundredths.
void web_time_of_day(int* fields);
// Waits up to `ms` milliseconds, waking early when a key arrives (ms < 0:
// until a key arrives).
void web_wait_key(int ms);
// Waits `ms` milliseconds whatever arrives.
void web_sleep(double ms);
// A tone of `hz` starts now, panned from -100 (left) to 100 (right); the
// tone that started last ends after exactly `ms` milliseconds.
void web_tone_start(int hz, int pan);
void web_tone_end(double ms);
// The page's text for screen readers: a message shown, the text of a dialog
// ("" when it closes) and the rows of the values table ("" when it closes).
void web_announce(const char* text);
void web_describe_dialog(const char* text);
void web_describe_values(const char* rows);
// The page's address after its '#' into out (at most size bytes); its whole
// length in bytes, -1 when the address has no '#'.
int web_start_link(char* out, int size);
// Writes the link into the page's address, replacing its history entry.
void web_keep_link(const char* fragment);
// Shows the line under the picture that names what of the address was left
// out.
void web_link_left_out(const char* line);
// Tells the page the 16 colours as the screen shows them and as the
// picture for paper has them (0xRRGGBB each).
void web_paper_colours(const unsigned* screen, const unsigned* paper);
}

namespace {

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;

// Which KeyboardEvent.key gives which of the program's keys. Printable
// characters and Ctrl+letters are worked out by the page.
const key_name web_keys[] = {
    {"Enter", KEY_ENTER, 0},
    {"Escape", KEY_ESC, 0},
    {"Backspace", KEY_BACKSPACE, 0},
    {"Tab", KEY_TAB, 0},
    {"Shift+Tab", -1, SCAN_SHIFT_TAB}, // Tab with Shift held, and its touch key
    {"ArrowUp", -1, SCAN_UP},
    {"ArrowDown", -1, SCAN_DOWN},
    {"ArrowLeft", -1, SCAN_LEFT},
    {"ArrowRight", -1, SCAN_RIGHT},
    {"Home", -1, SCAN_HOME},
    {"End", -1, SCAN_END},
    {"PageUp", -1, SCAN_PGUP},
    {"PageDown", -1, SCAN_PGDN},
    {"Insert", -1, SCAN_INS},
    {"Delete", -1, SCAN_DEL},
    {"F1", -1, SCAN_F1},
    {"F2", -1, SCAN_F2},
    {"F3", -1, SCAN_F3},
    {"F4", -1, SCAN_F4},
    {"F5", -1, SCAN_F5},
    {"F6", -1, SCAN_F6},
    {"F7", -1, SCAN_F7},
    {"F8", -1, SCAN_F8},
    {"F9", -1, SCAN_F9},
    {"F10", -1, SCAN_F10},
    {"F11", -1, SCAN_F11},
    {"F12", -1, SCAN_F12},
};

// Screen columns x0 to x1 and rows y0 to y1 (inclusive) hold every pixel
// that differs from what the canvas shows; none when y0 > y1.
struct screen_area {
    int x0;
    int y0;
    int x1;
    int y1;
};

struct web_state {
    bool open = false;
    // Whether the canvas shows anything of this run yet.
    bool shown_once = false;
    // Hundredths past the current one that nothing on the screen changes
    // without a key, as the program last said.
    unsigned quiet = 1;
    unsigned char rgba[W * H * 4] = {};
    // The tone sounding: when it started and how long the program asked
    // to wait in delay() while it sounded.
    bool tone_on = false;
    double tone_start = 0;
    double delay_asked = 0;
};
web_state web;

// The canvas: the screen scaled to its size, kept whole so that any part
// of it can be sent again.
struct canvas_state {
    bool planned = false;
    scale_plan plan{};
    unsigned char* pixels = nullptr; // plan.width * plan.height RGBA pixels
};
canvas_state canvas;

// The 16 colours as shown (shown_colour), as RGBA pixels (bytes R, G, B, A
// in memory).
colour_table rgba_colours() {
    colour_table t{{}, {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u}};
    for (int c = 0; c < 16; ++c) {
        unsigned rgb = palette_rgb(shown_colour(c));
        t.value[c] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    }
    return t;
}

// What changed since the last present, from the graphics core's record of
// changed blocks; the first present of a run takes the whole screen.
screen_area changed_area() {
    screen_blocks changed[H];
    bool any = screen_take_changed_blocks(changed);
    if (!web.shown_once) {
        return {0, 0, W - 1, H - 1};
    }
    screen_area a{W, H, -1, -1};
    if (!any) {
        return a;
    }
    screen_blocks columns = 0;
    for (int y = 0; y < H; ++y) {
        if (changed[y]) {
            a.y0 = std::min(a.y0, y);
            a.y1 = y;
            columns |= changed[y];
        }
    }
    a.x0 = std::countr_zero(columns) * SCREEN_BLOCK;
    a.x1 = static_cast<int>(std::bit_width(columns)) * SCREEN_BLOCK - 1;
    return a;
}

// Converts the rows into RGBA and hands them to the page's unscaled copy.
void upload(screen_area area, const colour_table& colours) {
    const unsigned char* screen = screen_pixels();
    for (int y = area.y0; y <= area.y1; ++y) {
        for (int x = 0; x < W; ++x) {
            size_t at = static_cast<size_t>(y) * W + x;
            std::memcpy(web.rgba + at * 4, &colours.value[screen[at] & 15], 4);
        }
    }
    size_t from = static_cast<size_t>(area.y0) * W;
    web_upload(web.rgba + from * 4, area.y0, area.y1 - area.y0 + 1);
}

// Makes the scaling tables for the canvas's size when it has changed (a
// fresh canvas is black); true when it did, and the whole picture must be
// drawn again.
bool plan_canvas() {
    int size[2] = {0, 0};
    web_canvas_size(size);
    int w = std::max(1, size[0]);
    int h = std::max(1, size[1]);
    if (canvas.planned && canvas.plan.width == w && canvas.plan.height == h) {
        return false;
    }
    std::free(canvas.pixels);
    canvas.pixels = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(w) * h, 4));
    canvas.planned = canvas.pixels != nullptr;
    if (canvas.planned) {
        plan_scale(w, h, false, canvas.plan);
        // Opaque black around the picture.
        auto* p = reinterpret_cast<uint32_t*>(canvas.pixels);
        std::fill_n(p, static_cast<size_t>(w) * h, 0xFF000000u);
    }
    return true;
}

// Scales the screen area into the canvas: its blocks and their blended
// edges.
void show_scaled(screen_area area, const colour_table& colours) {
    if (!canvas.planned) {
        return;
    }
    const scale_plan& plan = canvas.plan;
    scale_box r = scaled_rect(plan, area.x0, area.y0, area.x1, area.y1);
    scale_rect(screen_pixels(), plan, colours, 4, canvas.pixels, plan.width * 4, r);
    web_canvas_put(canvas.pixels, plan.width, r.x, r.y, r.w, r.h);
}

// The whole canvas drawn again, border and all, once planned for a new
// size.
void show_whole_canvas(const colour_table& colours) {
    if (!canvas.planned) {
        return;
    }
    const scale_plan& plan = canvas.plan;
    scale_rect(screen_pixels(), plan, colours, 4, canvas.pixels, plan.width * 4,
               scaled_rect(plan, 0, 0, W - 1, H - 1));
    web_canvas_put(canvas.pixels, plan.width, 0, 0, plan.width, plan.height);
}

// Brings the canvas up to date; called before every yield to the browser,
// which shows the canvas when the program sleeps.
void present() {
    if (!web.open) {
        return;
    }
    screen_area area = changed_area();
    const colour_table colours = rgba_colours();
    if (plan_canvas()) {
        show_whole_canvas(colours);
    } else if (area.y0 <= area.y1) {
        show_scaled(area, colours);
    }
    if (area.y0 <= area.y1) {
        upload(area, colours);
    }
    web.shown_once = true;
}

// Milliseconds until the time of day reaches its next hundredth (local
// time differs from the page's clock by whole minutes).
int until_next_hundredth() {
    double now = web_day_ms();
    double into = std::fmod(now, 10.0);
    return static_cast<int>(10.0 - into) + 1;
}

// An end that skips closegraph (a dialog out of memory) still leaves its
// last picture in the page.
void present_at_exit() {
    present();
}

} // namespace

bool device_open(char* reason, int reason_size) {
    if (web.open) {
        return true;
    }
    if (!web_open()) {
        if (reason && reason_size > 0) {
            std::strncpy(reason, "the page has no canvas to draw in", reason_size - 1);
            reason[reason_size - 1] = 0;
        }
        return false;
    }
    for (const key_name& k : web_keys) {
        web_key_entry(k.name, k.byte < 0 ? KEY_EXTENDED : k.byte, k.scancode);
    }
    web_ctrl_base(ctrl_key('a'));
    static unsigned screen_colours[16];
    static unsigned paper_colours[16];
    for (int c = 0; c < 16; ++c) {
        screen_colours[c] = palette_rgb(c);
        paper_colours[c] = paper_rgb(c);
    }
    web_paper_colours(screen_colours, paper_colours);
    static bool exit_hook = std::atexit(present_at_exit) == 0;
    (void)exit_hook;
    web.shown_once = false;
    web.tone_on = false;
    web.open = true;
    return true;
}

void device_close() {
    if (!web.open) {
        return;
    }
    nosound();
    // The last picture stays in the page.
    present();
    web_close();
    web.open = false;
}

// The page fills its canvas whatever the program asks.
void device_whole_factors(bool) {}

// Called by the page when the canvas's size in device pixels has changed,
// while the program sleeps: the picture is scaled to the new size at once.
extern "C" EMSCRIPTEN_KEEPALIVE void web_canvas_resized() {
    if (web.open && web.shown_once) {
        plan_canvas();
        show_whole_canvas(rgba_colours());
    }
}

// Called by the page for the picture for paper: the normal mode's picture,
// whichever mode is shown, as the colour numbers it shows.
extern "C" EMSCRIPTEN_KEEPALIVE const unsigned char* web_paper_pixels() {
    static unsigned char picture[W * SCREEN_HEIGHT];
    unsigned char shown[16];
    for (int c = 0; c < 16; ++c) {
        shown[c] = static_cast<unsigned char>(normal_shown_colour(c));
    }
    const unsigned char* px = normal_pixels();
    for (int i = 0; i < W * SCREEN_HEIGHT; ++i) {
        picture[i] = shown[px[i] & 15];
    }
    return picture;
}

// Called by the page for Alt+C or its button: the other mode, shown at once
// whole, and said.
extern "C" EMSCRIPTEN_KEEPALIVE void web_high_contrast() {
    announce(high_contrast_switch());
    if (web.open && web.shown_once) {
        show_whole_canvas(rgba_colours());
    }
}

int kbhit() {
    if (!web.open) {
        return 0;
    }
    present();
    if (web_key_count() == 0 && web.quiet > 0) {
        // Nothing the program shows can change before the clock it reads
        // moves on, or a key comes.
        web_wait_key(until_next_hundredth() + 10 * (static_cast<int>(web.quiet) - 1));
    }
    web.quiet = 1;
    return web_key_count() > 0 ? 1 : 0;
}

void kbhit_quiet(unsigned hundredths) {
    web.quiet = hundredths;
}

int getch() {
    if (!web.open) {
        // No page to read from: nothing will ever come but a way out.
        return KEY_ESC;
    }
    present();
    while (web_key_count() == 0) {
        web_wait_key(-1);
    }
    return web_pop_key();
}

void delay(unsigned milliseconds) {
    // Bringing the canvas up to date is part of the wait.
    double start = web_now_ms();
    present();
    double end = start + milliseconds;
    for (double now = start; now < end; now = web_now_ms()) {
        web_sleep(end - now);
    }
    if (web.tone_on) {
        web.delay_asked += milliseconds;
    }
}

void gettime(struct time* t) {
    int f[4] = {};
    web_time_of_day(f);
    t->ti_hour = static_cast<unsigned char>(f[0]);
    t->ti_min = static_cast<unsigned char>(f[1]);
    t->ti_sec = static_cast<unsigned char>(f[2] > 59 ? 59 : f[2]);
    t->ti_hund = static_cast<unsigned char>(f[3]);
}

void sound(unsigned frequency) {
    sound_panned(frequency, 0);
}

void sound_panned(unsigned frequency, int pan) {
    nosound();
    web_tone_start(static_cast<int>(frequency > 20000 ? 20000 : frequency), pan < -100  ? -100
                                                                            : pan > 100 ? 100
                                                                                        : pan);
    web.tone_on = true;
    web.tone_start = web_now_ms();
    web.delay_asked = 0;
}

void nosound() {
    if (!web.tone_on) {
        return;
    }
    // A beep lasts exactly as long as the program asked to wait while it
    // sounded: the browser's timers may wake late, and a loaded machine may
    // hold the page up between two calls, but the tone does not grow. A
    // tone with no delay lasts as long as the program took to end it.
    double ms = web.delay_asked;
    if (ms <= 0) {
        double took = web_now_ms() - web.tone_start;
        ms = took > 0 ? took : 0;
    }
    web_tone_end(ms);
    web.tone_on = false;
}

void announce(const char* text) {
    if (web.open) {
        web_announce(text);
    }
}

void describe_dialog(const char* text) {
    if (web.open) {
        web_describe_dialog(text);
    }
}

void describe_values(const char* rows) {
    if (web.open) {
        web_describe_values(rows);
    }
}

int start_link(char* out, int out_size) {
    return web.open ? web_start_link(out, out_size) : -1;
}

void keep_link(const char* fragment) {
    if (web.open) {
        web_keep_link(fragment);
    }
}

void link_left_out(const char* line) {
    if (web.open) {
        web_link_left_out(line);
    }
}

// The page reads aloud through the browser's screen reader, not a speech
// service of its own.
void speech_on() {}
