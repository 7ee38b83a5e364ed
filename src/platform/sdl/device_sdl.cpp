// The window device over SDL2: shows the indexed screen in a scaled window,
// turns SDL key events into key bytes, reads the real clock and plays the
// speaker's tones as a square wave. SDL is touched only from the console
// calls (to present the screen and read input), from device_open/close and
// from the audio callback; drawing never reaches it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/console.h"
#include "platform/device.h"
#include "platform/graphics.h"

// Converts `rows` rows of colour numbers (SCREEN_WIDTH each) into ARGB
// pixels `pitch` bytes apart, colour 0 in the background colour
// (device_sdl_convert.cpp).
void sdl_convert_rows(const unsigned char* src, int background, int rows, void* dst, int pitch);
// Presents at once, past the pacing: the changed rows, or the whole screen.
// For the benchmarks.
void device_sdl_present(bool whole_screen);

namespace {

constexpr int key_queue_size = 32;
constexpr int tone_event_capacity = 256;
constexpr double ramp_seconds = 0.002;
constexpr double tone_amplitude = 0.12 * 32767;

// A change of the speaker: a new pitch (hz > 0) or silence (hz 0), stamped
// with the performance counter when the program asked for it.
struct tone_event {
    Uint64 at;
    unsigned hz;
};

struct sdl_state {
    bool open = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool fullscreen = false;

    // Presenting.
    bool shown_once = false; // false also when the texture's content was lost
    unsigned shown_generation = 0;
    // What the window shows, to skip presents that would change nothing (a
    // blink step redrawing the same colours) and to upload only the rows
    // that changed.
    unsigned char shown_pixels[SCREEN_WIDTH * SCREEN_HEIGHT] = {};
    int shown_background = 0;
    bool window_dirty = true; // exposed or resized since the last present
    Uint64 last_present = 0;
    Uint64 present_interval = 0; // performance-counter ticks per refresh
    Uint64 ticks_per_second = 1;

    // Input. With the display's connection at hand, an idle kbhit waits on
    // it and pumps SDL's events only when it has something to read, when
    // the device itself has just talked to the display (a present may read
    // events into the client library's queue), or else every tenth of a
    // second.
    int display_fd = -1; // -1: kbhit sleeps and pumps instead
    bool pump_due = true;
    Uint64 last_pump = 0;

    // Time of day: the second last broken down into local time.
    time_t local_second = -1;
    tm local{};

    // Keys waiting for the program.
    unsigned char keys[key_queue_size] = {};
    int key_head = 0;
    int key_count = 0;
    // Set by a keypad key taken as a navigation key (Num Lock off): drops the
    // text event SDL may still send for it, so it types nothing.
    bool swallow_text = false;

    // Speaker. The events are shared with the audio callback under SDL's
    // audio lock; the rest below them belongs to the callback.
    SDL_AudioDeviceID audio = 0;
    int sample_rate = 0;
    Uint64 audio_delay = 0; // ticks between a change and the sample it lands on
    tone_event events[tone_event_capacity] = {};
    int event_head = 0;
    int event_count = 0;
    bool anchored = false;
    Uint64 anchor_time = 0;   // counter value of sample anchor_sample
    Uint64 anchor_sample = 0; // sample index at the anchor
    Uint64 next_sample = 0;   // index of the next sample to render
    unsigned hz = 0;          // pitch of the tone being played
    bool on = false;
    double phase = 0;
    double gain = 0;
};
sdl_state sd;

Uint64 now_ticks() {
    return SDL_GetPerformanceCounter();
}

// --- keys ---

void push_keys(const unsigned char* bytes, int n) {
    // A key whose bytes do not all fit is dropped whole.
    if (sd.key_count + n > key_queue_size) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        sd.keys[(sd.key_head + sd.key_count) % key_queue_size] = bytes[i];
        ++sd.key_count;
    }
}

void push_byte(int b) {
    unsigned char c = static_cast<unsigned char>(b);
    push_keys(&c, 1);
}

void push_extended(int scancode) {
    unsigned char two[2] = {0, static_cast<unsigned char>(scancode)};
    push_keys(two, 2);
}

int pop_key() {
    int b = sd.keys[sd.key_head];
    sd.key_head = (sd.key_head + 1) % key_queue_size;
    --sd.key_count;
    return b;
}

