// The window under a real window manager (openbox in a private Xvfb
// server): in a window, full screen after Alt+Enter and back, and after the
// window manager resizes it, the window shows the replay tool's picture
// filling it at 4 : 3, centred on black, with the centre of every pixel's
// block in its colour; at a whole factor every pixel of each block is.
// --whole-factors and Alt+W keep the largest whole factor. Ctrl+S keeps a picture of
// the screen and tells where in the title bar, changing nothing else, and
// Ctrl+P the same in paper colours; the window manager's close ends the
// program with status 0. Equations and a zoom on the command line show the
// replay tool's screen for the same arguments.
#include <gtest/gtest.h>
#include <png.h>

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

// A PNG's pixels as colour numbers of the palette (-1 for other colours);
// empty when it cannot be read.
std::vector<int> colours_of_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) ||
        image.width != SCREEN_WIDTH || image.height != SCREEN_HEIGHT) {
        png_image_free(&image);
        return {};
    }
    std::vector<int> out(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT, -1);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned v = static_cast<unsigned>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
        for (int c = 0; c < 16; ++c) {
            if (palette_rgb(c) == v) {
                out[i] = c;
                break;
            }
        }
    }
    return out;
}

bool tools_missing() {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xprop", "openbox"}) {
        if (!on_path(tool)) {
            return true;
        }
    }
    return false;
}

// The program on a server with a window manager, stopped at the end.
struct managed_program {
    xserver x;
    child wm;
    std::string dir;
    env_change env;
    child program;
    std::string window;
    bool ready = false; // mapped, focused and showing the first screen

    explicit managed_program(std::vector<std::pair<std::string, std::string>> more_env = {},
                             int width = 1920, int height = 1080,
                             std::vector<std::string> args = {}) {
        x = start_xvfb(width, height);
        dir = make_temp_dir();
        env = program_env(x, "disk");
        env.set.push_back({"SDL_DISKAUDIOFILE", dir + "/speaker.raw"});
        env.set.insert(env.set.end(), more_env.begin(), more_env.end());
        if (x.display.empty()) {
            return;
        }
        wm = start_openbox(env, dir);
        std::vector<std::string> command = {CURVANA_PROGRAM};
        command.insert(command.end(), args.begin(), args.end());
        program = start_child(command, env, dir + "/program.out", dir + "/program.err", dir);
        window = find_window(env, dir);
        ready = window_ready(window, env, dir, args);
    }
    ~managed_program() {
        finish_child(program, 0ms);
        finish_child(wm, 0ms);
        stop_xvfb(x);
        fs::remove_all(dir);
    }
    managed_program(const managed_program&) = delete;
    managed_program& operator=(const managed_program&) = delete;
};

// How the window shows the picture: at the largest whole factor, or
// filling it.
enum class shown_as { whole, filled };

size_t differences(const window_image& shown, const picture& p, shown_as how) {
    return how == shown_as::whole ? differences_at_whole_factor(shown, p)
                                  : differences_filled(shown, p);
}

// Waits until the window is w x h and shows the picture; returns the last
// image taken.
window_image wait_for(const managed_program& m, int w, int h, const picture& p, shown_as how) {
    window_image shown;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        shown = capture_image(m.window, m.env, m.dir);
        if (shown.width == w && shown.height == h && differences(shown, p, how) == 0) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    return shown;
}

void expect_shows(const managed_program& m, int w, int h, const picture& p, const char* mode,
                  shown_as how = shown_as::whole) {
    SCOPED_TRACE(mode);
    window_image shown = wait_for(m, w, h, p, how);
    EXPECT_EQ(shown.width, w);
    EXPECT_EQ(shown.height, h);
    EXPECT_EQ(differences(shown, p, how), 0u);
}

