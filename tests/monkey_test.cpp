// A long, seeded stream of random keys through the whole program on the
// headless device, under the address and undefined-behaviour checkers: no
// crash, no checker report, no leak, memory flat over the run, and Esc from
// the main menu ends it with status 0.
//
// A small model of the program's screens follows every key byte, so the
// generator never sends Esc where it would end the program early, brings the
// program back to the main menu at the end, and predicts every tone. The
// tones the program sounded must equal the prediction: a model mismatch or an
// early end fails the run.
//
// The suite runs one short and one long stream. A soak (make soak runs it):
//   CURVANA_MONKEY_KEYS=1000000 CURVANA_MONKEY_SEED=7 build-test/tests/monkey_test
// runs streams of at most 20,000 keys each (the replay tool takes its keys on
// the command line) until the total is reached, each one checked in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "equations/parser.h"
#include "platform/devices/headless/headless.h"
#include "platform/devices/keys.h"
#include "plot/trace.h"
#include "plot/trace_keys.h"
#include "plot/trace_sound.h"
#include "support/harness.h"

namespace {

constexpr long chunk_keys = 20000;
constexpr long short_keys = 2000;
// Peak resident memory of a long stream may exceed that of a short one by
// this much at most. The address checker's allocator itself takes up to
// about 1 MiB more over the first thousands of keys (allocation sizes seen
// for the first time); without it the two differ by a few hundred KiB.
constexpr long rss_tolerance_kib = 2048;
// One command-line argument may hold at most 32 pages.
constexpr size_t max_script = 131072;

// One key of the script: its text in the replay tool's syntax and the bytes
// the program reads for it.
struct key {
    std::string token;
    std::vector<std::uint8_t> bytes;
};

// A key of the vocabulary by the name the replay tool gives it.
key named(const char* name) {
    for (const key_name& k : key_names) {
        if (std::strcmp(k.name, name) == 0) {
            if (k.byte < 0) {
                return {std::string("<") + name + ">",
                        {KEY_EXTENDED, static_cast<std::uint8_t>(k.scancode)}};
            }
            return {std::string("<") + name + ">", {static_cast<std::uint8_t>(k.byte)}};
        }
    }
    std::fprintf(stderr, "no key named %s\n", name);
    std::abort();
}
key byte_key(int b) {
    if (b == '<') {
        return {"<lt>", {'<'}};
    }
    if (b > ' ' && b < 127) {
        return {std::string(1, static_cast<char>(b)), {static_cast<std::uint8_t>(b)}};
    }
    char text[8];
    std::snprintf(text, sizeof text, "<0x%02X>", b);
    return {text, {static_cast<std::uint8_t>(b)}};
}

const key up = named("Up"), down = named("Down"), left = named("Left"), right = named("Right"),
          f1 = named("F1"), f5 = named("F5");
const key enter = named("Enter"), esc = named("Esc"), bksp = named("Bksp");

// Extended keys with no meaning on most screens.
const std::vector<key> other_extended = {
    named("Home"), named("End"), named("PgUp"), named("PgDn"), named("Ins"),      named("Del"),
    named("F2"),   named("F3"),  named("F4"),   named("F6"),   named("F7"),       named("F8"),
    named("F9"),   named("F10"), named("F11"),  named("F12"),  named("Shift+Tab")};

// The program's screens, as far as keys and tones go. Trace's sounds come
// from the program's own trace_step_sounds and trace_sweep_step (their
// values are checked on their own).
struct model {
    enum screen { menu, chooser, entry, zoom, roots, values, help, topic, trace };
    enum command { new_graph, roots_command, values_command, trace_command };
    screen at = menu;
    command purpose = new_graph;
    bool pending = false; // a 0 was read; its second byte comes next
    bool ended = false;   // Esc in the main menu
    int row = 0, col = 0; // the menu's selected cell
    int slot = 0;         // the chooser's remembered slot
    std::array<std::string, 6> text;
    int scale = 20;     // the zoom of the plane, 20 at every screen build
    int candidate = 20; // the zoom the dialog shows
    int traced = 0;     // Trace: the slot and x in tenths
    int tenths = 0;
    bool exact = false;   // Trace: the marker at a landmark or a typed x,
    float exact_x = 0.0f; // there
    int mark = -1;        // the landmark it stands on
    landmark_list marks{};
    enum trace_mode { stepping, typing, describing };
    trace_mode mode = stepping;
    std::string typed;                  // the x typed so far
    bool swallow = false;               // Trace: the next key stops a sweep, and only that
    unsigned sweep_ms = 3000;           // Trace: the sweep's length, kept for the run
    bool minus = false;                 // Trace: "-" came last; a number may follow
    unsigned before_minus = 3000;       // the length before it
    std::vector<tone>* tones = nullptr; // where predicted tones go, if anywhere

