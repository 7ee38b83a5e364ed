// A whole journey through the real program in a real window, under a
// private Xvfb server, driven by keys sent to the window: two equations,
// Graph All, Zoom, Roots, Values, the help and F5. Wherever the program
// stands still, the window shows what the replay tool dumps for the same
// keys so far, apart from what blinks; Esc then ends it with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/device.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"
#include "support/journey.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr size_t screen_size = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;

TEST(Journey, TheWindowFollowsTheReplayToolThroughAWholeJourney) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
        if (!on_path(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    // The replay tool's pictures for every stop, from the keys so far.
    std::vector<picture> expected;
    std::vector<std::vector<blink_pixel>> blinks;
    std::string script;
    for (const auto& s : journey) {
        script += s.script;
        replay_run replay = run_replay(script);
        ASSERT_EQ(replay.status, 100) << s.what << ": " << replay.err;
        ASSERT_EQ(replay.screen.size(), screen_size) << s.what;
        expected.push_back(replay.screen);
        blinks.push_back(blinking(s));
    }

    xserver x = start_xvfb();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not report a display";
    std::string dir = make_temp_dir();
    copy_help_files_to(dir);
    env_change env = program_env(x, "dummy");
    child program =
        start_child({CURVANA_PROGRAM}, env, dir + "/program.out", dir + "/program.err", dir);

    // No ASSERT from here on: the program and the server are always stopped.
    std::string window = find_window(env, dir);
    EXPECT_TRUE(window_ready(window, env, dir)) << read_whole_file(dir + "/program.err");
    bool kept = false;
    for (size_t i = 0; i < journey.size() && !window.empty(); ++i) {
        send_keys(window, journey[i].keys, env, dir);
        // The screen has settled on the stop when two captures in a row show
        // it; a slow machine gets a long while to get there.
        auto deadline = std::chrono::steady_clock::now() + 90s;
        std::vector<int> shown;
        size_t diff = screen_size;
        int agreeing = 0;
        while (agreeing < 2 && std::chrono::steady_clock::now() < deadline) {
            shown = capture_window(window, env, dir);
            diff = differences(shown, expected[i], blinks[i]);
            agreeing = diff == 0 ? agreeing + 1 : 0;
            if (diff != 0) {
                std::this_thread::sleep_for(50ms);
            }
        }
        EXPECT_EQ(diff, 0u) << "at " << journey[i].what;
        if (diff != 0) {
            save_png(as_picture(shown), dir + "/window-" + std::to_string(i) + ".png");
            save_png(expected[i], dir + "/replay-" + std::to_string(i) + ".png");
            ADD_FAILURE() << "pictures kept in " << dir;
            kept = true;
            break;
        }
    }

    if (!window.empty() && !kept) {
        send_keys(window, {"Escape"}, env, dir);
        EXPECT_EQ(finish_child(program, 60s), 0) << read_whole_file(dir + "/program.err");
        EXPECT_EQ(read_whole_file(dir + "/program.out"), "");
    } else {
        // Lost on the way: where it stands, Esc may not end it.
        finish_child(program, 0ms);
    }
    stop_xvfb(x);
    if (!kept) {
        fs::remove_all(dir);
    }
}

} // namespace
