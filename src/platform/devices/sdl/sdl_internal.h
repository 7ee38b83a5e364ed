// The window device's parts and what they share; not for the program.
//
//   device_sdl.cpp    opening and closing, the console calls, the key queue
//   sdl_keys.cpp      key translation: an SDL event to the bytes getch reads
//   sdl_window.cpp    the window, its modes and presenting the screen
//   sdl_scale.cpp     the colours in a surface's pixel format
//   sdl_speaker.cpp   the speaker's square wave, panned in stereo
//   sdl_wait.cpp      sleeping on the display connection, signals, a lost display
//   sdl_speech.cpp    announced messages to the speech service (--speak)
#pragma once

#include <SDL.h>

#include "platform/devices/device.h"
#include "platform/devices/scale/sharp_scale.h"

// --- the device (device_sdl.cpp) ---

// Presents at once: what changed, or the whole window. For the benchmarks.
void device_sdl_present(bool whole_screen);

// --- key translation (sdl_keys.cpp) ---

// What the device itself does with a key instead of handing it on.
enum key_action {
    KEY_ACTION_NONE,
    KEY_ACTION_FULLSCREEN, // Alt+Enter
    KEY_ACTION_SNAPSHOT,   // Ctrl+S
    KEY_ACTION_PAPER,      // Ctrl+P: the picture in paper colours
    KEY_ACTION_WHOLE,      // Alt+W: whole factors only, or filling the window
    KEY_ACTION_CONTRAST,   // Alt+C: high contrast on or off
};

// The translation of one event: the bytes for the program (a key's one or
// two, or the characters of a text event), or a device action. `swallow_text` is the state to hand
// to the next call: set after a key whose text event must type nothing.
struct key_result {
    unsigned char bytes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    int count;
    key_action action;
    bool swallow_text;
    bool repeat; // an auto-repeat of a held key
};

// Translates a key-down or text-input event; other events give nothing.
// `mod_now` is the keyboard's modifier state when the event is handled (a
// text event carries none of its own). A pure function of its arguments.
key_result translate_key_event(const SDL_Event& e, Uint16 mod_now, bool swallow_text);

// --- scaling (sdl_scale.cpp; the scaler itself in sharp_scale.h) ---

// The pixel values of the 16 colours as shown now (shown_colour) in a
// surface's format, with the format's channel masks.
colour_table make_colour_table(const SDL_PixelFormat* format);

// --- the window (sdl_window.cpp) ---

bool window_open(char* reason, int reason_size);
void window_close();
// Shows what changed since the last present, or the whole window
// after a change of size, mode or exposure; false when there was nothing to
// show.
bool window_present();
void window_handle_event(const SDL_WindowEvent& e);
void window_toggle_fullscreen();
// Shows the screen at whole factors only, or filling the window (the
// default); the toggle also says which in the title bar.
void window_set_whole_factors(bool whole);
void window_toggle_whole_factors();
// Shows `text` in the title bar for two seconds, then the usual title.
void window_flash_title(const char* text);
// Puts the usual title back once its time has come; the moment (in
// SDL_GetTicks64 milliseconds) it is due, 0 when none is pending.
Uint64 window_title_due();
void window_title_tick(Uint64 now_ms);
SDL_Window* window_handle();

// --- the speaker (sdl_speaker.cpp) ---

void speaker_open();
void speaker_close();
// A new pitch, or silence for 0, panned from -100 (left) to 100 (right).
// `late_ns` is how long after the moment the program meant it the change
// comes (the lateness of the delay it follows): the change is played that
// much earlier, so that a tone keeps the length of the delay that timed it.
void speaker_change(unsigned hz, int pan, long long late_ns);
// Stops the audio device once the speaker has been silent a while; the
// moment (SDL_GetTicks64 ms) that is due, 0 when nothing is pending.
Uint64 speaker_idle_due();
void speaker_idle_tick(Uint64 now_ms);

// --- waiting (sdl_wait.cpp) ---

// Catches the ending signals and finds the display connection to sleep on.
void wait_open(SDL_Window* window);
void wait_close();
// Sleeps until the display has input, a signal arrives or `deadline_ns`
// (CLOCK_MONOTONIC nanoseconds; 0 for none) has come. False when the
// display is known to have sent nothing meanwhile.
bool wait_for_input(long long deadline_ns);
// Whether the display library holds events that SDL has not taken, such as
// those read while a present waited for the display's reply; true when it
// cannot tell. Costs at most one read of the connection, where SDL's pump
// costs several.
bool display_holds_events();
// The ending signal that has arrived, 0 when none.
int wait_pending_signal();

// CLOCK_MONOTONIC in nanoseconds.
long long monotonic_ns();
