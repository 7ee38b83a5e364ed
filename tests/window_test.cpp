// The real program in a real window, under a private Xvfb server: the window
// shows what the replay tool dumps, Esc ends the program with status 0, and
// without any display the program says what to do and ends with the
// Graphics error.
#include <gtest/gtest.h>

#include <signal.h>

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

namespace {

TEST(Window, ShowsTheReplayPictureAndEndsOnEsc) {
    if (!on_path("Xvfb")) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    replay_run replay = run_replay("");
    ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT))
        << replay.err;

    xserver x = start_xvfb();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not report a display";
    std::string dir = make_temp_dir();
    env_change env = program_env(x, "dummy");
    child program =
        start_child({CURVANA_PROGRAM}, env, dir + "/program.out", dir + "/program.err", dir);

    // No ASSERT from here on: the program and the server are always stopped.
    std::string window = find_window(env, dir);
    EXPECT_FALSE(window.empty()) << "no window: " << read_whole_file(dir + "/program.err");

    // The first captures may come before the first present: the window is
    // looked at again until it shows the screen.
    const bool ready = window_ready(window, env, dir);
    EXPECT_TRUE(ready);
    std::vector<int> shown = ready ? std::vector<int>{} : capture_window(window, env, dir);
    bool keep = !shown.empty();
    if (keep) {
        save_png(as_picture(shown), dir + "/window.png");
        save_png(replay.screen, dir + "/replay.png");
        ADD_FAILURE() << "pictures kept in " << dir;
    }

    if (!window.empty()) {
        send_keys(window, {"Escape"}, env, dir);
    }
    EXPECT_EQ(finish_child(program, 60s), 0) << read_whole_file(dir + "/program.err");
    EXPECT_EQ(read_whole_file(dir + "/program.out"), "");
    stop_xvfb(x);
    if (!keep) {
        fs::remove_all(dir);
    }
}

// Without a display the first line says which display could not be opened
// and what to do, then comes the Graphics error; nothing the display
// libraries say on the way reaches the terminal. Both streams go to one
// file, in the order they were written.
TEST(Window, NoDisplaySaysWhatToDoThenEndsWithTheGraphicsError) {
    const std::string advice = "to a running display, or use the replay tool of a source "
                               "build, curvana-replay, which needs none\n";
    const std::string error = "Graphics error: Graphics not initialized (use 'initgraph')\n";
    struct display_case {
        std::vector<std::pair<std::string, std::string>> set;
        std::vector<std::string> unset;
        std::string first_line;
    };
    const display_case cases[] = {
        {{}, {"DISPLAY", "WAYLAND_DISPLAY"}, "no display to open: set DISPLAY or WAYLAND_DISPLAY "},
        {{{"DISPLAY", ":4093"}},
         {"WAYLAND_DISPLAY"},
         "cannot open display :4093: set DISPLAY (or WAYLAND_DISPLAY) "},
        {{{"WAYLAND_DISPLAY", "curvana-none-4093"}},
         {"DISPLAY"},
         "cannot open Wayland display curvana-none-4093: set WAYLAND_DISPLAY (or DISPLAY) "},
        // Without XDG_RUNTIME_DIR the Wayland library complains on its own.
        {{{"DISPLAY", ":4093"}},
         {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
         "cannot open display :4093: set DISPLAY (or WAYLAND_DISPLAY) "},
    };
    for (const display_case& c : cases) {
        SCOPED_TRACE(c.first_line);
        std::string dir = make_temp_dir();
        env_change env{{{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_AUDIODRIVER", "dummy"}},
                       {"SDL_VIDEODRIVER"}};
        env.set.insert(env.set.end(), c.set.begin(), c.set.end());
        env.unset.insert(env.unset.end(), c.unset.begin(), c.unset.end());
        child program = start_child({"/bin/sh", "-c", "exec \"$0\" 2>&1", CURVANA_PROGRAM}, env,
                                    dir + "/out", "", dir);
        EXPECT_EQ(finish_child(program, 60s), 255);
        EXPECT_EQ(read_whole_file(dir + "/out"), c.first_line + advice + error);
        fs::remove_all(dir);
    }
}

// A video driver SDL does not have is named as what failed, with the ones
// it has, whatever display is running.
TEST(Window, AnUnknownVideoDriverIsNamedWithTheDriversThereAre) {
    const std::string error = "Graphics error: Graphics not initialized (use 'initgraph')\n";
    const std::string head = "no video driver bogus: unset SDL_VIDEODRIVER or set it to one of ";
    for (const char* display : {":0", ":4093"}) {
        SCOPED_TRACE(display);
        std::string dir = make_temp_dir();
        env_change env{{{"ASAN_OPTIONS", "detect_leaks=0"},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"SDL_VIDEODRIVER", "bogus"},
                        {"DISPLAY", display}},
                       {"WAYLAND_DISPLAY"}};
        child program = start_child({"/bin/sh", "-c", "exec \"$0\" 2>&1", CURVANA_PROGRAM}, env,
                                    dir + "/out", "", dir);
        EXPECT_EQ(finish_child(program, 60s), 255);
        const std::string out = read_whole_file(dir + "/out");
        EXPECT_EQ(out.rfind(head, 0), 0u) << out;
        const size_t line_end = out.find('\n');
        ASSERT_NE(line_end, std::string::npos) << out;
        EXPECT_NE(out.substr(0, line_end).find("x11"), std::string::npos) << out;
        EXPECT_EQ(out.substr(line_end + 1), error);
        fs::remove_all(dir);
    }
}

// The program idle in its window on a server of its own.
struct idle_program {
    xserver x;
    std::string dir;
    env_change env;
    child program;
    std::string window;
    bool ready = false; // mapped, focused and showing the first screen
};

idle_program start_idle_program() {
    idle_program p;
    p.x = start_xvfb();
    p.dir = make_temp_dir();
    p.env = program_env(p.x, "dummy");
    if (!p.x.display.empty()) {
        p.program = start_child({CURVANA_PROGRAM}, p.env, p.dir + "/out", p.dir + "/err", p.dir);
        p.window = find_window(p.env, p.dir);
        p.ready = window_ready(p.window, p.env, p.dir);
    }
    return p;
}

TEST(Window, AnEndingSignalClosesTheWindowAndEndsTheProgramByIt) {
    if (!on_path("Xvfb") || !on_path("xdotool")) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        idle_program p = start_idle_program();
        EXPECT_TRUE(p.ready) << read_whole_file(p.dir + "/err");
        kill(p.program.pid, sig);
        // Waiting on its display, the program notices at once.
        EXPECT_EQ(finish_child(p.program, 5s), 128 + sig);
        EXPECT_EQ(read_whole_file(p.dir + "/out"), "");
        stop_xvfb(p.x);
        fs::remove_all(p.dir);
    }
}

TEST(Window, ALostDisplayEndsTheProgramNamingIt) {
    if (!on_path("Xvfb") || !on_path("xdotool")) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    idle_program p = start_idle_program();
    EXPECT_TRUE(p.ready) << read_whole_file(p.dir + "/err");
    stop_xvfb(p.x);
    EXPECT_EQ(finish_child(p.program, 30s), 1);
    EXPECT_EQ(read_whole_file(p.dir + "/err"),
              "lost the connection to display " + p.x.display + "\n");
    fs::remove_all(p.dir);
}

} // namespace