    void feed(std::uint8_t b) {
        switch (at) {
        case menu:
            if (pending) {
                pending = false;
                menu_scan(b);
            } else if (b == KEY_ESC) {
                ended = true;
            } else if (b == KEY_ENTER) {
                dispatch();
            } else if (b == 'T' || b == 't') {
                at = chooser;
                purpose = trace_command;
            } else if (b == KEY_EXTENDED) {
                pending = true;
            }
            break;
        case chooser:
            if (pending) {
                pending = false;
                if (b == SCAN_UP || b == SCAN_DOWN) {
                    slot = (slot + (b == SCAN_UP ? 5 : 1)) % 6;
                    sound(800, 10);
                }
            } else if (b == KEY_ENTER && purpose == trace_command) {
                start_trace();
            } else if (b == KEY_ENTER) {
                at = purpose == new_graph ? entry : purpose == roots_command ? roots : values;
            } else if (b == KEY_ESC) {
                at = menu;
            } else if (b == KEY_EXTENDED) {
                pending = true;
            }
            break;
        case entry:
            // Every byte on its own: an extended key is two refused bytes.
            if (b == KEY_BACKSPACE) {
                if (!text[slot].empty()) {
                    text[slot].pop_back();
                }
            } else if (b == KEY_ENTER) {
                at = menu;
            } else if (admitted(b) && text[slot].size() < 13) {
                text[slot] += static_cast<char>(b);
            } else {
                sound(600, 50);
            }
            break;
        case zoom:
            // The byte after a 0 is compared as it is.
            if (!pending && b == KEY_EXTENDED) {
                pending = true;
                break;
            }
            pending = false;
            if (b == KEY_ENTER || b == KEY_ESC) {
                scale = b == KEY_ENTER ? candidate : scale;
                at = menu;
            } else {
                step_zoom(b == '+' || b == SCAN_UP ? 1 : b == '-' || b == SCAN_DOWN ? -1 : 0);
            }
            break;
        case roots:
            // A single read: an extended key's second byte reaches the menu.
            at = menu;
            break;
        case values:
            if (pending) {
                pending = false;
            } else if (b == KEY_EXTENDED) {
                pending = true;
            } else {
                at = menu;
            }
            break;
        case help:
            // A whole key is read; only the digits 1 to 4 open a topic, any
            // other key leaves the help and the screen is rebuilt.
            if (pending) {
                pending = false;
                rebuilt();
            } else if (b == KEY_EXTENDED) {
                pending = true;
            } else if (b >= '1' && b <= '4') {
                at = topic;
            } else {
                rebuilt();
            }
            break;
        case topic:
            if (!pending && b == KEY_EXTENDED) {
                pending = true;
            } else {
                pending = false;
                at = help;
            }
            break;
        case trace:
            trace_byte(b);
            break;
        }
    }

    // Leaving the help, or F5: the screen is built again at zoom 20.
    void rebuilt() {
        at = menu;
        scale = 20;
    }

    void step_zoom(int step) {
        for (int d = candidate + step; step != 0 && d >= 1 && d <= 180; d += step) {
            if (180 % d == 0) {
                candidate = d;
                return;
            }
        }
    }

    // Trace's point at x = tenths / 10 on the traced slot's curve, as the
    // program computes it.
    trace_point point(int at_tenths) const {
        return trace_at(traced_values(), at_tenths, {440, 210}, scale);
    }

    struct values traced_values() const {
        return get_values(text[static_cast<size_t>(traced)].c_str());
    }

    // Where the marker stands now.
    trace_point here() const {
        if (mark >= 0) {
            return trace_at_landmark(marks.at[mark], {440, 210}, scale);
        }
        return exact ? trace_at_x(traced_values(), exact_x, {440, 210}, scale) : point(tenths);
    }

    // The model's own slots but the traced one, as the other equations.
    other_equations others() const {
        other_equations o{};
        for (int k = 0; k < 6; ++k) {
            if (k != traced && !text[static_cast<size_t>(k)].empty()) {
                o.slot[o.count] = k;
                o.vals[o.count++] = get_values(text[static_cast<size_t>(k)].c_str());
            }
        }
        return o;
    }

