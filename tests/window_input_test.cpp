// Keys into the real program's window at machine speed and held down, under
// a private Xvfb server: 500 keys give exactly what the replay tool gives
// for the same keys (none lost, none out of order), and after a key held for
// three seconds is let go, the program is done with it at once (a key typed
// right after the release shows its effect within half a second, where
// repeats left queued would take a second or more).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/device.h"
#include "support/harness.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

namespace {

bool tools_missing() {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
        if (!on_path(tool)) {
            return true;
        }
    }
    return false;
}

// The program in a window of its own server, stopped at the end.
struct windowed_program {
    xserver x;
    std::string dir;
    env_change env;
    child program;
    std::string window;
    bool ready = false; // mapped, focused and showing the first screen

    windowed_program() {
        x = start_xvfb();
        dir = make_temp_dir();
        env = program_env(x, "dummy");
        if (x.display.empty()) {
            return;
        }
        program =
            start_child({CURVANA_PROGRAM}, env, dir + "/program.out", dir + "/program.err", dir);
        window = find_window(env, dir);
        ready = window_ready(window, env, dir);
    }
    ~windowed_program() {
        finish_child(program, 0ms);
        stop_xvfb(x);
        fs::remove_all(dir);
    }
    windowed_program(const windowed_program&) = delete;
    windowed_program& operator=(const windowed_program&) = delete;
};

// Waits until the window shows the picture (up to `limit`); true when it did.
bool shows(const windowed_program& w, const picture& p, std::chrono::milliseconds limit) {
    auto deadline = clock_type::now() + limit;
    std::vector<int> shown;
    do {
        shown = capture_window(w.window, w.env, w.dir);
        if (!shown.empty() && differences_but_blink(shown, p) == 0) {
            return true;
        }
    } while (clock_type::now() < deadline);
    std::string kept = make_temp_dir();
    save_png(as_picture(shown), kept + "/window.png");
    save_png(p, kept + "/replay.png");
    ADD_FAILURE() << "pictures kept in " << kept;
    return false;
}

picture replay_screen(const std::string& script) {
    replay_run r = run_replay(script);
    EXPECT_EQ(r.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) << r.err;
    return r.screen;
}

// A key for xdotool and the same key for the replay tool.
struct key_pair {
    const char* xdotool;
    const char* script;
};

// Plots x2 in slot 0, then opens the values list of slot 0.
const std::vector<key_pair> into_values = {
    {"Return", "<Enter>"}, {"Return", "<Enter>"}, {"x", "x"},         {"2", "2"},
    {"Return", "<Enter>"}, {"Right", "<Right>"},  {"Down", "<Down>"}, {"Down", "<Down>"},
    {"Return", "<Enter>"}, {"Return", "<Enter>"},
};
// New Graph's text entry for slot 0.
const std::vector<key_pair> into_entry = {{"Return", "<Enter>"}, {"Return", "<Enter>"}};
// New Graph's slot chooser.
const std::vector<key_pair> into_chooser = {{"Return", "<Enter>"}};

std::vector<std::string> xdotool_keys(const std::vector<key_pair>& keys) {
    std::vector<std::string> out;
    for (const key_pair& k : keys) {
        out.emplace_back(k.xdotool);
    }
    return out;
}

std::string script_of(const std::vector<key_pair>& keys) {
    std::string out;
    for (const key_pair& k : keys) {
        out += k.script;
    }
    return out;
}

// 500 digits and Backspaces in an order that keeps the text within its 13
// characters and leaves a different text for any key lost or moved.
std::vector<key_pair> digits_and_erasures() {
    static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::vector<key_pair> keys;
    unsigned seed = 12345;
    int length = 0;
    while (keys.size() < 500) {
        seed = seed * 1103515245u + 12345u;
        bool erase = length == 13 || (length > 0 && (seed >> 16) % 3 == 0);
        if (erase) {
            keys.push_back({"BackSpace", "<Bksp>"});
            --length;
        } else {
            const char* d = digits[(seed >> 8) % 10];
            keys.push_back({d, d});
            ++length;
        }
    }
    return keys;
}

