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

#include "platform/device.h"
#include "platform/graphics.h"
#include "support/harness.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr size_t screen_size = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;

// A point where the program waits, reached by sending `keys` after the
// previous stop; `script` is the same keys for the replay tool.
struct stop {
    const char* what;
    std::vector<std::string> keys{};
    std::string script{};
    int col = -1; // the selected menu cell while the main screen shows; -1 on help screens
    int row = -1;
    int entry_slot = -1;      // the slot being typed into, or -1
    std::string entry_text{}; // its text so far
};

const std::vector<stop> journey = {
    {.what = "the main menu at start", .col = 0, .row = 0},
    {.what = "typing the first equation",
     .keys = {"Return", "Return", "x", "2", "minus", "4", "4", "BackSpace"},
     .script = "<Enter><Enter>x2-44<Bksp>",
     .col = 0,
     .row = 0,
     .entry_slot = 0,
     .entry_text = "x2-4"},
    {.what = "the menu after plotting it",
     .keys = {"Return"},
     .script = "<Enter>",
     .col = 0,
     .row = 0},
    {.what = "the menu after the second equation",
     .keys = {"Return", "Down", "Return", "period", "5", "x", "plus", "1", "Return"},
     .script = "<Enter><Down><Enter>.5x+1<Enter>",
     .col = 0,
     .row = 0},
    {.what = "the menu after Graph All",
     .keys = {"Down", "Return"},
     .script = "<Down><Enter>",
     .col = 0,
     .row = 1},
    {.what = "the zoom dialog, zoomed in twice",
     .keys = {"Right", "Return", "Up", "Up"},
     .script = "<Right><Enter><Up><Up>",
     .col = 1,
     .row = 1},
    {.what = "the menu after applying the zoom",
     .keys = {"Return"},
     .script = "<Enter>",
     .col = 1,
     .row = 1},
    {.what = "the roots of the first equation",
     .keys = {"Up", "Return", "Up", "Return"},
     .script = "<Up><Enter><Up><Enter>",
     .col = 1,
     .row = 0},
    {.what = "the menu after the roots",
     .keys = {"Return"},
     .script = "<Enter>",
     .col = 1,
     .row = 0},
    {.what = "the values of the first equation, scrolled",
     .keys = {"Down", "Down", "Return", "Return", "Down", "Down", "Down", "Up"},
     .script = "<Down><Down><Enter><Enter><Down><Down><Down><Up>",
     .col = 1,
     .row = 2},
    {.what = "the menu after the values",
     .keys = {"Escape"},
     .script = "<Esc>",
     .col = 1,
     .row = 2},
    {.what = "the help menu", .keys = {"F1"}, .script = "<F1>"},
    {.what = "the general help", .keys = {"2"}, .script = "2"},
    {.what = "the help menu again", .keys = {"Return"}, .script = "<Enter>"},
    {.what = "the menu after leaving the help",
     .keys = {"Escape"},
     .script = "<Esc>",
     .col = 1,
     .row = 2},
    {.what = "the menu after F5", .keys = {"F5"}, .script = "<F5>", .col = 1, .row = 2},
};

// What may blink at a stop: pixels and the two colours each may show.
struct blink_pixel {
    size_t at;
    int a, b;
};

// The pixels a drawing sets on an empty screen, drawn in-process.
std::vector<size_t> drawn_pixels(void (*draw)(const stop&), const stop& s) {
    open_screen();
    draw(s);
    picture p = shown_screen();
    std::vector<size_t> lit;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] != 0) {
            lit.push_back(i);
        }
    }
    return lit;
}

// The menu highlight of the selected cell: the cell shrunk by 2 pixels and
// by 3, two rectangles in the menu font's units.
void draw_menu_highlight(const stop& s) {
    settextstyle(2, 0, 6);
    float w = static_cast<float>(textwidth("X"));
    float h = static_cast<float>(textheight("X"));
    int left = static_cast<int>(10.0f + 12.0f * w * static_cast<float>(s.col) + 2.0f);
    int right = static_cast<int>(10.0f + 12.0f * w * static_cast<float>(s.col + 1) - 2.0f);
    int top = static_cast<int>(250.0 + 1.7 * h * s.row + 2.0);
    int bottom = static_cast<int>(250.0 + 1.7 * h * (s.row + 1) - 2.0);
    setcolor(15);
    setlinestyle(0, 0, 1);
    rectangle(left, top, right, bottom);
    rectangle(left + 1, top + 1, right - 1, bottom - 1);
}

// The entry cursor: "_" after the slot's text in the equation panel, in
// the panel's font (a digit right after "x" counts at size 1).
void draw_entry_cursor(const stop& s) {
    settextstyle(7, 0, 3);
    int h = textheight("X");
    int x = textwidth("y = ");
    const std::string& text = s.entry_text;
    for (size_t i = 0; i < text.size(); ++i) {
        bool power =
            i > 0 && (text[i - 1] == 'x' || text[i - 1] == 'X') && text[i] >= '0' && text[i] <= '9';
        settextstyle(7, 0, power ? 1 : 3);
        char one[2] = {text[i], 0};
        x += textwidth(one);
    }
    bool small = text.size() >= 2 && (text[text.size() - 2] == 'x') && text.back() >= '0' &&
                 text.back() <= '9';
    settextstyle(7, 0, small ? 1 : 3);
    setcolor(15);
    outtextxy(x, static_cast<int>(static_cast<float>(h * s.entry_slot) * 1.3f), "_");
}

// While the main screen shows, the menu highlight may be shown (colour 1)
// or hidden (the panel's red, 4): the window and the replay each caught it
// at their own moment, and a command freezes it as it was. While an
// equation is typed, its cursor may be shown in the slot's colour 14 - k
// or hidden in the panel's dark grey 8.
std::vector<blink_pixel> blinking(const stop& s) {
    std::vector<blink_pixel> b;
    if (s.col >= 0) {
        for (size_t at : drawn_pixels(draw_menu_highlight, s)) {
            b.push_back({at, 1, 4});
        }
    }
    if (s.entry_slot >= 0) {
        for (size_t at : drawn_pixels(draw_entry_cursor, s)) {
            b.push_back({at, 14 - s.entry_slot, 8});
        }
    }
    return b;
}

// Pixels of the window that differ from the replay's picture, other than
// the blinking ones showing either of their two colours.
size_t differences(const std::vector<int>& window, const picture& dump,
                   const std::vector<blink_pixel>& blink) {
    if (window.size() != screen_size || dump.size() != screen_size) {
        return screen_size;
    }
    std::vector<bool> free(screen_size, false);
    for (const auto& p : blink) {
        int w = window[p.at], d = dump[p.at];
        free[p.at] = (w == p.a || w == p.b) && (d == p.a || d == p.b);
    }
    size_t n = 0;
    for (size_t i = 0; i < screen_size; ++i) {
        n += window[i] != dump[i] && !free[i];
    }
    return n;
}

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
    EXPECT_FALSE(window.empty()) << "no window: " << read_whole_file(dir + "/program.err");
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