// Scan code of an extended key, or 0. Keypad keys count as the keys printed
// on them when Num Lock is off.
int extended_code(SDL_Scancode sc, Uint16 mod) {
    bool nav_keypad = !(mod & KMOD_NUM);
    switch (sc) {
    case SDL_SCANCODE_UP:
        return 72;
    case SDL_SCANCODE_DOWN:
        return 80;
    case SDL_SCANCODE_LEFT:
        return 75;
    case SDL_SCANCODE_RIGHT:
        return 77;
    case SDL_SCANCODE_HOME:
        return 71;
    case SDL_SCANCODE_END:
        return 79;
    case SDL_SCANCODE_PAGEUP:
        return 73;
    case SDL_SCANCODE_PAGEDOWN:
        return 81;
    case SDL_SCANCODE_INSERT:
        return 82;
    case SDL_SCANCODE_DELETE:
        return 83;
    case SDL_SCANCODE_F11:
        return 133;
    case SDL_SCANCODE_F12:
        return 134;
    case SDL_SCANCODE_KP_8:
        return nav_keypad ? 72 : 0;
    case SDL_SCANCODE_KP_2:
        return nav_keypad ? 80 : 0;
    case SDL_SCANCODE_KP_4:
        return nav_keypad ? 75 : 0;
    case SDL_SCANCODE_KP_6:
        return nav_keypad ? 77 : 0;
    case SDL_SCANCODE_KP_7:
        return nav_keypad ? 71 : 0;
    case SDL_SCANCODE_KP_1:
        return nav_keypad ? 79 : 0;
    case SDL_SCANCODE_KP_9:
        return nav_keypad ? 73 : 0;
    case SDL_SCANCODE_KP_3:
        return nav_keypad ? 81 : 0;
    case SDL_SCANCODE_KP_0:
        return nav_keypad ? 82 : 0;
    case SDL_SCANCODE_KP_PERIOD:
        return nav_keypad ? 83 : 0;
    default:
        break;
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
        return 59 + (sc - SDL_SCANCODE_F1);
    }
    return 0;
}

bool is_keypad_text_key(SDL_Scancode sc) {
    return (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) || sc == SDL_SCANCODE_KP_PERIOD;
}

void toggle_fullscreen() {
    sd.fullscreen = !sd.fullscreen;
    SDL_SetWindowFullscreen(sd.window, sd.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sd.window_dirty = true;
}

void key_down(const SDL_KeyboardEvent& k) {
    SDL_Scancode sc = k.keysym.scancode;
    Uint16 mod = k.keysym.mod;
    bool alt = mod & KMOD_ALT;
    bool ctrl = mod & KMOD_CTRL;
    sd.swallow_text = false;
    if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) {
        if (alt) {
            if (!k.repeat) {
                toggle_fullscreen();
            }
            return;
        }
        push_byte(13);
        return;
    }
    switch (sc) {
    case SDL_SCANCODE_ESCAPE:
        push_byte(27);
        return;
    case SDL_SCANCODE_BACKSPACE:
        push_byte(8);
        return;
    case SDL_SCANCODE_TAB:
        push_byte(9);
        return;
    default:
        break;
    }
    if (int code = extended_code(sc, mod)) {
        if (is_keypad_text_key(sc)) {
            sd.swallow_text = true;
        }
        push_extended(code);
        return;
    }
    SDL_Keycode sym = k.keysym.sym;
    if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
        push_byte(1 + (sym - SDLK_a));
    }
}

void text_input(const char* text) {
    SDL_Keymod mod = SDL_GetModState();
    if (sd.swallow_text) {
        sd.swallow_text = false;
        return;
    }
    // Ctrl+letter has already been delivered as its control code.
    if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT)) {
        return;
    }
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127) {
            push_byte(c);
        }
    }
}

// Closing the window ends the program the way Esc in the menu does.
[[noreturn]] void window_closed() {
    closegraph();
    std::exit(0);
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        window_closed();
    case SDL_KEYDOWN:
        key_down(e.key);
        break;
    case SDL_TEXTINPUT:
        text_input(e.text.text);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            window_closed();
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            sd.window_dirty = true;
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // The texture may have lost its pixels: upload the whole screen.
        sd.window_dirty = true;
        sd.shown_once = false;
        break;
    default:
        break;
    }
}

// One pump of SDL's event sources, then every queued event handled.
// (SDL_PollEvent would pump again for each event it returns.)
void pump_events() {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle_event(e);
    }
    sd.last_pump = now_ticks();
    sd.pump_due = false;
}