    void find_marks() {
        const double e = 180.0 / scale;
        marks = find_landmarks(traced_values(), others(), -e, e);
    }

    trace_curve curve() const {
        return trace_curve{traced_values(), others(), {440, 210}, scale, edge()};
    }

    float place_x() const {
        return exact ? exact_x : static_cast<float>(tenths) / 10.0f;
    }

    // The tones of a list of sounds; its silences sound nothing.
    void sound_all(const trace_sounds& s) {
        for (int i = 0; i < s.count; ++i) {
            if (s.at[i].hz != 0) {
                sound(s.at[i].hz, s.at[i].ms, s.at[i].pan);
            }
        }
    }

    // The sounds of arriving where the marker stands, from x = from.
    void sound_point(float from, bool moved) {
        sound_all(trace_step_sounds(curve(), from, here(), moved, trace_tone_ms));
    }

    int edge() const {
        return 1800 / scale;
    }

    void start_trace() {
        if (text[static_cast<size_t>(slot)].empty()) {
            at = menu;
            return;
        }
        at = trace;
        traced = slot;
        exact = false;
        mark = -1;
        mode = stepping;
        find_marks();
        // The nearest x where y is defined, right of 0 first.
        tenths = 0;
        for (int d = 0; d <= edge(); ++d) {
            if (point(d).defined || point(-d).defined) {
                tenths = point(d).defined ? d : -d;
                break;
            }
        }
        sound_point(place_x(), false);
    }

    // The typed x's line: the equation text's five characters, at most 13;
    // other keys beep, an extended one after its second byte.
    void typing_byte(std::uint8_t b) {
        if (pending) {
            pending = false;
            sound(600, 50);
        } else if (b == KEY_EXTENDED) {
            pending = true;
        } else if (b == KEY_ESC) {
            mode = stepping;
        } else if (b == KEY_ENTER) {
            // The number the text begins with: a "-", digits, one point.
            size_t n = !typed.empty() && typed[0] == '-' ? 1 : 0;
            bool point = false;
            while (n < typed.size() && (std::isdigit(static_cast<unsigned char>(typed[n])) ||
                                        (typed[n] == '.' && !point))) {
                point = point || typed[n] == '.';
                ++n;
            }
            const std::string number = typed.substr(0, n);
            const double x = std::strtod(number.c_str(), nullptr);
            if (number.find_first_of("0123456789") == std::string::npos) {
                sound(600, 50);
                return;
            }
            const double e = edge() / 10.0;
            exact_x = static_cast<float>(std::max(-e, std::min(e, x)));
            exact = true;
            mark = -1;
            mode = stepping;
            sound_point(place_x(), false);
        } else if (b == KEY_BACKSPACE) {
            if (!typed.empty()) {
                typed.pop_back();
            }
        } else if (admitted(b) && typed.size() < 13) {
            typed += static_cast<char>(b);
        } else {
            sound(600, 50);
        }
    }

    void trace_byte(std::uint8_t b) {
        if (mode == typing) {
            typing_byte(b);
            return;
        }
        if (mode == describing) {
            // Any key closes the box, both bytes of an extended one.
            if (pending || b != KEY_EXTENDED) {
                pending = false;
                mode = stepping;
            } else {
                pending = true;
            }
            return;
        }
        if (swallow) {
            // The key that stopped the sweep, both bytes of an extended one.
            if (pending || b != KEY_EXTENDED) {
                swallow = false;
                pending = false;
            } else {
                pending = true;
            }
            return;
        }
        if (minus) {
            // "-" and then a digit or point types a negative x, the sweep's
            // length as before; any other key is read as itself.
            minus = false;
            if ((b >= '0' && b <= '9') || b == '.') {
                sweep_ms = before_minus;
                mode = typing;
                typed = std::string("-") + static_cast<char>(b);
                return;
            }
        }
        if (pending) {
            pending = false;
            trace_scan(b);
        } else if (b == KEY_ESC || b == KEY_ENTER) {
            at = menu;
        } else if (b == KEY_EXTENDED) {
            pending = true;
        } else if (b == KEY_TAB) {
            to_landmark(1);
        } else if (b == 'D' || b == 'd') {
            mode = describing;
        } else if (b == '+' || b == '-') {
            minus = b == '-';
            before_minus = sweep_ms;
            sweep_ms = trace_sweep_next_ms(sweep_ms, b == '+');
        } else if ((b >= '0' && b <= '9') || b == '.') {
            mode = typing;
            typed = std::string(1, static_cast<char>(b));
        } else if (b == KEY_SPACE) {
            // The next key comes 60 ms after Space; the sweep looks for it
            // after steps that add up to 100 ms or more, and a look costs
            // the virtual clock 1 ms. It stops at the first look that finds
            // it.
            exact = false;
            mark = -1;
            trace_sweep sw{sweep_ms, 0, 0};
            unsigned t = 0;
            for (int i = 0; i < trace_sweep_tones; ++i) {
                tenths = trace_sweep_tenths(i, edge());
                bool look = false;
                const trace_sounds step = trace_sweep_step(curve(), i, sw, look);
                sound_all(step);
                for (int k = 0; k < step.count; ++k) {
                    t += step.at[k].ms;
                }
                t += look ? 1 : 0;
                if (look && t >= 60) {
                    swallow = true;
                    break;
                }
            }
        }
    }

