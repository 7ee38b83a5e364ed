// Headless device: an in-memory screen (the core's own), keys from a script,
// a virtual clock and a record of every tone.
//
// Key timing: each key becomes available 60 ms of virtual time after the
// previous key byte was read (the first one 60 ms after the script was
// loaded, or after the start), plus the sum of the <wait N> tokens before it.
// The second byte of an extended key is available as soon as the first one
// has been read. Once the last key byte has been read and any trailing waits
// have passed, the program runs on for the settle time; the first kbhit() or
// getch() at or past that point ends the run.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/console.h"
#include "platform/devices/device.h"
#include "platform/devices/headless/headless.h"
#include "platform/devices/keys.h"
#include "platform/devices/speech.h"
#include "platform/screen/graphics.h"

namespace {

constexpr long long start_of_day_ms = 12ll * 3600 * 1000;
constexpr long long key_gap_ms = 60;
constexpr unsigned default_settle_ms = 500;

struct script_key {
    unsigned wait_before; // virtual ms of <wait N> before this key
    unsigned char byte;
    bool immediate;        // second byte of an extended key
    bool contrast = false; // Alt+C: switches high contrast, the program reads nothing
};

struct headless_state {
    long long now_ms = start_of_day_ms;
    // When gettime was last read, and the program's last word that nothing
    // on the screen changes without a key before quiet_until_ms (0: none).
    long long time_read_ms = start_of_day_ms;
    long long quiet_until_ms = 0;
    int quiet_breaks = 0;
    unsigned longest_quiet = 0;
    // Time the last key byte was read, or the script was loaded.
    long long ref_ms = start_of_day_ms;
    std::vector<script_key> keys;
    size_t next = 0;
    unsigned trailing_wait = 0;
    unsigned settle_ms = default_settle_ms;
    bool throw_at_end = false;
    bool tone_on = false;
    unsigned tone_hz = 0;
    int tone_pan = 0;
    long long tone_start = 0;
    std::vector<headless_tone> tones;
    // What a screen reader would have been handed: the last messages (a
    // ring, the newest at announced_count - 1), the dialog's text and the
    // values table's rows.
    std::vector<std::string> announced = std::vector<std::string>(headless_announce_kept);
    long long announced_count = 0;
    std::string dialog_text;
    std::string values_rows;
    // The page's address given to the program, the link it kept last and
    // the line about what it left out.
    bool has_start_link = false;
    std::string start_link;
    std::string kept_link;
    std::string link_left_out;
};
headless_state dev;

// The script being read: its keys so far and the pause since the last one.
struct script_reader {
    std::vector<script_key> keys;
    unsigned wait = 0;
    char* err;
    int err_size;
};

bool same_name(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && strcasecmp(a.c_str(), b) == 0;
}

// Whether every character is a decimal digit, or a hex digit when hex.
bool all_digits(const std::string& s, bool hex) {
    for (char c : s) {
        const int u = static_cast<unsigned char>(c);
        if (hex ? !std::isxdigit(u) : !std::isdigit(u)) {
            return false;
        }
    }
    return true;
}

bool refuse(script_reader& r, size_t offset, const std::string& what) {
    if (r.err && r.err_size > 0) {
        std::snprintf(r.err, static_cast<size_t>(r.err_size), "bad key script at character %zu: %s",
                      offset + 1, what.c_str());
    }
    return false;
}

void add_key(script_reader& r, unsigned char byte) {
    r.keys.push_back({r.wait, byte, false});
    r.wait = 0;
}

// A token "<body>" of the script, whose '<' is at offset.
struct script_token {
    std::string body;
    size_t offset;
};

std::string quoted(const script_token& t) {
    return "\"<" + t.body + ">\"";
}

// "<wait N>": N ms more of the pause before the next key.
bool read_wait(script_reader& r, const script_token& t) {
    const size_t first = t.body.find_first_not_of(' ', 4);
    const std::string num = first == std::string::npos ? std::string() : t.body.substr(first);
    if (num.empty() || num.size() > 12 || !all_digits(num, false)) {
        return refuse(r, t.offset, quoted(t) + " needs a number of milliseconds, as in <wait 500>");
    }
    const unsigned long long ms = std::strtoull(num.c_str(), nullptr, 10);
    if (ms > headless_max_pause_ms - r.wait) {
        return refuse(r, t.offset,
                      quoted(t) + " makes a pause longer than 10 minutes (the waits between " +
                          "two keys add up to at most " + std::to_string(headless_max_pause_ms) +
                          " ms)");
    }
    r.wait += static_cast<unsigned>(ms);
    return true;
}

// "<0xNN>": one raw byte.
bool read_raw(script_reader& r, const script_token& t) {
    const std::string hex = t.body.substr(2);
    if (hex.size() > 2 || !all_digits(hex, true)) {
        return refuse(r, t.offset,
                      quoted(t) + " is not a raw byte (one or two hex digits, as in <0x1B>)");
    }
    add_key(r, static_cast<unsigned char>(std::strtoul(hex.c_str(), nullptr, 16)));
    return true;
}

// "<Name>": a key of the shared vocabulary, one byte or an extended pair.
bool read_named(script_reader& r, const script_token& t) {
    for (const key_name& k : key_names) {
        if (!same_name(t.body, k.name)) {
            continue;
        }
        if (k.byte >= 0) {
            add_key(r, static_cast<unsigned char>(k.byte));
        } else {
            add_key(r, 0);
            r.keys.push_back({0, static_cast<unsigned char>(k.scancode), true});
        }
        return true;
    }
    return refuse(r, t.offset,
                  "unknown key " + quoted(t) +
                      " (known: Enter Esc Bksp Tab Shift+Tab Space Up Down Left Right Home End "
                      "PgUp PgDn Ins Del F1-F12 lt Alt+C, <wait N>, <0xNN>)");
}

bool read_token(script_reader& r, const script_token& t) {
    const std::string& body = t.body;
    if (body.empty()) {
        return refuse(r, t.offset, "empty key name \"<>\" (use <lt> to type '<')");
    }
    if (same_name(body, "Alt+C")) {
        r.keys.push_back({r.wait, 0, false, true});
        r.wait = 0;
        return true;
    }
    if (same_name(body, "wait") || (body.size() > 5 && same_name(body.substr(0, 5), "wait "))) {
        return read_wait(r, t);
    }
    if (body.size() >= 3 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        return read_raw(r, t);
    }
    return read_named(r, t);
}

// Reads the whole script; each character is looked at a bounded number of
// times, so the time taken grows with the script's length alone.
bool read_script(script_reader& r, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            continue;
        }
        if (c != '<') {
            add_key(r, c);
            continue;
        }
        const size_t close = s.find_first_of("<>", i + 1);
        if (close == std::string::npos || s[close] == '<') {
            return refuse(r, i, "'<' without a closing '>' (use <lt> to type '<')");
        }
        if (!read_token(r, {s.substr(i + 1, close - i - 1), i})) {
            return false;
        }
        i = close;
    }
    return true;
}