// --- presenting ---

// Rows first to last (inclusive) of the screen differ from what the window
// shows; none when first > last.
struct row_span {
    int first;
    int last;
};

bool row_shown(const unsigned char* screen, int y) {
    size_t at = static_cast<size_t>(y) * SCREEN_WIDTH;
    return std::memcmp(screen + at, sd.shown_pixels + at, SCREEN_WIDTH) == 0;
}

row_span changed_rows() {
    if (!sd.shown_once || screen_background() != sd.shown_background) {
        return {0, SCREEN_HEIGHT - 1};
    }
    const unsigned char* screen = screen_pixels();
    row_span rows{0, SCREEN_HEIGHT - 1};
    while (rows.first < SCREEN_HEIGHT && row_shown(screen, rows.first)) {
        ++rows.first;
    }
    while (rows.last > rows.first && row_shown(screen, rows.last)) {
        --rows.last;
    }
    return rows;
}

// The largest whole scale factor (at least 1) at which the screen fits w x h.
int whole_factor(int w, int h) {
    return std::max(1, std::min(w / SCREEN_WIDTH, h / SCREEN_HEIGHT));
}

// Whether the window may be out of date: cheap, no look at the pixels.
bool may_need_present() {
    return sd.window_dirty || !sd.shown_once || screen_generation() != sd.shown_generation;
}

// Ticks until a present may happen (0 when it may happen now).
Uint64 ticks_until_present_allowed() {
    Uint64 t = now_ticks();
    Uint64 next = sd.last_present + sd.present_interval;
    return t >= next ? 0 : next - t;
}

// Converts the rows of the indexed screen into the locked texture and notes
// them as shown.
void upload_rows(row_span rows) {
    SDL_Rect area{0, rows.first, SCREEN_WIDTH, rows.last - rows.first + 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(sd.texture, &area, &pixels, &pitch) != 0) {
        return;
    }
    const unsigned char* screen = screen_pixels();
    int background = screen_background();
    sdl_convert_rows(screen + static_cast<size_t>(rows.first) * SCREEN_WIDTH, background, area.h,
                     pixels, pitch);
    SDL_UnlockTexture(sd.texture);
    size_t at = static_cast<size_t>(rows.first) * SCREEN_WIDTH;
    std::memcpy(sd.shown_pixels + at, screen + at, static_cast<size_t>(area.h) * SCREEN_WIDTH);
    sd.shown_background = background;
}

// Uploads the changed rows and shows the screen, centred at the largest
// whole factor that fits the output.
void present(row_span rows) {
    if (rows.first <= rows.last) {
        upload_rows(rows);
    }
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(sd.renderer, &out_w, &out_h) != 0) {
        SDL_GetWindowSize(sd.window, &out_w, &out_h);
    }
    int factor = whole_factor(out_w, out_h);
    SDL_Rect dst{(out_w - SCREEN_WIDTH * factor) / 2, (out_h - SCREEN_HEIGHT * factor) / 2,
                 SCREEN_WIDTH * factor, SCREEN_HEIGHT * factor};
    SDL_SetRenderDrawColor(sd.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sd.renderer);
    SDL_RenderCopy(sd.renderer, sd.texture, nullptr, &dst);
    SDL_RenderPresent(sd.renderer);
    sd.shown_once = true;
    sd.shown_generation = screen_generation();
    sd.window_dirty = false;
    sd.last_present = now_ticks();
    sd.pump_due = true;
}

// Presents when the screen changed and a refresh interval has passed since
// the last present. The pixels are compared at most once per interval.
void present_if_due() {
    if (!may_need_present() || ticks_until_present_allowed() > 0) {
        return;
    }
    row_span rows = sd.shown_generation != screen_generation() || !sd.shown_once ? changed_rows()
                                                                                 : row_span{0, -1};
    if (rows.first > rows.last && !sd.window_dirty) {
        // Up to date after all; the check counts as this interval's present.
        sd.shown_generation = screen_generation();
        sd.last_present = now_ticks();
        return;
    }
    present(rows);
}

// Waits for an SDL event up to `ms` (at least 1) and handles it.
void wait_event(int ms) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, std::max(1, ms))) {
        handle_event(e);
    }
}

