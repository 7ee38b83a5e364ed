// The headless device: an in-memory screen, keys from a script, a virtual
// clock and a record of every tone. Used by the tests and the replay tool.
#pragma once

// Loads a key script in the replay tool's syntax: each character is typed as
// its byte; <Name> is a key (Enter, Esc, Bksp, Tab, Space, Up, Down, Left,
// Right, Home, End, PgUp, PgDn, Ins, Del, F1 to F12); <wait N> lets N ms pass
// with no key; <0xNN> is a raw byte; <lt> is '<'. White space between tokens
// is not typed. The waits between two keys (or after the last one) add up to
// at most headless_max_pause_ms. Replaces any script loaded before; keys not
// yet read are dropped. Returns false with a message in err for a bad script.
// Takes time in proportion to the script's length.
bool headless_load_script(const char* script, char* err, int err_size);

// The longest pause a script may hold, and the longest settle time: ten
// minutes of virtual time. The clock runs 1 ms per poll, so a run stays
// within a fraction of a second of real time per virtual minute.
constexpr unsigned headless_max_pause_ms = 10 * 60 * 1000;

// Virtual clock start (default 12:00:00.00). The clock advances with delay()
// and by 1 ms at each kbhit() or getch().
void headless_set_clock(int hour, int minute, int second, int hundredths);
unsigned long long headless_now_ms();

// Virtual time the program runs on once the script is used up (default 500,
// at most headless_max_pause_ms; larger values are taken as that).
void headless_set_settle(unsigned ms);

// When the script is used up and the settle time has passed, the process
// ends with status 100 (exit(), so atexit handlers run). In-process tests
// ask for an exception of this type instead.
struct headless_script_end {};
void headless_throw_at_end(bool on);

// Checks on the program's hints that nothing changes without a key
// (kbhit_quiet): how many times the screen changed before the hinted
// hundredth with no key read in between, and the longest hint given.
int headless_quiet_breaks();
unsigned headless_longest_quiet();

// Tones, in the order they were sounded: frequency, length in virtual ms,
// the moment it started on the virtual clock and its pan (-100 left, 0
// centred, 100 right).
struct headless_tone {
    unsigned hz;
    unsigned ms;
    unsigned long long start_ms;
    int pan;
};
int headless_tone_count();
headless_tone headless_tone_at(int index);
void headless_clear_tones();

// What a screen reader would have been handed (announce, describe_dialog,
// describe_values): how many messages were announced, the message `back`
// messages before the newest (0 the newest; "" beyond the last
// headless_announce_kept), the text of the dialog showing and the rows of
// the values table ("" when none is open).
constexpr int headless_announce_kept = 16;
long long headless_announce_count();
const char* headless_announced(int back);
const char* headless_dialog_text();
const char* headless_values_rows();

// The page's address the device gives the program (start_link; null for
// none, the default), the link the program last kept ("" before any) and
// the line it showed about a start link ("" for none).
void headless_set_start_link(const char* fragment);
const char* headless_kept_link();
const char* headless_link_left_out();

// Puts the device back to its start: no script, clock at 12:00:00.00, default
// settle time, no tone sounding, tones, links and what was announced cleared. The throw-at-end
// choice stays as it was.
void headless_reset();
