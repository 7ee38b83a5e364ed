// The program as a whole: the main screen it builds, the ways it ends, and
// rebuilds that cost no memory.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "shell/status.h"
#include "support/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::set<int> colours_in(const picture& p, int left, int top, int right, int bottom) {
    std::set<int> seen;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            seen.insert(at(p, x, y));
        }
    }
    return seen;
}

// A replay run on a main stack of stack_kib KiB, with the address checker
// keeping no freed memory back: held back, it would blur what the program
// itself keeps.
replay_run measured_replay(const std::string& keys, long stack_kib) {
    replay_options options;
    options.env.set = {{"ASAN_OPTIONS", asan_options_with("quarantine_size_mb=0")}};
    options.env.stack_kib = stack_kib;
    return run_replay(keys, options);
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

} // namespace

TEST(MainScreen, StatusLineAndF1HintAtStart) {
    replay_run r = run_replay("");
    ASSERT_EQ(r.status, 100) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.screen.size(), size_t(640 * 480));

    // The status bar shows the hint of "New Graph", the selected cell.
    open_screen();
    quick_help_draw();
    quick_help("Press here to Enter and Graph a New equation or Edit an existing one.");
    picture want = shown_screen();
    for (int y = 425; y <= 451; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(at(r.screen, x, y), at(want, x, y)) << x << "," << y;
        }
    }

    // "Press F1 for HELP" in 8 x 8 characters from x = 500, "F1" and "HELP"
    // white, the rest light grey, nothing else at the top right.
    EXPECT_EQ(colours_in(r.screen, 500, 0, 547, 7), (std::set<int>{0, 7}));  // "Press "
    EXPECT_EQ(colours_in(r.screen, 548, 0, 563, 7), (std::set<int>{0, 15})); // "F1"
    EXPECT_EQ(colours_in(r.screen, 564, 0, 571, 7), (std::set<int>{0}));     // " "
    EXPECT_EQ(colours_in(r.screen, 572, 0, 595, 7), (std::set<int>{0, 7}));  // "for"
    EXPECT_EQ(colours_in(r.screen, 596, 0, 603, 7), (std::set<int>{0}));     // " "
    EXPECT_EQ(colours_in(r.screen, 604, 0, 635, 7), (std::set<int>{0, 15})); // "HELP"
    EXPECT_EQ(colours_in(r.screen, 470, 0, 499, 7), (std::set<int>{0}));
    EXPECT_EQ(colours_in(r.screen, 636, 0, 639, 7), (std::set<int>{0}));
    EXPECT_EQ(colours_in(r.screen, 470, 8, 639, 12), (std::set<int>{0}));
    EXPECT_GT(count_colour(r.screen, 500, 0, 501, 7, 7), 0); // "P" starts the hint
}

TEST(MainScreen, EscEndsTheProgramWithStatusZero) {
    for (const char* keys : {"<Esc>", "<Down><Right><Esc>", "<F5><Esc>"}) {
        replay_run r = run_replay(keys);
        EXPECT_EQ(r.status, 0) << keys << "\n" << r.err;
        EXPECT_EQ(r.out, "") << keys;
    }
}

TEST(MainScreen, NoDisplayEndsWithTheGraphicsError) {
    // No display to be found and SDL held to X11, so the window cannot open.
    const std::string dir = make_temp_dir();
    const env_change env{{{"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                         {"DISPLAY", "WAYLAND_DISPLAY"}};
    child program = start_child({CURVANA_PROGRAM}, env, dir + "/out.txt", "", dir);
    ASSERT_GT(program.pid, 0);
    // 255 is the program's own exit status: a killed child gives 128 plus
    // the signal, at most 192.
    EXPECT_EQ(finish_child(program, 60s), 255);
    const std::string out = read_whole_file(dir + "/out.txt");
    EXPECT_EQ(out.rfind("Graphics error: Graphics not initialized (use 'initgraph')", 0), 0u)
        << out;
    fs::remove_all(dir);
}

TEST(MainScreen, ThousandsOfRebuildsUseNoMoreMemoryThanAFew) {
    // Scripts of the same length; off-table moves do nothing at all. Nested
    // rebuilds would overflow the small stack; kept heap would show in the
    // peak.
    replay_run few = measured_replay(repeat("<F5>", 10) + repeat("<Up>", 2990), 256);
    replay_run many = measured_replay(repeat("<F5>", 3000), 256);
    EXPECT_EQ(few.status, 100);
    EXPECT_EQ(many.status, 100);
    EXPECT_LE(many.peak_kib, few.peak_kib + 1024)
        << few.peak_kib << " KiB after 10 rebuilds, " << many.peak_kib << " KiB after 3000";
}