    // Tab and Shift+Tab: to the next landmark that way, or the same tone
    // again where there is none.
    void to_landmark(int way) {
        const float from = place_x();
        const int next = next_landmark(marks, mark, exact ? exact_x : tenths / 10.0f, way);
        if (next >= 0) {
            mark = next;
            exact = true;
            exact_x = static_cast<float>(marks.at[next].x);
        }
        sound_point(from, true);
    }

    void trace_scan(std::uint8_t scan) {
        const int by = scan == SCAN_LEFT || scan == SCAN_RIGHT ? 1 : 10;
        if (scan == SCAN_SHIFT_TAB) {
            to_landmark(-1);
            return;
        }
        if (scan == SCAN_F1) {
            mode = describing; // the help topic: any key comes back
            return;
        }
        const float from = place_x();
        const bool moved =
            scan == SCAN_LEFT || scan == SCAN_RIGHT || scan == SCAN_PGUP || scan == SCAN_PGDN;
        if (exact &&
            (scan == SCAN_LEFT || scan == SCAN_RIGHT || scan == SCAN_PGUP || scan == SCAN_PGDN)) {
            // Off the tenths, the first step goes to the neighbouring tenth.
            const int way = scan == SCAN_LEFT || scan == SCAN_PGDN ? -1 : 1;
            tenths = tenth_beside(exact_x, way) - way;
        }
        if (scan == SCAN_LEFT || scan == SCAN_PGDN) {
            tenths = std::max(-edge(), tenths - by);
        } else if (scan == SCAN_RIGHT || scan == SCAN_PGUP) {
            tenths = std::min(edge(), tenths + by);
        } else if (scan == SCAN_HOME) {
            tenths = 0;
        } else if (scan == SCAN_UP || scan == SCAN_DOWN) {
            if (exact) {
                tenths = std::max(-edge(),
                                  std::min(edge(), static_cast<int>(std::lround(exact_x * 10.0))));
            }
            for (int i = 1; i < 6; ++i) {
                const int k = (traced + (scan == SCAN_UP ? -i : i) + 6) % 6;
                if (!text[static_cast<size_t>(k)].empty()) {
                    traced = k;
                    break;
                }
            }
            find_marks();
        } else {
            return;
        }
        exact = false;
        mark = -1;
        sound_point(from, moved);
    }

    void feed(const key& k) {
        for (std::uint8_t b : k.bytes) {
            feed(b);
        }
    }

    void sound(unsigned hz, unsigned ms, int pan = 0) {
        if (tones) {
            tones->push_back({hz, ms, pan});
        }
    }

    static bool admitted(std::uint8_t b) {
        return (b >= '0' && b <= '9') || b == 'x' || b == '-' || b == '+' || b == '.';
    }

    void menu_scan(std::uint8_t scan) {
        if (scan == SCAN_F5) {
            scale = 20; // F5: the screen is rebuilt, the cell kept
            return;
        }
        if (scan == SCAN_F1) {
            at = help;
            return;
        }
        int r = row, c = col;
        r += scan == SCAN_DOWN ? 1 : scan == SCAN_UP ? -1 : 0;
        c += scan == SCAN_RIGHT ? 1 : scan == SCAN_LEFT ? -1 : 0;
        if (r < 0 || r > 2 || c < 0 || c > 1) {
            return; // off the table: nothing at all
        }
        row = r;
        col = c;
        sound(750, 50); // a move, or any other extended key
    }