long long available_at(size_t i) {
    const script_key& k = dev.keys[i];
    return k.immediate ? dev.ref_ms : dev.ref_ms + key_gap_ms + k.wait_before;
}

long long end_at() {
    return dev.ref_ms + dev.trailing_wait + dev.settle_ms;
}

bool script_used_up() {
    return dev.next >= dev.keys.size();
}

// Alt+C, as the window and the page take it: the mode switches and says
// so, and the program reads nothing.
void take_contrast_key() {
    dev.ref_ms = dev.now_ms;
    ++dev.next;
    announce(high_contrast_switch());
}

[[noreturn]] void end_run() {
    if (dev.throw_at_end) {
        throw headless_script_end{};
    }
    std::fflush(stdout);
    std::exit(100);
}

} // namespace

bool device_open(char*, int) {
    return true;
}

void device_close() {}

void device_whole_factors(bool) {}

bool headless_load_script(const char* script, char* err, int err_size) {
    script_reader r{{}, 0, err, err_size};
    if (!read_script(r, script ? script : "")) {
        return false;
    }
    dev.keys = std::move(r.keys);
    dev.next = 0;
    dev.trailing_wait = r.wait;
    dev.ref_ms = dev.now_ms;
    dev.quiet_until_ms = 0;
    if (err && err_size > 0) {
        err[0] = '\0';
    }
    return true;
}

void headless_set_clock(int hour, int minute, int second, int hundredths) {
    long long t = ((hour * 60ll + minute) * 60 + second) * 1000 + hundredths * 10ll;
    long long delta = t - dev.now_ms;
    dev.now_ms = t;
    dev.ref_ms += delta;
    dev.tone_start += delta;
}

unsigned long long headless_now_ms() {
    return static_cast<unsigned long long>(dev.now_ms);
}

void headless_set_settle(unsigned ms) {
    dev.settle_ms = ms < headless_max_pause_ms ? ms : headless_max_pause_ms;
}

void headless_throw_at_end(bool on) {
    dev.throw_at_end = on;
}

int headless_tone_count() {
    return static_cast<int>(dev.tones.size());
}

headless_tone headless_tone_at(int index) {
    if (index < 0 || index >= headless_tone_count()) {
        return headless_tone{0, 0, 0, 0};
    }
    return dev.tones[static_cast<size_t>(index)];
}

void headless_clear_tones() {
    dev.tones.clear();
}

