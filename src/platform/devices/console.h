// The console: keyboard, time of day, delays and the speaker.
#pragma once

// Time of day; struct time is a tag distinct from the C library's time().
struct time {
    unsigned char ti_min;
    unsigned char ti_hour;
    unsigned char ti_hund; // hundredths, 0 to 99
    unsigned char ti_sec;
};

// Waits for a key and returns its next byte. Extended keys give
// KEY_EXTENDED, then their scan code (SCAN_UP, SCAN_F1, ...: platform/devices/keys.h).
//
// Every device keeps every key typed, whole and in order, until the program
// reads it, however far the program falls behind. Only the auto-repeat of a
// held key is dropped while keys are waiting: a held key then moves as fast
// as the program reads it and stops when it is let go.
int getch();
// Non-zero when a key byte is waiting.
int kbhit();
// Tells the device that, without a key, nothing on the screen changes before
// the time of day is `hundredths` hundredths past the one gettime last gave,
// so the next kbhit that finds no key may sleep until then. 1 is the
// default: the next hundredth. 0 says that the next pass may change the
// screen at once (a blink cycle starting again), so the next kbhit does not
// wait at all. A device that does not sleep ignores it.
void kbhit_quiet(unsigned hundredths);
void gettime(struct time* timep);
void delay(unsigned milliseconds);
void sound(unsigned frequency);
// Starts a tone as sound() does, placed between the left speaker (-100) and
// the right one (100); 0 centres it, as sound() does. A mono output ignores
// the pan.
void sound_panned(unsigned frequency, int pan);
void nosound();
// A tone of hz for ms milliseconds: sound, delay, nosound.
inline void beep(unsigned hz, unsigned ms) {
    sound(hz);
    delay(ms);
    nosound();
}

// Hands a message the program shows to whatever reads the screen aloud
// (a screen reader's live region, a speech service); ignored where there is none.
void announce(const char* text);
// Hands the text a dialog shows over the screen to whatever reads the screen
// aloud; "" when the dialog closes. Ignored where there is none.
void describe_dialog(const char* text);
// Hands the rows the values table shows, top first, one "x<TAB>y" line
// each, to whatever reads the screen aloud, each time they change; "" when
// the table closes. Ignored where there is none.
void describe_values(const char* rows);

// The link the program was opened with (the text after the '#' of the
// page's address), into out (zero-terminated, at most out_size bytes). Gives
// its whole length, which may be out_size or more when it did not fit, and
// -1 where the device has none.
int start_link(char* out, int out_size);
// Keeps the link of the graph on show (the text after '#'; "" for an empty
// graph) where the device keeps one, the page's address; ignored elsewhere.
void keep_link(const char* fragment);
// Shows the one line that names what of the start link was left out;
// ignored where there is no start link.
void link_left_out(const char* line);
