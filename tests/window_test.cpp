// The real program in a real window, under a private Xvfb server: the window
// shows what the replay tool dumps, Esc ends the program with status 0, and
// without any display the program ends with the Graphics error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.h"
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

    // The first captures may come before the first present: look again for a
    // while until the window shows the screen.
    size_t diff = replay.screen.size();
    std::vector<int> shown;
    for (int attempt = 0; !window.empty() && attempt < 100; ++attempt) {
        shown = capture_window(window, env, dir);
        diff = shown.empty() ? replay.screen.size() : differences_but_blink(shown, replay.screen);
        if (diff == 0) {
            break;
        }
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(diff, 0u);
    bool keep = diff != 0 && !shown.empty();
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

TEST(Window, NoDisplayEndsWithTheGraphicsError) {
    std::string dir = make_temp_dir();
    env_change env{{{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_AUDIODRIVER", "dummy"}},
                   {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
    child program = start_child({CURVANA_PROGRAM}, env, dir + "/out", dir + "/err", dir);
    EXPECT_EQ(finish_child(program, 60s), 255);
    EXPECT_EQ(read_whole_file(dir + "/out"),
              "Graphics error: Graphics not initialized (use 'initgraph')\n");
    EXPECT_NE(read_whole_file(dir + "/err"), "");
    fs::remove_all(dir);
}

} // namespace
