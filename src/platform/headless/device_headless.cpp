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

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/device.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"

namespace {

// Stands in for keyboard, clock and speaker with one shared state, so a program runs on scripted
// input without real waiting. headless_load_script turns text into key bytes with their waits, and
// kbhit() and getch() hand these out by comparing the virtual clock with the time the next byte
// falls due. The clock moves only through calls: kbhit() and getch() add a millisecond, getch()
// also jumps ahead to the key it waits for, delay() adds its argument, and headless_set_clock and
// headless_reset set it outright. sound() and nosound() measure tones against the same clock.
constexpr long long start_of_day_ms = 12ll * 3600 * 1000;
constexpr long long key_gap_ms = 60;
constexpr unsigned default_settle_ms = 500;
constexpr unsigned long long max_wait_ms = 1000ull * 3600 * 24 * 365;

struct script_key {
    unsigned char byte;
    long long wait_before; // virtual ms of <wait N> before this key
    bool immediate;        // second byte of an extended key
};

struct headless_state {
    // Milliseconds since midnight. The value may run past 24 hours; gettime() wraps it,
    // headless_now_ms does not.
    long long now_ms = start_of_day_ms;
    // Time the last key byte was read, or the script was loaded.
    long long ref_ms = start_of_day_ms;
    std::vector<script_key> keys;
    size_t next = 0;
    // Waits after the last key have no key to attach to, so they are kept here and push back the
    // end of the run.
    long long trailing_wait = 0;
    unsigned settle_ms = default_settle_ms;
    bool throw_at_end = false;
    bool fail_alloc = false;
    bool tone_on = false;
    unsigned tone_hz = 0;
    long long tone_start = 0;
    std::vector<headless_tone> tones;
};
headless_state dev;

bool same_name(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && strcasecmp(a.c_str(), b) == 0;
}

void set_error(char* err, int err_size, size_t offset, const std::string& what) {
    // The offset counts from 0 and the message from 1. A text longer than the buffer is cut by
    // snprintf.
    if (err && err_size > 0) {
        std::snprintf(err, static_cast<size_t>(err_size), "bad key script at character %zu: %s",
                      offset + 1, what.c_str());
    }
}

// Reads the token "<...>" whose '<' is at `open`; adds its keys or wait.
bool parse_token(const std::string& s, size_t open, size_t close, std::vector<script_key>& out,
                 long long& wait, char* err, int err_size) {
    std::string body = s.substr(open + 1, close - open - 1);
    std::string token = "<" + body + ">";
    if (body.empty()) {
        set_error(err, err_size, open, "empty key name \"<>\" (use <lt> to type '<')");
        return false;
    }
    if (body.size() > 5 && same_name(body.substr(0, 5), "wait ")) {
        std::string num = body.substr(5);
        size_t first = num.find_first_not_of(' ');
        num = first == std::string::npos ? std::string() : num.substr(first);
        // At most twelve digits keeps strtoull from overflowing before the value is held against
        // max_wait_ms, 31,536,000,000. A sign or a trailing blank fails the digit test below.
        bool ok = !num.empty() && num.size() <= 12;
        for (char c : num) {
            ok = ok && std::isdigit(static_cast<unsigned char>(c));
        }
        if (!ok || std::strtoull(num.c_str(), nullptr, 10) > max_wait_ms) {
            set_error(err, err_size, open,
                      "\"" + token + "\" needs a number of milliseconds, as in <wait 500>");
            return false;
        }
        // Waits add up until a key takes them: 200 and then 300 before A give A a wait_before of
        // 500, and the sum starts again at 0.
        wait += static_cast<long long>(std::strtoull(num.c_str(), nullptr, 10));
        return true;
    }
    if (same_name(body, "wait")) {
        set_error(err, err_size, open,
                  "\"" + token + "\" needs a number of milliseconds, as in <wait 500>");
        return false;
    }
    if (body.size() >= 3 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        std::string hex = body.substr(2);
        // The size test above leaves at least one digit here, so 0x1B gives byte 27, while a bare
        // 0x goes on to the name lookup and is refused there.
        bool ok = hex.size() <= 2;
        for (char c : hex) {
            ok = ok && std::isxdigit(static_cast<unsigned char>(c));
        }
        if (!ok) {
            set_error(err, err_size, open,
                      "\"" + token + "\" is not a raw byte (one or two hex digits, as in <0x1B>)");
            return false;
        }
        out.push_back(
            {static_cast<unsigned char>(std::strtoul(hex.c_str(), nullptr, 16)), wait, false});
        wait = 0;
        return true;
    }
    for (const key_name& k : key_names) {
        if (same_name(body, k.name)) {
            if (k.byte >= 0) {
                out.push_back({static_cast<unsigned char>(k.byte), wait, false});
            } else {
                // A negative byte in the table marks an extended key, sent as 0 and then its
                // scancode. The 0 carries the whole wait.
                out.push_back({0, wait, false});
                out.push_back({static_cast<unsigned char>(k.scancode), 0, true});
            }
            wait = 0;
            return true;
        }
    }
    set_error(err, err_size, open,
              "unknown key \"" + token +
                  "\" (known: Enter Esc Bksp Tab Space Up Down Left Right Home End PgUp PgDn "
                  "Ins Del F1-F12 lt, <wait N>, <0xNN>)");
    return false;
}

// The index must be below keys.size(). With ref_ms at 43,200,000 and a wait of 500, an ordinary
// key falls due at 43,200,560.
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

// With throw_at_end set, control goes to whoever catches headless_script_end; otherwise the
// process exits with status 100.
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

bool device_image_alloc_fails() {
    return dev.fail_alloc;
}

// Parses into local variables and changes dev only once the whole script is accepted, so a bad
// script leaves the previous one in place. A null script counts as an empty one.
bool headless_load_script(const char* script, char* err, int err_size) {
    std::string s = script ? script : "";
    std::vector<script_key> keys;
    long long wait = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Blanks and line breaks only lay out the script; to be typed they need a token such as
        // Space or Enter.
        if (std::isspace(c)) {
            continue;
        }
        if (c != '<') {
            keys.push_back({c, wait, false});
            wait = 0;
            continue;
        }
        size_t close = s.find('>', i + 1);
        size_t reopen = s.find('<', i + 1);
        // Another '<' before the '>' means this one was never closed, so the error points here and
        // not at the later token.
        if (close == std::string::npos || (reopen != std::string::npos && reopen < close)) {
            set_error(err, err_size, i, "'<' without a closing '>' (use <lt> to type '<')");
            return false;
        }
        if (!parse_token(s, i, close, keys, wait, err, err_size)) {
            return false;
        }
        i = close;
    }
    dev.keys = std::move(keys);
    dev.next = 0;
    dev.trailing_wait = wait;
    dev.ref_ms = dev.now_ms;
    if (err && err_size > 0) {
        err[0] = '\0';
    }
    return true;
}