// Milliseconds to wait before the next present is both wanted and allowed,
// capped at `cap`.
int wait_budget_ms(int cap) {
    if (!may_need_present()) {
        return cap;
    }
    Uint64 ticks = ticks_until_present_allowed();
    int ms = static_cast<int>((ticks * 1000 + sd.ticks_per_second - 1) / sd.ticks_per_second);
    return std::clamp(ms, 1, cap);
}

// --- speaker ---

Sint64 sample_of(Uint64 t) {
    double dt = static_cast<double>(static_cast<Sint64>(t - sd.anchor_time));
    return static_cast<Sint64>(sd.anchor_sample) +
           static_cast<Sint64>(std::floor(dt * sd.sample_rate / sd.ticks_per_second));
}

Uint64 time_of(Uint64 sample) {
    double ds = static_cast<double>(static_cast<Sint64>(sample - sd.anchor_sample));
    return sd.anchor_time +
           static_cast<Uint64>(static_cast<Sint64>(ds * sd.ticks_per_second / sd.sample_rate));
}

// Renders the square wave. Each change is applied at the sample that lies
// the fixed audio delay after the moment the program made it, so a tone
// lasts exactly as long as the program kept it on.
void audio_callback(void*, Uint8* stream, int len) {
    Sint16* out = reinterpret_cast<Sint16*>(stream);
    int n = len / static_cast<int>(sizeof(Sint16));
    Uint64 start_time = now_ticks() - sd.audio_delay;
    // The sample clock is tied to the counter at the first call. When the
    // two drift apart (the device's clock is not the counter's), it is tied
    // again, but only in silence, so a tone in progress keeps its length; a
    // stall far beyond the delay ties it again at once.
    Sint64 drift = static_cast<Sint64>(time_of(sd.next_sample) - start_time);
    Sint64 limit = static_cast<Sint64>(sd.audio_delay / 2);
    bool idle = !sd.on && sd.gain <= 0 && sd.event_count == 0;
    bool stalled = std::llabs(drift) > static_cast<Sint64>(sd.ticks_per_second / 4);
    if (!sd.anchored || stalled || (idle && std::llabs(drift) > limit)) {
        sd.anchor_time = start_time;
        sd.anchor_sample = sd.next_sample;
        sd.anchored = true;
    }
    if (idle) {
        // Silence with nothing queued: no sample to work out.
        std::memset(stream, 0, static_cast<size_t>(len));
        sd.next_sample += static_cast<Uint64>(n);
        return;
    }
    double ramp_step = 1.0 / (ramp_seconds * sd.sample_rate);
    for (int i = 0; i < n; ++i) {
        Sint64 s = static_cast<Sint64>(sd.next_sample) + i;
        while (sd.event_count > 0 && sample_of(sd.events[sd.event_head].at) <= s) {
            const tone_event& ev = sd.events[sd.event_head];
            if (ev.hz > 0) {
                if (!sd.on && sd.gain <= 0) {
                    sd.phase = 0;
                }
                sd.hz = ev.hz;
                sd.on = true;
            } else {
                sd.on = false;
            }
            sd.event_head = (sd.event_head + 1) % tone_event_capacity;
            --sd.event_count;
        }
        sd.gain = sd.on ? std::min(1.0, sd.gain + ramp_step) : std::max(0.0, sd.gain - ramp_step);
        if (sd.gain <= 0) {
            out[i] = 0;
            continue;
        }
        sd.phase += static_cast<double>(sd.hz) / sd.sample_rate;
        sd.phase -= std::floor(sd.phase);
        double v = (sd.phase < 0.5 ? 1.0 : -1.0) * sd.gain * tone_amplitude;
        out[i] = static_cast<Sint16>(v);
    }
    sd.next_sample += static_cast<Uint64>(n);
}

void open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    sd.audio =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (sd.audio == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sd.sample_rate = have.freq > 0 ? have.freq : want.freq;
    int samples = have.samples > 0 ? have.samples : want.samples;
    // Two buffers plus a little: every change is queued before the callback
    // renders the sample it belongs to.
    sd.audio_delay = static_cast<Uint64>((2.0 * samples / sd.sample_rate + 0.005) *
                                         static_cast<double>(sd.ticks_per_second));
    sd.event_head = sd.event_count = 0;
    sd.anchored = false;
    sd.next_sample = 0;
    sd.on = false;
    sd.gain = 0;
    sd.phase = 0;
    SDL_PauseAudioDevice(sd.audio, 0);
}

