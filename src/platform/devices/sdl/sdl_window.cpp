// The window and presenting the screen. The screen is drawn into the
// window's own surface (shared memory with the X server) by our own scaler,
// filling the window at 4 : 3 or at the largest whole factor, centred on
// black, and only the blocks of columns that changed are scaled and sent. No renderer and no GL are
// involved; a display whose windows have no surface of their own gets an SDL renderer instead.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/devices/device.h"
#include "platform/devices/sdl/sdl_internal.h"

namespace {

constexpr const char* window_title = "Curvana";
constexpr Uint64 title_flash_ms = 2000;
// A present sends at most this many rectangles; more changes than that go
// as the one rectangle around them all.
constexpr int max_rects = 64;
// A row whose changed blocks form more runs than this is one run from its
// first changed block to its last.
constexpr int max_row_runs = 4;

struct window_state {
    SDL_Window* window = nullptr;
    bool fullscreen = false;
    // Whole factors only, instead of filling the window.
    bool whole = false;
    // Everything must be drawn again (new surface, size or mode), or only
    // sent again (exposed).
    bool redraw = true;
    bool resend = false;
    // The renderer, for displays without window surfaces.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    screen_blocks changed[SCREEN_HEIGHT] = {};
    SDL_Rect rects[max_rects] = {};
    Uint64 title_restore_at = 0;
    // The scaling tables for the output size and mode they were made for.
    bool planned = false;
    bool planned_whole = false;
    scale_plan plan{};
};
window_state ws;

// The scaling tables for an output of w x h, made again only when the size
// or the mode changes.
const scale_plan& plan_for(int w, int h) {
    if (!ws.planned || ws.plan.width != w || ws.plan.height != h || ws.planned_whole != ws.whole) {
        plan_scale(w, h, ws.whole, ws.plan);
        ws.planned = true;
        ws.planned_whole = ws.whole;
    }
    return ws.plan;
}

// --- the window surface ---

// A run of changed blocks in one row.
struct block_run {
    int first;
    int last;
};

// The runs of a row's changed blocks, left to right; a row of more runs than
// fit is one run from its first changed block to its last.
int row_runs(screen_blocks mask, block_run runs[max_row_runs]) {
    int n = 0;
    for (int b = 0; (mask >> b) != 0;) {
        if ((mask >> b & 1) == 0) {
            ++b;
            continue;
        }
        int first = b;
        while ((mask >> b & 1) != 0) {
            ++b;
        }
        if (n == max_row_runs) {
            runs[0] = {std::countr_zero(mask), static_cast<int>(std::bit_width(mask)) - 1};
            return 1;
        }
        runs[n++] = {first, b - 1};
    }
    return n;
}

// The window rectangles of what a present sends: one per run of changed
// blocks, grown down while the rows below change in the same columns (the
// rectangles of two rows meet, or share the blended row between them).
struct send_list {
    int count = 0;
    bool overflow = false;
    SDL_Rect bounds{0, 0, 0, 0}; // around everything, for an overflow
    // The rectangles that the row above grew, which this row may grow on.
    int open[max_row_runs] = {};
    int open_count = 0;
};

void add_run(send_list& list, int row_open[max_row_runs], int& row_open_count, SDL_Rect r) {
    SDL_UnionRect(&list.bounds, &r, &list.bounds);
    for (int i = 0; i < list.open_count; ++i) {
        SDL_Rect& above = ws.rects[list.open[i]];
        if (above.x == r.x && above.w == r.w && r.y >= above.y && r.y <= above.y + above.h) {
            above.h = std::max(above.h, r.y + r.h - above.y);
            row_open[row_open_count++] = list.open[i];
            return;
        }
    }
    if (list.count == max_rects) {
        list.overflow = true;
        return;
    }
    ws.rects[list.count] = r;
    row_open[row_open_count++] = list.count++;
}

// Scales the blocks marked in ws.changed into the surface and lists the
// rectangles to send.
send_list scale_changed_blocks(SDL_Surface* s, const scale_plan& plan) {
    colour_table colours = make_colour_table(s->format);
    int bpp = s->format->BytesPerPixel;
    const unsigned char* screen = screen_pixels();
    auto* base = static_cast<unsigned char*>(s->pixels);
    send_list list;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        block_run runs[max_row_runs];
        int n = row_runs(ws.changed[y], runs);
        int row_open[max_row_runs];
        int row_open_count = 0;
        for (int i = 0; i < n; ++i) {
            scale_box r = scaled_rect(plan, runs[i].first * SCREEN_BLOCK, y,
                                      (runs[i].last + 1) * SCREEN_BLOCK - 1, y);
            scale_rect(screen, plan, colours, bpp, base, s->pitch, r);
            add_run(list, row_open, row_open_count, {r.x, r.y, r.w, r.h});
        }
        std::copy_n(row_open, row_open_count, list.open);
        list.open_count = row_open_count;
    }
    return list;
}