TEST(WindowModes, EveryModeShowsThePictureFillingTheWindowCentredOnBlack) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or openbox is not installed";
    }
    replay_run replay = run_replay("<Right>");
    ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
    managed_program m;
    ASSERT_FALSE(m.x.display.empty()) << "Xvfb did not report a display";
    ASSERT_GT(m.wm.pid, 0) << "openbox did not start";
    ASSERT_TRUE(m.ready) << read_whole_file(m.dir + "/program.err");
    type_keys({"Right"}, m.env, m.dir);

    // The window's frame fits 1920 x 1080 at factor 2, where filling the
    // window is the whole factor.
    expect_shows(m, 1280, 960, replay.screen, "window");
    type_keys({"alt+Return"}, m.env, m.dir);
    expect_shows(m, 1920, 1080, replay.screen, "full screen", shown_as::filled);
    type_keys({"alt+Return"}, m.env, m.dir);
    expect_shows(m, 1280, 960, replay.screen, "window again");
    int status = 0;
    output_of({"xdotool", "windowsize", m.window, "1000", "800"}, m.env, m.dir, status);
    expect_shows(m, 1000, 800, replay.screen, "resized by the window manager", shown_as::filled);

    // The window manager's close (Alt+F4 in openbox) ends the program as Esc does.
    type_keys({"alt+F4"}, m.env, m.dir);
    EXPECT_EQ(finish_child(m.program, 60s), 0) << read_whole_file(m.dir + "/program.err");
}

// Full screen on the screens of laptops and school machines: the picture's
// height is the screen's, or its width the screen's.
struct screen_size {
    int width;
    int height;
};

class FullScreen : public testing::TestWithParam<screen_size> {};

TEST_P(FullScreen, FillsTheScreenSharply) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or openbox is not installed";
    }
    screen_size size = GetParam();
    replay_run replay = run_replay("<Right>");
    ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
    managed_program m({}, size.width, size.height);
    ASSERT_TRUE(m.ready) << read_whole_file(m.dir + "/program.err");
    type_keys({"Right", "alt+Return"}, m.env, m.dir);
    picture_place at = place_picture(size.width, size.height);
    EXPECT_TRUE(at.height == size.height || at.width >= size.width - 1);
    expect_shows(m, size.width, size.height, replay.screen, "full screen", shown_as::filled);
    // Drawing after the change of size is sent in pieces and must add up
    // too: the menu moves back.
    replay_run back = run_replay("<Right><Left>");
    type_keys({"Left"}, m.env, m.dir);
    expect_shows(m, size.width, size.height, back.screen, "after a key", shown_as::filled);
    type_keys({"Escape"}, m.env, m.dir);
    EXPECT_EQ(finish_child(m.program, 60s), 0) << read_whole_file(m.dir + "/program.err");
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreen,
                         testing::Values(screen_size{1366, 768}, screen_size{1280, 800},
                                         screen_size{1600, 900}, screen_size{3840, 2160}),
                         [](const testing::TestParamInfo<screen_size>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// --whole-factors shows today's pictures in the window and in full screen;
// Alt+W switches to filling and back while the program runs.
TEST(WindowModes, WholeFactorsOnRequestAndAltWSwitches) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or openbox is not installed";
    }
    replay_run replay = run_replay("<Right>");
    ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
    managed_program m({}, 1920, 1080, {"--whole-factors"});
    ASSERT_TRUE(m.ready) << read_whole_file(m.dir + "/program.err");
    type_keys({"Right"}, m.env, m.dir);
    expect_shows(m, 1280, 960, replay.screen, "window");
    type_keys({"alt+Return"}, m.env, m.dir);
    expect_shows(m, 1920, 1080, replay.screen, "full screen, whole factor 2");
    type_keys({"alt+w"}, m.env, m.dir);
    expect_shows(m, 1920, 1080, replay.screen, "full screen, filled", shown_as::filled);
    EXPECT_NE(differences_at_whole_factor(capture_image(m.window, m.env, m.dir), replay.screen),
              0u);
    type_keys({"alt+w"}, m.env, m.dir);
    expect_shows(m, 1920, 1080, replay.screen, "full screen, whole factor 2 again");
    type_keys({"Escape"}, m.env, m.dir);
    EXPECT_EQ(finish_child(m.program, 60s), 0) << read_whole_file(m.dir + "/program.err");
}

