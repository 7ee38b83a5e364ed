// The window device over SDL2: opens and closes the window, keeps the keys
// the program has not read yet and answers the console calls. Every console
// call first shows what changed on the screen and takes in the window's
// events; a call that waits sleeps on the display connection until input
// arrives or the next moment at which the program's screen can change.
// Drawing never reaches SDL.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/devices/console.h"
#include "platform/devices/device.h"
#include "platform/devices/keys.h"
#include "platform/devices/sdl/sdl_internal.h"
#include "platform/host/snapshot.h"
#include "platform/screen/graphics.h"

namespace {

// SDL's repeat mark comes from its own idea of which keys are down, which
// keys typed by a machine (a release and the next press within the same
// millisecond) confuse. A keyboard's auto-repeat is a run of presses of the
// one held key, far slower than that: a repeat counts as one only when the
// key's own last press came at least this long before.
constexpr Uint32 fastest_repeat_ms = 10;
constexpr long long hundredth_ns = 10'000'000;
// SDL does some of its own upkeep (the screen saver kept off) when it pumps:
// at least this often, even with nothing from the display.
constexpr long long upkeep_ns = 1'000'000'000;
// A change of the speaker this soon after a delay returned follows it
// straight.
constexpr long long straight_after_ns = 1'000'000;

struct device_state {
    bool open = false;
    // The bytes of the keys the program has not read yet, in the order the
    // keys came; none is ever dropped.
    std::deque<unsigned char> keys;
    bool swallow_text = false;
    SDL_Scancode last_down = SDL_SCANCODE_UNKNOWN;
    Uint32 last_down_at = 0;
    // What the program has done since the device last waited in kbhit: read
    // the time (and which hundredth it saw end when), or waited itself.
    bool time_read = false;
    long long time_slot_end = 0; // monotonic ns at which that hundredth ended
    bool delayed = false;
    unsigned quiet = 1; // hundredths after the one read that nothing changes (kbhit_quiet)
    // Nothing has come from the display since the last pump: no wait and no
    // present since.
    bool pumped = false;
    long long last_pump = 0;
    // The last delay: the moment it was to end and the moment it returned
    // (monotonic ns).
    long long delay_end = 0;
    long long delay_returned = 0;
    // Time of day: the second last broken down into local time.
    time_t local_second = -1;
    tm local{};
};
device_state sd;

// --- keys ---

bool keys_waiting() {
    return !sd.keys.empty();
}

void queue_key(const unsigned char* bytes, int n) {
    sd.keys.insert(sd.keys.end(), bytes, bytes + n);
}

int pop_key() {
    int b = sd.keys.front();
    sd.keys.pop_front();
    return b;
}

// Ctrl+S, or Ctrl+P for the picture in paper colours; the title bar tells
// where it went or why it could not be saved.
void take_snapshot(bool paper) {
    char message[512] = {};
    if (paper) {
        snapshot_save_paper(message, static_cast<int>(sizeof message));
    } else {
        snapshot_save(message, static_cast<int>(sizeof message));
    }
    message[sizeof message - 1] = 0;
    window_flash_title(message);
}

// Whether a key-down event is a keyboard's auto-repeat of a held key.
bool auto_repeat(const SDL_KeyboardEvent& k) {
    bool held =
        k.keysym.scancode == sd.last_down && k.timestamp - sd.last_down_at >= fastest_repeat_ms;
    sd.last_down = k.keysym.scancode;
    sd.last_down_at = k.timestamp;
    return k.repeat && held;
}

void take_key(key_result r) {
    if (r.action == KEY_ACTION_FULLSCREEN) {
        window_toggle_fullscreen();
    } else if (r.action == KEY_ACTION_SNAPSHOT || r.action == KEY_ACTION_PAPER) {
        take_snapshot(r.action == KEY_ACTION_PAPER);
    } else if (r.action == KEY_ACTION_WHOLE) {
        window_toggle_whole_factors();
    } else if (r.action == KEY_ACTION_CONTRAST) {
        announce(high_contrast_switch());
    }
    // A held key repeats only into an empty queue (console.h), so it moves
    // as fast as the program reads it and stops when it is let go. Its text
    // goes too.
    if (r.repeat && keys_waiting()) {
        sd.swallow_text = true;
        return;
    }
    sd.swallow_text = r.swallow_text;
    if (r.count > 0) {
        // A text event of several characters gives one key per character.
        bool text = r.bytes[0] != KEY_EXTENDED;
        for (int i = 0; i < r.count; i += text ? 1 : r.count) {
            queue_key(r.bytes + i, text ? 1 : r.count);
        }
    }
}

// --- events ---

// Closing the window ends the program as Esc in the main menu does: the
// graphics mode closed, status 0.
[[noreturn]] void end_on_close() {
    closegraph();
    std::exit(0);
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        end_on_close();
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: {
        key_result r =
            translate_key_event(e, static_cast<Uint16>(SDL_GetModState()), sd.swallow_text);
        r.repeat = e.type == SDL_KEYDOWN && auto_repeat(e.key);
        take_key(r);
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            end_on_close();
        }
        window_handle_event(e.window);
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
    sd.pumped = true;
    sd.last_pump = monotonic_ns();
}

// Takes in what a wait brought: the display's input, if it sent any.
void pump_after_wait(bool display_input) {
    if (display_input || monotonic_ns() - sd.last_pump >= upkeep_ns) {
        pump_events();
    } else {
        sd.pumped = true;
    }
}

// An ending signal closes the window and the audio device, then ends the
// process by that signal.
void end_on_signal() {
    int sig = wait_pending_signal();
    if (sig == 0) {
        return;
    }
    closegraph();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}

void run_timers() {
    Uint64 now = SDL_GetTicks64();
    window_title_tick(now);
    speaker_idle_tick(now);
}

// The earliest of the device's own timers as a monotonic deadline, or 0.
long long timer_deadline() {
    Uint64 due = 0;
    for (Uint64 d : {window_title_due(), speaker_idle_due()}) {
        if (d != 0 && (due == 0 || d < due)) {
            due = d;
        }
    }
    if (due == 0) {
        return 0;
    }
    Uint64 now = SDL_GetTicks64();
    return monotonic_ns() + static_cast<long long>(due > now ? due - now : 0) * 1'000'000;
}

long long earliest(long long a, long long b) {
    if (a == 0 || b == 0) {
        return a == 0 ? b : a;
    }
    return std::min(a, b);
}

// What every console call does first: the screen shown, the events taken.
// Events can have come only with a wait, or with a present whose wait for
// the display's reply read them; otherwise the last pump has taken them all,
// and any still on their way wake the next wait.
void service() {
    bool presented = window_present();
    if (!sd.pumped || (presented && display_holds_events())) {
        pump_events();
    }
    run_timers();
    end_on_signal();
}

// Sleeps until input, a signal or the deadline (0: none but the device's
// own timers), then takes in the events.
void wait_until(long long deadline_ns) {
    sd.pumped = false;
    pump_after_wait(wait_for_input(earliest(deadline_ns, timer_deadline())));
    run_timers();
    end_on_signal();
}

// When a kbhit that finds no key may return. The screen can change only
// when a key comes or when the clock shows the program a new hundredth: a
// program that read the time waits for the end of the hundredth it saw (or
// as long as it said nothing changes); one that said its next pass may
// change the screen at once, or that waited by itself since, is not kept
// waiting; one that did neither waits for the end of the current hundredth.
long long kbhit_deadline() {
    long long now = monotonic_ns();
    long long deadline = now + hundredth_ns - now % hundredth_ns;
    if (sd.quiet == 0 || (sd.delayed && !sd.time_read)) {
        deadline = now;
    } else if (sd.time_read) {
        deadline = sd.time_slot_end + static_cast<long long>(sd.quiet - 1) * hundredth_ns;
    }
    sd.time_read = false;
    sd.delayed = false;
    return deadline;
}

void fail_reason(char* reason, int reason_size, const char* text) {
    if (reason && reason_size > 0) {
        std::snprintf(reason, static_cast<size_t>(reason_size), "%s", text);
    }
}

// Why there is no display, and what to do: the one that was tried, or that
// none was named.
void no_display_reason(char* reason, int reason_size) {
    const char* x = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* advice =
        "to a running display, or use the replay tool of a source build, curvana-replay, "
        "which needs none";
    char text[512];
    if (x && *x) {
        std::snprintf(text, sizeof text,
                      "cannot open display %s: set DISPLAY (or WAYLAND_DISPLAY) %s", x, advice);
    } else if (wayland && *wayland) {
        std::snprintf(text, sizeof text,
                      "cannot open Wayland display %s: set WAYLAND_DISPLAY (or DISPLAY) %s",
                      wayland, advice);
    } else {
        std::snprintf(text, sizeof text, "no display to open: set DISPLAY or WAYLAND_DISPLAY %s",
                      advice);
    }
    fail_reason(reason, reason_size, text);
}

// When SDL_VIDEODRIVER names a driver this SDL does not have, that is what
// failed: the reason names it and the drivers there are. False when the
// variable names none, a list, or a driver SDL has.
bool unknown_driver_reason(char* reason, int reason_size) {
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (!wanted || !*wanted || SDL_strchr(wanted, ',') != nullptr) {
        return false;
    }
    char known[256] = "";
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name && SDL_strcasecmp(name, wanted) == 0) {
            return false;
        }
        if (name) {
            SDL_strlcat(known, i > 0 ? ", " : "", sizeof known);
            SDL_strlcat(known, name, sizeof known);
        }
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "no video driver %.64s: unset SDL_VIDEODRIVER or set it to one of %s", wanted,
                  known);
    fail_reason(reason, reason_size, text);
    return true;
}