    void dispatch() {
        static const int commands[2][3] = {{new_graph, -1, -1},
                                           {roots_command, -2, values_command}};
        int c = commands[col][row];
        if (c == -2) {
            at = zoom;
            candidate = scale;
        } else if (c >= 0) {
            at = chooser;
            purpose = static_cast<command>(c);
        }
        // Graph All and Clear Graph run to completion without keys.
    }
};

// Draws keys weighted by what the current screen uses.
struct generator {
    std::mt19937_64 rng;

    explicit generator(std::uint64_t seed) : rng(seed) {}

    int below(int n) {
        return static_cast<int>(rng() % static_cast<std::uint64_t>(n));
    }
    const key& pick(const std::vector<key>& keys) {
        return keys[static_cast<size_t>(below(static_cast<int>(keys.size())))];
    }

    // Any key at all: named, extended, printable or a raw byte.
    key anything() {
        switch (below(6)) {
        case 0:
            return pick({enter, esc, bksp, named("Tab"), named("Space")});
        case 1:
            return pick({up, down, left, right, f1, f5});
        case 2:
            return pick(other_extended);
        case 3:
        case 4:
            return byte_key(33 + below(94));
        default:
            return byte_key(below(256));
        }
    }

    key digit_or_sign() {
        static const std::string chars = "0123456789x+-.";
        return byte_key(chars[static_cast<size_t>(below(static_cast<int>(chars.size())))]);
    }

    // r is a percentage: each screen gives its keys shares of it.
    key next(const model& m) {
        int r = below(100);
        switch (m.at) {
        case model::menu:
            if (r < 50) {
                return pick({up, down, left, right});
            }
            if (r < 72) {
                return enter;
            }
            if (r < 74) {
                return f1;
            }
            if (r < 76) {
                return f5;
            }
            if (r < 82) {
                return pick(other_extended);
            }
            if (r < 85) {
                return byte_key(r < 84 ? 'T' : 't');
            }
            return anything();
        case model::chooser:
            if (r < 50) {
                return pick({up, down});
            }
            if (r < 78) {
                return enter;
            }
            if (r < 86) {
                return esc;
            }
            return anything();
        case model::entry:
            if (r < 55) {
                return digit_or_sign();
            }
            if (r < 68) {
                return bksp;
            }
            if (r < 76) {
                return enter;
            }
            if (r < 79) {
                return esc;
            }
            return anything();
        case model::zoom:
            if (r < 55) {
                return pick({up, down, byte_key('+'), byte_key('-'), byte_key('H'), byte_key('P')});
            }
            if (r < 70) {
                return enter;
            }
            if (r < 80) {
                return esc;
            }
            return anything();
        case model::values:
            if (r < 65) {
                return pick({up, down});
            }
            if (r < 72) {
                return pick({left, right, f1, f5});
            }
            return anything();
        case model::help:
            if (r < 50) {
                return byte_key('1' + below(4));
            }
            if (r < 65) {
                return esc;
            }
            return anything();
        case model::trace:
            if (m.mode == model::typing) {
                if (r < 60) {
                    return digit_or_sign();
                }
                if (r < 80) {
                    return pick({enter, esc, bksp});
                }
                return anything();
            }
            if (r < 50) {
                return pick({left, right, named("PgUp"), named("PgDn"), named("Home"), up, down});
            }
            if (r < 60) {
                return pick({named("Tab"), named("Shift+Tab")});
            }
            if (r < 64) {
                return named("Space");
            }
            if (r < 68) {
                return pick({byte_key('D'), byte_key('d'), byte_key('1' + below(9)), byte_key('-'),
                             byte_key('+'), f1});
            }
            if (r < 74) {
                return pick({esc, enter});
            }
            return anything();
        case model::roots:
        case model::topic:
            return anything();
        }
        return anything();
    }
};

// A key that takes the program one step back towards the main menu.
key closing_key(const model& m) {
    if (m.pending) {
        return byte_key('a'); // the second byte of the key begun
    }
    switch (m.at) {
    case model::chooser:
    case model::zoom:
    case model::help:
        return esc;
    case model::trace:
        return m.swallow || m.mode == model::describing ? byte_key('a') : esc;
    case model::entry:
        return enter;
    default:
        return byte_key('a');
    }
}

struct stream {
    std::string script;
    std::vector<tone> tones;
};

// n random keys, then back to the main menu, `pad` keys that the menu
// ignores, and Esc.
stream make_stream(std::uint64_t seed, long n, long pad) {
    generator g(seed);
    stream s;
    model m;
    m.tones = &s.tones;
    auto add = [&](const key& k) {
        m.feed(k);
        s.script += k.token;
    };
    for (long i = 0; i < n; ++i) {
        for (;;) {
            key k = g.next(m);
            model trial = m;
            trial.tones = nullptr;
            trial.feed(k);
            if (!trial.ended) {
                add(k);
                break;
            }
        }
    }
    while (m.at != model::menu || m.pending) {
        add(closing_key(m));
    }
    for (long i = 0; i < pad; ++i) {
        add(byte_key('q'));
    }
    add(esc);
    return s;
}

// Runs the replay tool on the script, with the checkers set to report leaks
// and to keep no freed memory back, so that the peak resident memory is the
// program's.
replay_run run(const std::string& script) {
    replay_options options;
    options.time_limit = std::chrono::seconds(300);
    options.env.set = {{"ASAN_OPTIONS", asan_options_with("quarantine_size_mb=0:detect_leaks=1")},
                       {"UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1"}};
    return run_replay(script, options);
}

// The first place where the tones part, for the failure message.
std::string tone_mismatch(const std::vector<tone>& want, const std::vector<tone>& got) {
    size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) {
        ++i;
    }
    if (i == want.size() && i == got.size()) {
        return "";
    }
    auto show = [&](const std::vector<tone>& t) {
        return i < t.size() ? std::to_string(t[i].hz) + " " + std::to_string(t[i].ms) + " pan " +
                                  std::to_string(t[i].pan)
                            : std::string("none");
    };
    return "tone " + std::to_string(i) + " of " + std::to_string(want.size()) + " predicted, " +
           std::to_string(got.size()) + " sounded: predicted " + show(want) + ", sounded " +
           show(got);
}