// Presents of every shape (a blinking frame, scattered points of a curve,
// lines of text, a screen of more changed pieces than are sent one by one)
// must add up to the still screen the replay tool ends on.
TEST(WindowModes, PresentsOfWhatChangedAddUpToTheWholePicture) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or openbox is not installed";
    }
    struct journey {
        const char* what;
        const char* script;
        std::vector<std::string> keys;
    };
    const std::vector<journey> journeys = {
        {"the values of x2-3x",
         "<Enter><Enter>x2-3x<Enter><Right><Down><Down><Enter><Enter>",
         {"Return", "Return", "x", "2", "minus", "3", "x", "Return", "Right", "Down", "Down",
          "Return", "Return"}},
        {"the help menu", "<F1>", {"F1"}},
    };
    for (const journey& j : journeys) {
        SCOPED_TRACE(j.what);
        replay_run replay = run_replay(j.script);
        ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
        managed_program m;
        ASSERT_TRUE(m.ready) << read_whole_file(m.dir + "/program.err");
        type_keys(j.keys, m.env, m.dir);
        expect_shows(m, 1280, 960, replay.screen, j.what);
    }
}

TEST(WindowModes, CtrlSKeepsAPictureOfTheScreenAndChangesNothingElse) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or openbox is not installed";
    }
    std::string pictures_home = make_temp_dir();
    std::string pictures = pictures_home + "/Pictures";
    fs::create_directories(pictures);
    replay_options with_png;
    with_png.extra = {"--png", pictures_home + "/replay.png"};
    replay_run replay = run_replay("", with_png);
    ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
    managed_program m({{"XDG_PICTURES_DIR", pictures}, {"HOME", pictures_home}});
    ASSERT_TRUE(m.ready) << read_whole_file(m.dir + "/program.err");
    expect_shows(m, 1280, 960, replay.screen, "before");

    const auto saved_at = std::chrono::steady_clock::now();
    type_keys({"ctrl+s"}, m.env, m.dir);
    std::string title = "Curvana";
    for (int i = 0; i < 100 && title == "Curvana"; ++i) {
        std::this_thread::sleep_for(20ms);
        title = window_title(m.window, m.env, m.dir);
    }
    EXPECT_NE(title, "Curvana") << "no message in the title bar";
    // Nothing else changes: the same screen, no tone, the usual title again
    // after two seconds.
    expect_shows(m, 1280, 960, replay.screen, "after Ctrl+S");
    std::string restored = title;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (restored != "Curvana" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        restored = window_title(m.window, m.env, m.dir);
    }
    EXPECT_EQ(restored, "Curvana");
    EXPECT_GE(std::chrono::steady_clock::now() - saved_at, 2s) << "the message went too soon";
    type_keys({"Escape"}, m.env, m.dir);
    EXPECT_EQ(finish_child(m.program, 60s), 0) << read_whole_file(m.dir + "/program.err");
    std::string sound = read_whole_file(m.dir + "/speaker.raw");
    EXPECT_EQ(sound.find_first_not_of('\0'), std::string::npos) << "a tone was sounded";
    EXPECT_TRUE(replay.tones.empty());

    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(pictures)) {
        kept.push_back(entry.path());
    }
    if (kept.empty() && title.find('/') == std::string::npos) {
        fs::remove_all(pictures_home);
        GTEST_SKIP() << "this build keeps no pictures: " << title;
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(title, kept[0].string());
    // The same picture as the replay tool's, but for the blinking highlight,
    // which may have been shown or not when Ctrl+S came.
    std::vector<int> picture_kept = colours_of_png(kept[0]);
    std::vector<int> replay_png = colours_of_png(pictures_home + "/replay.png");
    ASSERT_FALSE(replay_png.empty());
    EXPECT_EQ(picture_kept.size(), replay_png.size());
    EXPECT_EQ(differences_but_blink(picture_kept, replay_png), 0u);
    fs::remove_all(pictures_home);
}