bool present_surface(SDL_Surface* s) {
    bool any = screen_take_changed_blocks(ws.changed);
    if (ws.redraw) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        std::fill_n(ws.changed, SCREEN_HEIGHT, screen_all_blocks);
        any = true;
    }
    if (!any && !ws.resend) {
        return false;
    }
    const scale_plan& plan = plan_for(s->w, s->h);
    bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    send_list list = any ? scale_changed_blocks(s, plan) : send_list{};
    if (locked) {
        SDL_UnlockSurface(s);
    }
    if (ws.redraw || ws.resend) {
        SDL_UpdateWindowSurface(ws.window);
    } else if (list.overflow) {
        SDL_UpdateWindowSurfaceRects(ws.window, &list.bounds, 1);
    } else if (list.count > 0) {
        SDL_UpdateWindowSurfaceRects(ws.window, ws.rects, list.count);
    }
    ws.redraw = ws.resend = false;
    return true;
}

// --- the renderer, where there is no window surface ---

bool make_renderer() {
    ws.renderer = SDL_CreateRenderer(ws.window, -1, 0);
    if (ws.renderer) {
        ws.texture = SDL_CreateTexture(ws.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    }
    return ws.texture != nullptr;
}

void drop_renderer() {
    if (ws.texture) {
        SDL_DestroyTexture(ws.texture);
    }
    if (ws.renderer) {
        SDL_DestroyRenderer(ws.renderer);
    }
    ws.texture = nullptr;
    ws.renderer = nullptr;
}

void upload_changed_rows() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(ws.texture, nullptr, &pixels, &pitch) != 0) {
        return;
    }
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    colour_table colours = make_colour_table(format);
    SDL_FreeFormat(format);
    const unsigned char* screen = screen_pixels();
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        if (ws.changed[y]) {
            scale_span(screen + static_cast<ptrdiff_t>(y) * SCREEN_WIDTH, SCREEN_WIDTH, colours, 1,
                       4, static_cast<unsigned char*>(pixels) + static_cast<ptrdiff_t>(y) * pitch,
                       pitch);
        }
    }
    SDL_UnlockTexture(ws.texture);
}

bool present_renderer() {
    bool any = screen_take_changed_blocks(ws.changed);
    if (ws.redraw) {
        std::fill_n(ws.changed, SCREEN_HEIGHT, screen_all_blocks);
        any = true;
    }
    if (!any && !ws.resend) {
        return false;
    }
    // A streaming texture keeps its pixels: the whole texture is locked,
    // but only the changed rows are written.
    upload_changed_rows();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(ws.renderer, &w, &h);
    const scale_plan& plan = plan_for(w, h);
    SDL_Rect dst{plan.x.offset, plan.y.offset, plan.x.length, plan.y.length};
    SDL_SetRenderDrawColor(ws.renderer, 0, 0, 0, 255);
    SDL_RenderClear(ws.renderer);
    SDL_RenderCopy(ws.renderer, ws.texture, nullptr, &dst);
    SDL_RenderPresent(ws.renderer);
    ws.redraw = ws.resend = false;
    return true;
}

// --- opening ---

// The largest whole factor at which the screen fits the desktop's usable
// area.
int start_factor() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return 1;
    }
    return whole_factor(usable.w, usable.h);
}