// With no display SDL falls back to drivers that show nothing; those count
// as no display unless they were asked for by name.
bool real_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    bool blind =
        driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    return !blind || (wanted && SDL_strcasecmp(wanted, driver) == 0);
}

// Starts SDL's video with standard error going to a scratch file: the
// display libraries SDL tries on its way print their own complaints (a
// Wayland library without XDG_RUNTIME_DIR, say), which would only bury the
// line that says what to do. When a display opens, what they said is passed
// on; when none does, the program's own line says it all.
bool start_video() {
    std::fflush(stderr);
    std::FILE* scratch = std::tmpfile();
    int saved = scratch ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(scratch), STDERR_FILENO) < 0) {
        if (saved >= 0) {
            close(saved);
        }
        if (scratch) {
            std::fclose(scratch);
        }
        return SDL_Init(SDL_INIT_VIDEO) == 0 && real_display();
    }
    bool opened = SDL_Init(SDL_INIT_VIDEO) == 0 && real_display();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    if (opened) {
        std::rewind(scratch);
        char said[512];
        for (size_t n; (n = std::fread(said, 1, sizeof said, scratch)) > 0;) {
            std::fwrite(said, 1, n, stderr);
        }
        std::fflush(stderr);
    }
    std::fclose(scratch);
    return opened;
}

} // namespace