// A pictures folder whose name is not UTF-8 shows in the title bar with
// each bad byte as U+FFFD, whether the picture was kept there or the folder
// is missing.
TEST(WindowModes, CtrlSShowsAPathThatIsNotUtf8WithItsBadBytesReplaced) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or openbox is not installed";
    }
    const std::string bad = "pict\xff\xfeures-\xc3\x28-\xe2\x82";
    const std::string shown =
        "pict\xef\xbf\xbd\xef\xbf\xbdures-\xef\xbf\xbd(-\xef\xbf\xbd\xef\xbf\xbd";
    struct folder_case {
        const char* what;
        bool made;
        std::string title_start; // after the home folder
    };
    const folder_case cases[] = {
        {"the picture kept", true, "/" + shown + "/curvana-"},
        {"a missing folder", false, "cannot save: No such file or directory: "},
    };
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string home = make_temp_dir();
        const std::string folder = home + "/" + bad;
        if (c.made) {
            fs::create_directories(folder);
        }
        managed_program m({{"XDG_PICTURES_DIR", folder}, {"HOME", home}});
        ASSERT_FALSE(m.window.empty()) << read_whole_file(m.dir + "/program.err");
        type_keys({"ctrl+s"}, m.env, m.dir);
        std::string title = "Curvana";
        for (int i = 0; i < 100 && title == "Curvana"; ++i) {
            std::this_thread::sleep_for(20ms);
            title = window_title(m.window, m.env, m.dir);
        }
        const std::string start =
            c.made ? home + c.title_start : c.title_start + home + "/" + shown + "/curvana-";
        EXPECT_EQ(title.rfind(start, 0), 0u) << title;
        EXPECT_EQ(title.substr(title.size() - 4), ".png") << title;
        type_keys({"Escape"}, m.env, m.dir);
        EXPECT_EQ(finish_child(m.program, 60s), 0) << read_whole_file(m.dir + "/program.err");
        size_t kept = 0;
        if (c.made) {
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
                ++kept;
            }
        }
        EXPECT_EQ(kept, c.made ? 1u : 0u);
        fs::remove_all(home);
    }
}

TEST(WindowModes, EquationsAndAZoomOnTheCommandLineShowTheReplayToolsScreen) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or openbox is not installed";
    }
    const std::vector<std::string> args = {"2x2+3x-5", "x3-3x", "--zoom", "10"};
    replay_options given;
    given.extra = args;
    replay_run replay = run_replay("", given);
    ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
    managed_program m({}, 1920, 1080, args);
    ASSERT_FALSE(m.window.empty()) << read_whole_file(m.dir + "/program.err");
    expect_shows(m, 1280, 960, replay.screen, "at start");
    type_keys({"Escape"}, m.env, m.dir);
    EXPECT_EQ(finish_child(m.program, 60s), 0) << read_whole_file(m.dir + "/program.err");
}

TEST(WindowModes, CtrlPKeepsAPictureForPaperAndChangesNothingElse) {
    if (tools_missing()) {
        GTEST_SKIP() << "Xvfb, xdotool, xwd, xprop or openbox is not installed";
    }
    std::string pictures_home = make_temp_dir();
    std::string pictures = pictures_home + "/Pictures";
    fs::create_directories(pictures);
    replay_options given;
    given.extra = {"x2", "-x+3"};
    replay_run replay = run_replay("", given);
    ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
    managed_program m({{"XDG_PICTURES_DIR", pictures}, {"HOME", pictures_home}}, 1920, 1080,
                      given.extra);
    ASSERT_FALSE(m.window.empty()) << read_whole_file(m.dir + "/program.err");
    expect_shows(m, 1280, 960, replay.screen, "before");

    type_keys({"ctrl+p"}, m.env, m.dir);
    std::string title = "Curvana";
    for (int i = 0; i < 200 && title == "Curvana"; ++i) {
        std::this_thread::sleep_for(20ms);
        title = window_title(m.window, m.env, m.dir);
    }
    expect_shows(m, 1280, 960, replay.screen, "after Ctrl+P");
    type_keys({"Escape"}, m.env, m.dir);
    EXPECT_EQ(finish_child(m.program, 60s), 0) << read_whole_file(m.dir + "/program.err");
    std::string sound = read_whole_file(m.dir + "/speaker.raw");
    EXPECT_EQ(sound.find_first_not_of('\0'), std::string::npos) << "a tone was sounded";

    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(pictures)) {
        kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u) << title;
    EXPECT_EQ(title, kept[0].string());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, kept[0].c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 2560u);
    ASSERT_EQ(image.height, 1920u);
    size_t wrong = 0;
    for (unsigned y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < image.width; ++x) {
            const size_t i = 3 * (static_cast<size_t>(y) * image.width + x);
            const unsigned got = unsigned(rgb[i]) << 16 | unsigned(rgb[i + 1]) << 8 | rgb[i + 2];
            const int c = at(replay.screen, int(x / 4), int(y / 4));
            const bool blink = c == 1 || c == 4;
            wrong +=
                got != paper_rgb(c) && !(blink && (got == paper_rgb(1) || got == paper_rgb(4)));
        }
    }
    EXPECT_EQ(wrong, 0u);
    fs::remove_all(pictures_home);
}

} // namespace