// Checks one stream in full; returns its peak resident memory, less the
// record of its tones.
long check_stream(std::uint64_t seed, long n, long pad = 0) {
    stream s = make_stream(seed, n, pad);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(n) + " keys");
    EXPECT_LT(s.script.size(), max_script) << "the script no longer fits in one argument";
    replay_run o = run(s.script);
    std::string why = tone_mismatch(s.tones, o.tones);
    bool ok = o.status == 0 && o.out.empty() && why.empty() && !checker_report(o.err);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(why, "");
    EXPECT_EQ(o.err.find("ERROR: AddressSanitizer"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("LeakSanitizer"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("runtime error"), std::string::npos) << o.err;
    if (!ok) {
        // Keep the keys, to replay them by hand.
        std::string path = make_temp_dir() + "/monkey.keys";
        std::ofstream(path) << s.script;
        ADD_FAILURE() << "keys kept in " << path << "; replay them with\n  " CURVANA_REPLAY
                      << " --keys \"$(cat " << path << ")\" --tones tones.txt";
    }
    // The headless device keeps a record of every tone for the tones file,
    // in a vector that may hold twice as many as it has: memory in
    // proportion to the sounds asked for, as the script's own is to its
    // keys, and not the program's.
    const long tone_record_kib =
        static_cast<long>(o.tones.size() * 2 * sizeof(headless_tone) / 1024);
    return o.peak_kib - tone_record_kib;
}

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

TEST(Monkey, RandomKeysThroughEveryScreenEndCleanlyWithFlatMemory) {
    const std::uint64_t seed = env_number("CURVANA_MONKEY_SEED", 1);
    const long total = static_cast<long>(env_number("CURVANA_MONKEY_KEYS", chunk_keys));

    // The short stream is padded to the long one's length with keys that the
    // menu ignores, so that both scripts take the same memory in the tool.
    const long short_peak = check_stream(seed, short_keys, chunk_keys - short_keys);
    // Stream i of the long run has its own seed, derived from the given one.
    long done = 0;
    for (std::uint64_t i = 1; done < total && !HasFailure(); ++i) {
        const long n = std::min(chunk_keys, total - done);
        const long peak = check_stream(seed * 1000003 + i, n);
        EXPECT_LE(peak, short_peak + rss_tolerance_kib)
            << short_peak << " KiB after " << short_keys << " keys, " << peak << " KiB after " << n;
        done += n;
    }
}

} // namespace