void headless_reset() {
    bool keep_throw = dev.throw_at_end;
    dev = headless_state{};
    dev.throw_at_end = keep_throw;
}

int getch() {
    dev.now_ms += 1;
    for (;;) {
        if (script_used_up()) {
            if (dev.now_ms < end_at()) {
                dev.now_ms = end_at();
            }
            end_run();
        }
        long long at = available_at(dev.next);
        if (dev.now_ms < at) {
            dev.now_ms = at;
        }
        if (!dev.keys[dev.next].contrast) {
            break;
        }
        take_contrast_key();
    }
    dev.ref_ms = dev.now_ms;
    dev.quiet_until_ms = 0;
    return dev.keys[dev.next++].byte;
}

int kbhit() {
    dev.now_ms += 1;
    while (!script_used_up() && dev.keys[dev.next].contrast &&
           available_at(dev.next) <= dev.now_ms) {
        take_contrast_key();
    }
    if (script_used_up()) {
        if (dev.now_ms >= end_at()) {
            end_run();
        }
        return 0;
    }
    return available_at(dev.next) <= dev.now_ms ? 1 : 0;
}

void gettime(struct time* t) {
    dev.time_read_ms = dev.now_ms;
    long long ms = dev.now_ms % (24ll * 3600 * 1000);
    t->ti_hund = static_cast<unsigned char>(ms / 10 % 100);
    t->ti_sec = static_cast<unsigned char>(ms / 1000 % 60);
    t->ti_min = static_cast<unsigned char>(ms / 60000 % 60);
    t->ti_hour = static_cast<unsigned char>(ms / 3600000);
}

// The virtual clock moves on by the program's own polls, so the hint leaves
// every timing as it is; it is only checked: a screen that changes before
// the hinted hundredth, with no key read since, counts as a broken hint.
void kbhit_quiet(unsigned hundredths) {
    unsigned char rows[SCREEN_HEIGHT];
    if (screen_take_changed_rows(rows) && dev.now_ms < dev.quiet_until_ms) {
        ++dev.quiet_breaks;
    }
    dev.longest_quiet = std::max(dev.longest_quiet, hundredths);
    dev.quiet_until_ms = (dev.time_read_ms / 10 + hundredths) * 10;
}

int headless_quiet_breaks() {
    return dev.quiet_breaks;
}

unsigned headless_longest_quiet() {
    return dev.longest_quiet;
}

void delay(unsigned milliseconds) {
    dev.now_ms += milliseconds;
}

void sound(unsigned frequency) {
    sound_panned(frequency, 0);
}

void sound_panned(unsigned frequency, int pan) {
    nosound();
    dev.tone_on = true;
    dev.tone_hz = frequency;
    dev.tone_pan = std::clamp(pan, -100, 100);
    dev.tone_start = dev.now_ms;
}

void nosound() {
    if (dev.tone_on) {
        dev.tones.push_back({dev.tone_hz, static_cast<unsigned>(dev.now_ms - dev.tone_start),
                             static_cast<unsigned long long>(dev.tone_start), dev.tone_pan});
        dev.tone_on = false;
    }
}

void announce(const char* text) {
    dev.announced[static_cast<size_t>(dev.announced_count % headless_announce_kept)] = text;
    ++dev.announced_count;
}

void describe_dialog(const char* text) {
    dev.dialog_text = text;
}

void describe_values(const char* rows) {
    dev.values_rows = rows;
}

long long headless_announce_count() {
    return dev.announced_count;
}

const char* headless_announced(int back) {
    if (back < 0 || back >= headless_announce_kept || back >= dev.announced_count) {
        return "";
    }
    return dev
        .announced[static_cast<size_t>((dev.announced_count - 1 - back) % headless_announce_kept)]
        .c_str();
}

const char* headless_dialog_text() {
    return dev.dialog_text.c_str();
}

const char* headless_values_rows() {
    return dev.values_rows.c_str();
}

int start_link(char* out, int out_size) {
    if (!dev.has_start_link) {
        return -1;
    }
    if (out_size > 0) {
        std::snprintf(out, static_cast<size_t>(out_size), "%s", dev.start_link.c_str());
    }
    return static_cast<int>(dev.start_link.size());
}

void keep_link(const char* fragment) {
    dev.kept_link = fragment;
}

void link_left_out(const char* line) {
    dev.link_left_out = line;
}

void headless_set_start_link(const char* fragment) {
    dev.has_start_link = fragment != nullptr;
    dev.start_link = fragment != nullptr ? fragment : "";
}

const char* headless_kept_link() {
    return dev.kept_link.c_str();
}

const char* headless_link_left_out() {
    return dev.link_left_out.c_str();
}

void speech_on() {}