bool device_open(char* reason, int reason_size) {
    if (sd.open) {
        return true;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The program takes only ASCII keys, none of them composed: the X
    // library need not read the locale's table of compose sequences, which
    // costs more than the rest of opening the display together.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    if (!start_video()) {
        if (!unknown_driver_reason(reason, reason_size)) {
            no_display_reason(reason, reason_size);
        }
        SDL_Quit();
        return false;
    }
    if (!window_open(reason, reason_size)) {
        SDL_Quit();
        return false;
    }
    sd = device_state{};
    wait_open(window_handle());
    speaker_open();
    SDL_StartTextInput();
    sd.open = true;
    return true;
}

void device_close() {
    if (!sd.open) {
        return;
    }
    speaker_close();
    SDL_StopTextInput();
    wait_close();
    window_close();
    SDL_Quit();
    sd.open = false;
}

void device_whole_factors(bool whole) {
    window_set_whole_factors(whole);
}

int kbhit() {
    if (!sd.open) {
        return 0;
    }
    service();
    if (!keys_waiting()) {
        long long deadline = kbhit_deadline();
        if (deadline > monotonic_ns()) {
            wait_until(deadline);
        }
    }
    sd.quiet = 1;
    return keys_waiting() ? 1 : 0;
}

void kbhit_quiet(unsigned hundredths) {
    sd.quiet = hundredths;
}

int getch() {
    if (!sd.open) {
        // No window to read from: nothing will ever come but a way out.
        return KEY_ESC;
    }
    for (;;) {
        service();
        if (keys_waiting()) {
            return pop_key();
        }
        wait_until(0);
    }
}

void delay(unsigned milliseconds) {
    long long end = monotonic_ns() + static_cast<long long>(milliseconds) * 1'000'000;
    if (!sd.open) {
        timespec t{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1'000'000};
        nanosleep(&t, nullptr);
        return;
    }
    sd.delayed = true;
    // The screen is shown at the start; at the end the delay returns at
    // once, so that a tone stopped right after it keeps its length.
    service();
    while (monotonic_ns() < end) {
        sd.pumped = false;
        pump_after_wait(wait_for_input(end));
        end_on_signal();
    }
    sd.delay_end = end;
    sd.delay_returned = monotonic_ns();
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
    sd.time_read = true;
    sd.time_slot_end = monotonic_ns() + hundredth_ns - ts.tv_nsec % hundredth_ns;
    const tm& local = sd.local;
    t->ti_hour = static_cast<unsigned char>(local.tm_hour);
    t->ti_min = static_cast<unsigned char>(local.tm_min);
    t->ti_sec = static_cast<unsigned char>(std::min(local.tm_sec, 59));
    t->ti_hund = static_cast<unsigned char>(ts.tv_nsec / hundredth_ns);
}

namespace {

// A change of the speaker made straight after a delay (a beep's end, say)
// belongs to the moment the delay was to end, however late the system woke
// the program from it: how late that was, or 0.
long long tone_lateness() {
    if (sd.delay_end == 0 || monotonic_ns() - sd.delay_returned > straight_after_ns) {
        return 0;
    }
    return sd.delay_returned - sd.delay_end;
}

} // namespace

void sound(unsigned frequency) {
    sound_panned(frequency, 0);
}

void sound_panned(unsigned frequency, int pan) {
    speaker_change(std::min(frequency, 20000u), std::clamp(pan, -100, 100), tone_lateness());
}

void nosound() {
    speaker_change(0, 0, tone_lateness());
}

void device_sdl_present(bool whole_screen) {
    if (!sd.open) {
        return;
    }
    if (whole_screen) {
        SDL_Event e{};
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        window_handle_event(e.window);
    }
    window_present();
}

// The window speaks the status line's messages (sdl_speech.cpp); the
// dialog's text and the values rows are shown on the screen only.
void describe_dialog(const char*) {}

void describe_values(const char*) {}

// The window starts from its command line (--link) instead of an address of
// its own, and keeps no link.
int start_link(char*, int) {
    return -1;
}

void keep_link(const char*) {}

void link_left_out(const char*) {}