// Moves the reference times by the same amount as the clock, so a pending key stays as far away as
// before and a sounding tone keeps its length, even when the clock is set back.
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
    dev.settle_ms = ms;
}

void headless_throw_at_end(bool on) {
    dev.throw_at_end = on;
}

void headless_set_fail_alloc(bool fail) {
    dev.fail_alloc = fail;
}

int headless_tone_count() {
    return static_cast<int>(dev.tones.size());
}

headless_tone headless_tone_at(int index) {
    if (index < 0 || index >= headless_tone_count()) {
        return headless_tone{0, 0};
    }
    return dev.tones[static_cast<size_t>(index)];
}

void headless_clear_tones() {
    dev.tones.clear();
}

// Returns script, clock, settle time, tones and the allocation switch to their defaults; only the
// choice between throwing and exiting survives.
void headless_reset() {
    bool keep_throw = dev.throw_at_end;
    dev = headless_state{};
    dev.throw_at_end = keep_throw;
}

// Never blocks: when the key is not due yet, the clock jumps to it. After a load at 43,200,000 the
// first key is read at 43,200,060, and an immediate second call reads the next at 43,200,120.
int getch() {
    dev.now_ms += 1;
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
    // The next gap counts from the actual read, so a program that reads late does not find the
    // following keys already piled up.
    dev.ref_ms = dev.now_ms;
    return dev.keys[dev.next++].byte;
}

int kbhit() {
    // The added millisecond lets a bare polling loop make progress: the 60th call after a load
    // finds the first key due. Without it such a loop would spin forever.
    dev.now_ms += 1;
    if (script_used_up()) {
        if (dev.now_ms >= end_at()) {
            end_run();
        }
        return 0;
    }
    return available_at(dev.next) <= dev.now_ms ? 1 : 0;
}

void gettime(struct time* t) {
    // After the wrap the hour stays within 0 to 23. For example 43,261,230 ms gives 12:01:01.23.
    long long ms = dev.now_ms % (24ll * 3600 * 1000);
    t->ti_hund = static_cast<unsigned char>(ms / 10 % 100);
    t->ti_sec = static_cast<unsigned char>(ms / 1000 % 60);
    t->ti_min = static_cast<unsigned char>(ms / 60000 % 60);
    t->ti_hour = static_cast<unsigned char>(ms / 3600000);
}

void delay(unsigned milliseconds) {
    dev.now_ms += milliseconds;
}

// Stops a tone that is still sounding first, so that it is recorded with its own length before its
// frequency and start are overwritten.
void sound(unsigned frequency) {
    nosound();
    dev.tone_on = true;
    dev.tone_hz = frequency;
    dev.tone_start = dev.now_ms;
}

void nosound() {
    // A tone enters the record only when it stops: 440 Hz, a delay of 100 and then nosound() add
    // {440, 100}. A call in silence adds nothing.
    if (dev.tone_on) {
        dev.tones.push_back({dev.tone_hz, static_cast<unsigned>(dev.now_ms - dev.tone_start)});
        dev.tone_on = false;
    }
}