void speaker_change(unsigned hz) {
    if (sd.audio == 0) {
        return;
    }
    Uint64 t = now_ticks();
    SDL_LockAudioDevice(sd.audio);
    if (sd.event_count == tone_event_capacity) {
        // Full (the callback has stalled): the newest change wins.
        int last = (sd.event_head + sd.event_count - 1) % tone_event_capacity;
        sd.events[last].hz = hz;
    } else {
        int slot = (sd.event_head + sd.event_count) % tone_event_capacity;
        sd.events[slot] = {t, hz};
        ++sd.event_count;
    }
    SDL_UnlockAudioDevice(sd.audio);
}

// --- window ---

// The largest whole factor at which the screen fits the desktop's usable
// area.
int start_factor() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return 1;
    }
    return whole_factor(usable.w, usable.h);
}

// Once the window manager has framed the window, takes the factor down
// to the largest at which the frame fits the usable area.
void fit_frame(int factor) {
    SDL_Rect usable{};
    int top = 0, left = 0, bottom = 0, right = 0;
    int display = std::max(0, SDL_GetWindowDisplayIndex(sd.window));
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 ||
        SDL_GetWindowBordersSize(sd.window, &top, &left, &bottom, &right) != 0) {
        return;
    }
    int fitted = std::min(factor, whole_factor(usable.w - left - right, usable.h - top - bottom));
    if (fitted != factor) {
        SDL_SetWindowSize(sd.window, SCREEN_WIDTH * fitted, SCREEN_HEIGHT * fitted);
        SDL_SetWindowPosition(sd.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
}

bool make_renderer(Uint32 flags) {
    sd.renderer = SDL_CreateRenderer(sd.window, -1, flags);
    if (!sd.renderer) {
        return false;
    }
    sd.texture = SDL_CreateTexture(sd.renderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!sd.texture) {
        SDL_DestroyRenderer(sd.renderer);
        sd.renderer = nullptr;
        return false;
    }
    SDL_SetTextureScaleMode(sd.texture, SDL_ScaleModeNearest);
    return true;
}

void drop_renderer() {
    SDL_DestroyTexture(sd.texture);
    SDL_DestroyRenderer(sd.renderer);
    sd.texture = nullptr;
    sd.renderer = nullptr;
}

// True when the renderer draws through an OpenGL driver that rasterises on
// the CPU (as under a virtual X server): there every frame costs several
// milliseconds of CPU in the driver's threads, while SDL's software
// renderer writing straight into the window costs well under one.
bool renderer_is_cpu_gl() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sd.renderer, &info) != 0 || !info.name ||
        SDL_strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    // The renderer's context is current after its creation.
    using get_string_fn = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) {
        return false;
    }
    constexpr unsigned gl_renderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(get_string(gl_renderer));
    return name && (SDL_strstr(name, "llvmpipe") || SDL_strstr(name, "softpipe") ||
                    SDL_strstr(name, "Software Rasterizer") || SDL_strstr(name, "swrast"));
}

// An accelerated renderer when there is one, else SDL's software renderer,
// which then draws into the window's own surface rather than through a
// GL texture of its own.
bool choose_renderer() {
    if (make_renderer(SDL_RENDERER_ACCELERATED)) {
        if (!renderer_is_cpu_gl()) {
            return true;
        }
        drop_renderer();
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return make_renderer(SDL_RENDERER_SOFTWARE);
}

// The X connection's file descriptor, or -1 on other displays.
int display_connection() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sd.window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display) {
        return -1;
    }
    return ConnectionNumber(info.info.x11.display);
}

// Lets up to a millisecond pass, waking early when the display has input,
// then pumps SDL's events when there may be any.
void idle_wait() {
    bool readable = false;
    if (sd.display_fd >= 0) {
        pollfd p{sd.display_fd, POLLIN, 0};
        readable = poll(&p, 1, 1) > 0;
    } else {
        // Timer slack would stretch a full millisecond past it.
        std::this_thread::sleep_for(std::chrono::microseconds(950));
        readable = true;
    }
    if (readable || sd.pump_due || now_ticks() - sd.last_pump >= sd.ticks_per_second / 10) {
        pump_events();
    }
}

void refresh_interval() {
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(sd.window);
    int hz = 60;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    sd.present_interval = sd.ticks_per_second / static_cast<Uint64>(hz);
}