// Once the window manager has framed the window, takes the factor down to
// the largest at which the frame fits the usable area.
void fit_frame(int factor) {
    SDL_Rect usable{};
    int top = 0, left = 0, bottom = 0, right = 0;
    int display = std::max(0, SDL_GetWindowDisplayIndex(ws.window));
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 ||
        SDL_GetWindowBordersSize(ws.window, &top, &left, &bottom, &right) != 0) {
        return;
    }
    int fitted = std::min(factor, whole_factor(usable.w - left - right, usable.h - top - bottom));
    if (fitted != factor) {
        SDL_SetWindowSize(ws.window, SCREEN_WIDTH * fitted, SCREEN_HEIGHT * fitted);
        SDL_SetWindowPosition(ws.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
}

void fail_reason(char* reason, int reason_size, const char* what) {
    if (reason && reason_size > 0) {
        std::snprintf(reason, static_cast<size_t>(reason_size), "%s: %s", what, SDL_GetError());
    }
}

// How many bytes the UTF-8 character a lead byte starts takes; 0 for a byte
// that starts none.
int utf8_lead_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// The length of the well-formed UTF-8 character at p (at most n bytes), 0
// when none starts there: no overlong forms, no surrogates, nothing past
// U+10FFFF.
int utf8_length(const unsigned char* p, size_t n) {
    int len = utf8_lead_length(p[0]);
    if (len == 0 || static_cast<size_t>(len) > n) {
        return 0;
    }
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    bool overlong = (p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xF0 && p[1] < 0x90);
    bool beyond = (p[0] == 0xED && p[1] >= 0xA0) || (p[0] == 0xF4 && p[1] >= 0x90);
    return overlong || beyond ? 0 : len;
}

// The text as the title bar can take it: every byte that does not belong to
// a well-formed UTF-8 character replaced by U+FFFD, cut between characters
// to fit `size` bytes.
const char* valid_utf8(const char* text, char* out, size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    size_t n = 0;
    while (left > 0) {
        int len = utf8_length(p, left);
        const char* from = len > 0 ? reinterpret_cast<const char*>(p) : "\xEF\xBF\xBD";
        size_t put = len > 0 ? static_cast<size_t>(len) : 3;
        if (n + put >= size) {
            break;
        }
        std::memcpy(out + n, from, put);
        n += put;
        p += len > 0 ? len : 1;
        left -= len > 0 ? static_cast<size_t>(len) : 1;
    }
    out[n] = 0;
    return out;
}

} // namespace

bool window_open(char* reason, int reason_size) {
    int factor = start_factor();
    bool whole = ws.whole;
    ws = window_state{};
    ws.whole = whole;
    ws.window =
        SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         SCREEN_WIDTH * factor, SCREEN_HEIGHT * factor, SDL_WINDOW_RESIZABLE);
    if (!ws.window) {
        fail_reason(reason, reason_size, "cannot open a window");
        return false;
    }
    SDL_SetWindowMinimumSize(ws.window, SCREEN_WIDTH, SCREEN_HEIGHT);
    fit_frame(factor);
    // The window's own surface, never a texture standing in for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(ws.window) && !make_renderer()) {
        fail_reason(reason, reason_size, "cannot draw into the window");
        drop_renderer();
        SDL_DestroyWindow(ws.window);
        ws.window = nullptr;
        return false;
    }
    return true;
}

void window_close() {
    drop_renderer();
    if (ws.window) {
        SDL_DestroyWindow(ws.window);
    }
    ws.window = nullptr;
}

bool window_present() {
    if (!ws.window) {
        return false;
    }
    if (ws.renderer) {
        return present_renderer();
    }
    SDL_Surface* s = SDL_GetWindowSurface(ws.window);
    return s && present_surface(s);
}

void window_handle_event(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        ws.redraw = true; // a new surface, empty
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
        ws.resend = true;
        break;
    default:
        break;
    }
}

void window_toggle_fullscreen() {
    ws.fullscreen = !ws.fullscreen;
    SDL_SetWindowFullscreen(ws.window, ws.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    ws.redraw = true;
}

void window_set_whole_factors(bool whole) {
    ws.whole = whole;
    ws.redraw = true;
}

void window_toggle_whole_factors() {
    window_set_whole_factors(!ws.whole);
    window_flash_title(ws.whole ? "Curvana - whole factors only" : "Curvana - filling the window");
}

void window_flash_title(const char* text) {
    char shown[1024];
    SDL_SetWindowTitle(ws.window, valid_utf8(text, shown, sizeof shown));
    ws.title_restore_at = SDL_GetTicks64() + title_flash_ms;
}

Uint64 window_title_due() {
    return ws.title_restore_at;
}

void window_title_tick(Uint64 now_ms) {
    if (ws.title_restore_at != 0 && now_ms >= ws.title_restore_at) {
        SDL_SetWindowTitle(ws.window, window_title);
        ws.title_restore_at = 0;
    }
}

SDL_Window* window_handle() {
    return ws.window;
}