void expect_burst_matches(const std::vector<key_pair>& into, const std::vector<key_pair>& burst) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    }
    picture before = replay_screen(script_of(into));
    std::vector<key_pair> all = into;
    all.insert(all.end(), burst.begin(), burst.end());
    picture after = replay_screen(script_of(all));
    windowed_program w;
    ASSERT_TRUE(w.ready) << read_whole_file(w.dir + "/program.err");
    type_keys(xdotool_keys(into), w.env, w.dir);
    ASSERT_TRUE(shows(w, before, 60s)) << "the screen before the keys never showed";
    type_keys(xdotool_keys(burst), w.env, w.dir);
    EXPECT_TRUE(shows(w, after, 120s)) << "the window never showed the replay tool's screen";
}

TEST(WindowInput, FiveHundredDownKeysScrollTheValuesListAsTheReplayToolDoes) {
    expect_burst_matches(into_values, std::vector<key_pair>(500, {"Down", "<Down>"}));
}

TEST(WindowInput, FiveHundredKeysIntoTheTextEntryTypeWhatTheReplayToolTypes) {
    expect_burst_matches(into_entry, digits_and_erasures());
}

// Holds `held` down for three seconds, lets it go and types `marker` at
// once; returns how long after the release the window came to show
// `expected`.
std::chrono::milliseconds settle_after_hold(const windowed_program& w, const char* held,
                                            const char* marker, const picture& expected) {
    int status = 0;
    output_of({"xdotool", "keydown", held}, w.env, w.dir, status);
    std::this_thread::sleep_for(3s);
    output_of({"xdotool", "keyup", held}, w.env, w.dir, status);
    auto released = clock_type::now();
    type_keys({marker}, w.env, w.dir);
    // A capture takes a while, and the screen is read somewhere within it:
    // the effect came after the start of the last capture that missed it.
    auto missed = released;
    for (;;) {
        auto taken = clock_type::now();
        std::vector<int> shown = capture_window(w.window, w.env, w.dir);
        if (!shown.empty() && differences_but_blink(shown, expected) == 0) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(missed - released);
        }
        missed = taken;
        if (taken - released > 30s) {
            return 30s;
        }
    }
}

TEST(WindowInput, AHeldKeyStopsWhenItIsLetGo) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    }
    struct hold {
        const char* where;
        std::vector<key_pair> into;
        const char* held;         // xdotool name of the key held down
        key_pair marker;          // typed right after the release
        std::string after_marker; // the replay script whose screen the marker leads to
    };
    // Each marker's screen does not depend on how often the held key repeated.
    const std::vector<hold> holds = {
        {"slot chooser", into_chooser, "Down", {"Escape", "<Esc>"}, "<Enter><Esc>"},
        {"text entry", into_entry, "a", {"Return", "<Enter>"}, "<Enter><Enter><Enter>"},
        {"values list", into_values, "Down", {"Escape", "<Esc>"}, script_of(into_values) + "<Esc>"},
    };
    for (const hold& h : holds) {
        SCOPED_TRACE(h.where);
        picture before = replay_screen(script_of(h.into));
        picture after = replay_screen(h.after_marker);
        windowed_program w;
        ASSERT_TRUE(w.ready) << read_whole_file(w.dir + "/program.err");
        type_keys(xdotool_keys(h.into), w.env, w.dir);
        ASSERT_TRUE(shows(w, before, 60s));
        // Repeats queued during the hold and played after the release would
        // take a second or more (the chooser beeps 50 ms for each); half a
        // second leaves room for a loaded machine's captures and scheduling.
        EXPECT_LT(settle_after_hold(w, h.held, h.marker.xdotool, after), 500ms);
    }
}

} // namespace