void fail_reason(char* reason, int reason_size, const char* what) {
    if (reason && reason_size > 0) {
        std::snprintf(reason, static_cast<size_t>(reason_size), "%s: %s", what, SDL_GetError());
    }
}

} // namespace

bool device_open(char* reason, int reason_size) {
    if (sd.open) {
        return true;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fail_reason(reason, reason_size, "cannot open the display");
        return false;
    }
    // With no display SDL falls back to drivers that show nothing; those
    // count as no display unless they were asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(wanted && SDL_strcasecmp(wanted, driver) == 0)) {
        if (reason && reason_size > 0) {
            std::snprintf(reason, static_cast<size_t>(reason_size),
                          "cannot open the display: no display found (is DISPLAY or "
                          "WAYLAND_DISPLAY set?)");
        }
        SDL_Quit();
        return false;
    }
    sd.ticks_per_second = SDL_GetPerformanceFrequency();
    int factor = start_factor();
    sd.window = SDL_CreateWindow("Curvana", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 SCREEN_WIDTH * factor, SCREEN_HEIGHT * factor,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sd.window) {
        fail_reason(reason, reason_size, "cannot open a window");
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(sd.window, SCREEN_WIDTH, SCREEN_HEIGHT);
    fit_frame(factor);
    if (!choose_renderer()) {
        fail_reason(reason, reason_size, "cannot draw into the window");
        SDL_DestroyWindow(sd.window);
        sd.window = nullptr;
        SDL_Quit();
        return false;
    }
    refresh_interval();
    SDL_StartTextInput();
    sd.open = true;
    sd.fullscreen = false;
    sd.shown_once = false;
    sd.window_dirty = true;
    sd.last_present = 0;
    sd.key_head = sd.key_count = 0;
    sd.swallow_text = false;
    sd.display_fd = display_connection();
    sd.pump_due = true;
    open_audio();
    return true;
}

void device_close() {
    if (!sd.open) {
        return;
    }
    if (sd.audio != 0) {
        SDL_CloseAudioDevice(sd.audio);
        sd.audio = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_StopTextInput();
    drop_renderer();
    SDL_DestroyWindow(sd.window);
    sd.window = nullptr;
    sd.display_fd = -1;
    SDL_Quit();
    sd.open = false;
}

bool device_image_alloc_fails() {
    return false;
}

int kbhit() {
    if (!sd.open) {
        return 0;
    }
    present_if_due();
    if (sd.key_count == 0) {
        idle_wait();
    }
    return sd.key_count > 0 ? 1 : 0;
}

int getch() {
    if (!sd.open) {
        // No window to read from: nothing will ever come but a way out.
        return 27;
    }
    for (;;) {
        pump_events();
        present_if_due();
        if (sd.key_count > 0) {
            return pop_key();
        }
        wait_event(wait_budget_ms(100));
    }
}

void delay(unsigned milliseconds) {
    using clock = std::chrono::steady_clock;
    auto end = clock::now() + std::chrono::milliseconds(milliseconds);
    if (!sd.open) {
        std::this_thread::sleep_until(end);
        return;
    }
    for (;;) {
        pump_events();
        present_if_due();
        auto left = end - clock::now();
        if (left <= clock::duration::zero()) {
            return;
        }
        auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        if (left_ms >= 2) {
            // Wake a little early, then sleep the rest precisely.
            wait_event(wait_budget_ms(static_cast<int>(left_ms - 1)));
        } else {
            std::this_thread::sleep_until(end);
        }
    }
}

void gettime(struct time* t) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The menu reads the time in every pass: the local time is worked out
    // once per second.
    if (ts.tv_sec != sd.local_second) {
        localtime_r(&ts.tv_sec, &sd.local);
        sd.local_second = ts.tv_sec;
    }
    const tm& local = sd.local;
    t->ti_hour = static_cast<unsigned char>(local.tm_hour);
    t->ti_min = static_cast<unsigned char>(local.tm_min);
    t->ti_sec = static_cast<unsigned char>(std::min(local.tm_sec, 59));
    t->ti_hund = static_cast<unsigned char>(ts.tv_nsec / 10000000);
}

void sound(unsigned frequency) {
    speaker_change(std::min(frequency, 20000u));
}

void nosound() {
    speaker_change(0);
}

void device_sdl_present(bool whole_screen) {
    if (!sd.open) {
        return;
    }
    if (whole_screen) {
        sd.shown_once = false;
    }
    present(changed_rows());
}
