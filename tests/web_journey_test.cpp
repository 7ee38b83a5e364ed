// The program as a web page, in a headless Chromium, served from a plain
// static server on 127.0.0.1 and driven with real key events: the whole
// journey of the window test, with the canvas's pixels at the centre of
// every screen pixel's block equal to the replay tool's picture at every
// stop (apart from what blinks), the canvas filling its frame sharply at
// any viewport and device pixel ratio, F5 kept
// from the browser, the same tones as the replay tool, the end line after
// Esc and a new run on the next key, with the graph the address kept. The
// graphics error shows in the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/device.h"
#include "platform/devices/keys.h"
#include "platform/screen/graphics.h"
#include "support/browser.h"
#include "support/harness.h"
#include "support/journey.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr size_t screen_size = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;
const std::string web_dir = CURVANA_WEB_DIR;
const std::string end_line = "Curvana has ended. Press a key or click to start it again.";

// Whether the page shows the element of that id.
std::string visible(const std::string& id) {
    return "document.getElementById('" + id + "').getClientRects().length > 0";
}

// The picture's own pixels in the canvas, when it is smaller than the
// screen: its size and every pixel as 0xRRGGBB.
struct canvas_picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned> rgb;
};

canvas_picture canvas_picture_pixels(browser& b) {
    std::string expression = "(() => {" + picture_place_js +
                             "const d = cv.getContext('2d').getImageData(left, top, pw, ph).data;"
                             "let s = pw + ' ' + ph;"
                             "for (let i = 0; i < pw * ph; i++) {"
                             "  s += ' ' + (d[4 * i] << 16 | d[4 * i + 1] << 8 | d[4 * i + 2]); }"
                             "return s; })()";
    bool ok = false;
    std::istringstream in(evaluate(b, expression, ok));
    canvas_picture p;
    in >> p.width >> p.height;
    for (unsigned v = 0; in >> v;) {
        p.rgb.push_back(v);
    }
    return p;
}

// Pixels of a picture smaller than the screen that are not a blend of the
// two screen pixels around their centre on each axis (the blinking ones
// taken in any of their colours).
size_t reduced_differences(const canvas_picture& shown, const picture& dump,
                           const std::vector<blink_pixel>& blink) {
    if (shown.width <= 0 || shown.height <= 0 ||
        shown.rgb.size() != static_cast<size_t>(shown.width) * shown.height) {
        return screen_size;
    }
    std::vector<std::vector<int>> colours(screen_size);
    for (size_t i = 0; i < screen_size; ++i) {
        colours[i] = {dump[i]};
    }
    for (const blink_pixel& p : blink) {
        colours[p.at] = {p.a, p.b, p.c};
    }
    // The two screen pixels around output pixel j's centre on an axis.
    auto around = [](int j, int n, int m) {
        double c = std::clamp((j + 0.5) * n / m - 0.5, 0.0, n - 1.0);
        int i = static_cast<int>(c);
        return std::pair<int, int>{i, std::min(i + 1, n - 1)};
    };
    size_t n = 0;
    for (int y = 0; y < shown.height; ++y) {
        auto [y0, y1] = around(y, SCREEN_HEIGHT, shown.height);
        for (int x = 0; x < shown.width; ++x) {
            auto [x0, x1] = around(x, SCREEN_WIDTH, shown.width);
            unsigned v = shown.rgb[static_cast<size_t>(y) * shown.width + x];
            bool fits = true;
            for (int ch = 16; ch >= 0; ch -= 8) {
                int lo = 255, hi = 0;
                for (int sy : {y0, y1}) {
                    for (int sx : {x0, x1}) {
                        for (int c : colours[static_cast<size_t>(sy) * SCREEN_WIDTH + sx]) {
                            int part = static_cast<int>(palette_rgb(c) >> ch & 0xff);
                            lo = std::min(lo, part);
                            hi = std::max(hi, part);
                        }
                    }
                }
                int got = static_cast<int>(v >> ch & 0xff);
                fits = fits && got >= lo - 2 && got <= hi + 2;
            }
            n += !fits;
        }
    }
    return n;
}

// Waits until the canvas shows the picture, two reads in a row; returns the
// differences left at the end.
size_t settle_on(browser& b, const picture& expected, const std::vector<blink_pixel>& blink,
                 std::vector<int>& shown, const std::string& in = "window") {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    size_t diff = screen_size;
    int agreeing = 0;
    while (agreeing < 2 && std::chrono::steady_clock::now() < deadline) {
        shown = canvas_colours(b, in);
        diff = differences(shown, expected, blink);
        agreeing = diff == 0 ? agreeing + 1 : 0;
        if (diff != 0) {
            std::this_thread::sleep_for(50ms);
        }
    }
    return diff;
}

std::string tone_lines(const std::vector<tone>& tones) {
    std::string s;
    for (const tone& t : tones) {
        s += std::to_string(t.hz) + " " + std::to_string(t.ms) + " " + std::to_string(t.pan) + "\n";
    }
    return s;
}

// The page played the replay tool's tones: the same pitches and pans in the
// same order, each as long within a millisecond. A tone lasts the delays the
// program asked for plus the time the program itself took while it
// sounded, which on a real clock can round up to one more millisecond.
::testing::AssertionResult same_tones(browser& b, const std::vector<tone>& expected,
                                      const std::string& window = "window") {
    // A tone is kept when it ends: the last beep may still sound when the
    // picture is reached.
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (value_of(b, "String(" + window + ".curvana.tones.length >= " +
                           std::to_string(expected.size()) + ")") != "true" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    std::string played =
        value_of(b, window + ".curvana.tones.map(t => t.join(' ') + '\\n').join('')");
    std::istringstream in(played);
    std::vector<tone> got;
    for (tone t{}; in >> t.hz >> t.ms >> t.pan;) {
        got.push_back(t);
    }
    bool same = got.size() == expected.size();
    for (size_t i = 0; same && i < got.size(); ++i) {
        same = got[i].hz == expected[i].hz && got[i].pan == expected[i].pan &&
               std::abs(static_cast<int>(got[i].ms) - static_cast<int>(expected[i].ms)) <= 1;
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "played:\n"
                                         << played << "expected:\n"
                                         << tone_lines(expected);
}

// Presses the keys one by one, each once the program has read the ones
// before.
void press_all(browser& b, const std::string& script) {
    const std::vector<browser_key> keys = keys_of(script);
    for (const browser_key& k : keys) {
        EXPECT_FALSE(k.key.empty()) << "a key of " << script << " has no browser key";
    }
    EXPECT_TRUE(press_keys(b, keys)) << script;
}

// A served page in a fresh browser, for one test.
class WebPage : public ::testing::Test {
  protected:
    void SetUp() override {
        if (chromium_path().empty() || !on_path("node")) {
            GTEST_SKIP() << "chromium or node is not installed";
        }
        if (!fs::exists(web_dir + "/index.html")) {
            GTEST_SKIP() << "the web page was not built (browser tests off, or emscripten missing)";
        }
        dir = make_temp_dir();
        server = start_web_server(web_dir, dir);
        ASSERT_FALSE(server.url.empty()) << read_whole_file(dir + "/server.err");
        chrome = start_browser(dir);
        ASSERT_GT(chrome.pid, 0);
        ASSERT_TRUE(open_page(chrome)) << read_whole_file(dir + "/chromium.log");
    }
    void TearDown() override {
        stop_browser(chrome);
        stop_web_server(server);
        if (!dir.empty() && !keep) {
            fs::remove_all(dir);
        }
    }
    // Whether the canvas comes to show the picture; when it does not, both
    // pictures are kept beside the browser's log, named after `i`.
    bool shows(const picture& expected, const std::vector<blink_pixel>& blink, size_t i) {
        std::vector<int> shown;
        size_t diff = settle_on(chrome, expected, blink, shown);
        if (diff == 0) {
            return true;
        }
        picture p(shown.begin(), shown.end());
        save_png(p, dir + "/page-" + std::to_string(i) + ".png");
        save_png(expected, dir + "/replay-" + std::to_string(i) + ".png");
        ADD_FAILURE() << diff << " pixels differ; pictures kept in " << dir;
        keep = true;
        return false;
    }
    std::string dir;
    web_server server;
    browser chrome;
    bool keep = false;
};

// The replay tool's pictures for every stop of the journey, from the keys so
// far, and its run to the end with Esc after the last stop.
struct replayed_journey {
    std::vector<picture> at_stop;
    std::vector<std::vector<blink_pixel>> blinks;
    replay_run ending;
};

replayed_journey replay_journey() {
    replayed_journey r;
    std::string script;
    for (const auto& s : journey) {
        script += s.script;
        replay_run replay = run_replay(script);
        EXPECT_EQ(replay.status, 100) << s.what << ": " << replay.err;
        r.at_stop.push_back(replay.screen);
        r.blinks.push_back(blinking(s));
    }
    r.ending = run_replay(script + "<Esc>");
    EXPECT_EQ(r.ending.status, 0) << r.ending.err;
    return r;
}

TEST_F(WebPage, FollowsTheReplayToolThroughAWholeJourneyAndEndsOnEsc) {
    replayed_journey replay = replay_journey();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"))
        << value_of(chrome, "curvana.output.join('\\n')");
    std::string loaded = value_of(chrome, "curvana.loadedAt");

    for (size_t i = 0; i < journey.size(); ++i) {
        press_all(chrome, journey[i].script);
        ASSERT_TRUE(shows(replay.at_stop[i], replay.blinks[i], i)) << "at " << journey[i].what;
    }
    // F5 rebuilt the program's screen and left the page where it was.
    EXPECT_EQ(value_of(chrome, "curvana.loadedAt"), loaded);
    EXPECT_EQ(value_of(chrome, "performance.getEntriesByType('navigation').length"), "1");

    press_all(chrome, "<Esc>");
    ASSERT_TRUE(wait_for_state(chrome, "ended"));
    EXPECT_EQ(value_of(chrome, "curvana.status"), "0");
    EXPECT_TRUE(shows(replay.ending.screen, replay.blinks.back(), journey.size())) << "at the end";
    EXPECT_EQ(value_of(chrome, visible("ended")), "true");
    EXPECT_EQ(value_of(chrome, "document.getElementById('ended').textContent"), end_line);
    EXPECT_TRUE(same_tones(chrome, replay.ending.tones));

    // A key starts a new run, from the start screen with the graph the
    // address kept: the replay tool's start with the same link.
    const std::string address = value_of(chrome, "location.href");
    ASSERT_NE(address.find('#'), std::string::npos) << address;
    replay_options linked;
    linked.extra = {"--link", address};
    const replay_run restart = run_replay("", linked);
    ASSERT_EQ(restart.status, 100) << restart.err;
    press_all(chrome, "<Enter>");
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    EXPECT_TRUE(shows(restart.screen, replay.blinks.front(), journey.size() + 1))
        << "after the end";
    EXPECT_EQ(value_of(chrome, visible("ended")), "false");
}

TEST_F(WebPage, EveryKeyGivesTheProgramTheBytesOfTheReplayToolAndNoneReachesTheBrowser) {
    // In the menu every extended key beeps and the rest are ignored; in the
    // equation entry every key it does not admit beeps, Ctrl+letters
    // included, and Backspace erases.
    const std::string script = "<PgUp><PgDn><Home><End><Ins><Del><F2><F3><F4><F6><F7><F8><F9>"
                               "<F10><F11><F12><Tab>q<Space><Bksp><Left><Right><Left>"
                               "<Enter><Enter>x<Tab>q<Space><0x01><0x1A><Home><Del>4<Bksp>";
    replay_run replay = run_replay(script);
    ASSERT_EQ(replay.status, 100) << replay.err;
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    press_all(chrome, script);
    stop typing{.what = "typing", .col = 0, .row = 0, .entry_slot = 0, .entry_text = "x"};
    EXPECT_TRUE(shows(replay.screen, blinking(typing), 0));
    EXPECT_TRUE(same_tones(chrome, replay.tones));
    EXPECT_EQ(value_of(chrome, "curvana.prevented"), std::to_string(keys_of(script).size()));
}

TEST_F(WebPage, KeysWithModifiersAndTheKeypadCountAsInTheWindow) {
    // A key as the browser reports it, and what the replay tool types for it.
    struct modified_key {
        browser_key key;
        const char* script;
    };
    const modified_key cases[] = {
        {{"ArrowDown", "Numpad2", 40, ""}, "<Down>"},         // keypad, Num Lock off
        {{"ArrowRight", "ArrowRight", 39, "", 8}, "<Right>"}, // Shift
        {{"ArrowLeft", "ArrowLeft", 37, "", 2}, "<Left>"},    // Ctrl
        {{"ArrowUp", "Numpad8", 38, "", 1}, "<Up>"},          // Alt, keypad
        {{"q", "KeyQ", 'Q', "q", 1}, ""},                     // Alt+letter: the browser's
        {{"Enter", "NumpadEnter", 13, "\r"}, "<Enter>"},
        {{"Enter", "Enter", 13, "\r", 2}, "<Enter>"}, // Ctrl+Enter
        {{"4", "Numpad4", 100, "4"}, "4"},            // keypad, Num Lock on
        {{"X", "KeyX", 'X', "X", 8}, "X"},            // Shift+letter
        {{"x", "KeyX", 'X', "x", 1}, ""},
        {{"Delete", "NumpadDecimal", 46, ""}, "<Del>"},
    };
    std::string script;
    for (const auto& c : cases) {
        script += c.script;
    }
    replay_run replay = run_replay(script);
    ASSERT_EQ(replay.status, 100) << replay.err;
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    for (const auto& c : cases) {
        const browser_key& k = c.key;
        EXPECT_TRUE(press_key(chrome, k.key, k.code, k.key_code, k.text, k.modifiers)) << k.code;
        EXPECT_TRUE(comes_to(chrome, "curvana.page.keys.length", "0"));
    }
    stop typing{.what = "typing", .col = 0, .row = 0, .entry_slot = 0, .entry_text = "4X"};
    EXPECT_TRUE(shows(replay.screen, blinking(typing), 0));
    EXPECT_TRUE(same_tones(chrome, replay.tones));
}

// Dispatches keydown events in one go, so that the program reads none of
// them in between: the keys pressed, then the auto-repeats of the last one
// held. The page's key queue, in bytes, right after.
std::string dispatch_keys(browser& b, const std::vector<std::string>& pressed, int repeats,
                          const std::string& held) {
    std::string list;
    for (const std::string& k : pressed) {
        list += "'" + k + "',";
    }
    return value_of(b, "(() => { const down = (k, repeat) => document.dispatchEvent(new "
                       "KeyboardEvent('keydown', {key: k, code: k, repeat, cancelable: true}));"
                       "for (const k of [" +
                           list + "]) down(k, false); for (let i = 0; i < " +
                           std::to_string(repeats) + "; i++) down('" + held +
                           "', true); return curvana.page.keys.length; })()");
}

TEST_F(WebPage, KeepsEveryKeyTypedAheadAndRepeatsAHeldKeyOnlyIntoAnEmptyQueue) {
    // In the menu each move beeps for 50 ms, so forty keys typed at once
    // (80 bytes) wait in the queue, but for the first, which a waiting
    // program may take at once.
    std::string script;
    std::vector<std::string> pressed;
    for (int i = 0; i < 20; ++i) {
        script += "<Right><Left>";
        pressed.insert(pressed.end(), {"ArrowRight", "ArrowLeft"});
    }
    replay_run replay = run_replay(script);
    ASSERT_EQ(replay.status, 100) << replay.err;
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    EXPECT_GE(std::stoi(dispatch_keys(chrome, pressed, 0, "")), 78);
    // Every move beeped. (The first beep, sounding while the page was still
    // taking the keys, may last longer than the program asked.)
    EXPECT_TRUE(comes_to(chrome, "curvana.tones.length", std::to_string(replay.tones.size()), 60s));
    EXPECT_EQ(value_of(chrome, "curvana.tones.every(t => t[0] === 750)"), "true");
    stop menu{.what = "the menu", .col = 0, .row = 0};
    EXPECT_TRUE(shows(replay.screen, blinking(menu), 0));
    // A held key's repeats go only into an empty queue, as in the window:
    // one key waits at most.
    EXPECT_TRUE(comes_to(chrome, "curvana.page.keys.length", "0"));
    EXPECT_EQ(dispatch_keys(chrome, {}, 10, "ArrowRight"), "2");
}

TEST_F(WebPage, AltEnterSwitchesFullScreenAndNeverReachesTheProgram) {
    replay_run replay = run_replay("");
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    const std::string full = "document.fullscreenElement ? document.fullscreenElement.id : ''";
    EXPECT_TRUE(press_key(chrome, "Enter", "Enter", 13, "\r", 1));
    EXPECT_TRUE(comes_to(chrome, full, "frame"));
    // Enter alone would have opened the slot chooser.
    stop menu{.what = "the menu", .col = 0, .row = 0};
    EXPECT_TRUE(shows(replay.screen, blinking(menu), 0));
    EXPECT_TRUE(press_key(chrome, "Enter", "Enter", 13, "\r", 1));
    EXPECT_TRUE(comes_to(chrome, full, ""));
    EXPECT_EQ(value_of(chrome, "curvana.tones.length"), "0");
}

TEST_F(WebPage, TheCanvasFillsItsFrameSharplyAtAnyViewport) {
    struct fit_case {
        int width, height; // of the page's window, in CSS pixels
        double ratio;      // device pixels to a CSS pixel
    };
    const fit_case cases[] = {
        {320, 240, 1},  {640, 480, 1}, {1366, 768, 1}, {1920, 1080, 1},
        {1366, 768, 2}, {640, 480, 2}, {320, 240, 2},
    };
    replay_run replay = run_replay("");
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    // The canvas is inside the viewport, fills its frame, has a pixel for
    // every device pixel it covers, and the key line is not over it.
    const std::string placed =
        "(() => { const cv = document.getElementById('screen');"
        " const c = cv.getBoundingClientRect();"
        " const f = document.getElementById('frame').getBoundingClientRect();"
        " const k = document.getElementById('help').getBoundingClientRect();"
        " const r = window.devicePixelRatio; const out = [];"
        " if (c.left < 0 || c.top < 0 || c.right > innerWidth + 0.5 || c.bottom > innerHeight + "
        "0.5)"
        "   out.push('outside the viewport');"
        " if (Math.abs(c.width - f.width) > 0.5 || Math.abs(c.height - f.height) > 0.5)"
        "   out.push('not filling its frame');"
        " if (Math.abs(cv.width - c.width * r) > 1 || Math.abs(cv.height - c.height * r) > 1)"
        "   out.push('not in device pixels: ' + cv.width + 'x' + cv.height);"
        " if (k.height > 0 && k.top < c.bottom - 0.5 && k.bottom > c.top + 0.5)"
        "   out.push('under the key line');"
        " return out.join(', ') || 'placed'; })()";
    stop menu{.what = "the menu", .col = 0, .row = 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at ratio " +
                     std::to_string(c.ratio));
        ASSERT_TRUE(set_viewport(chrome, c.width, c.height, c.ratio));
        EXPECT_TRUE(comes_to(chrome, placed, "placed")) << value_of(chrome, placed);
        int picture_width =
            std::stoi(value_of(chrome, "(() => {" + picture_place_js + " return String(pw); })()"));
        if (picture_width >= SCREEN_WIDTH) {
            EXPECT_TRUE(shows(replay.screen, blinking(menu), 0));
            continue;
        }
        // Smaller than the screen: still all of it, every pixel a blend of
        // the screen pixels around it.
        size_t diff = screen_size;
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (diff != 0 && std::chrono::steady_clock::now() < deadline) {
            diff =
                reduced_differences(canvas_picture_pixels(chrome), replay.screen, blinking(menu));
        }
        EXPECT_EQ(diff, 0u) << "picture " << picture_width << " wide";
    }
    EXPECT_EQ(value_of(chrome, "getComputedStyle(document.body).backgroundColor"), "rgb(0, 0, 0)");
}

// The files in dir whose names match a pattern.
std::vector<std::string> files_matching(const std::string& dir, const std::regex& pattern) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (std::regex_match(name, pattern)) {
            found.push_back(name);
        }
    }
    return found;
}

// Width and height from a PNG's header; {0, 0} when it is no PNG.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
    auto be32 = [&](size_t at) {
        unsigned v = 0;
        for (size_t i = at; i < at + 4; ++i) {
            v = v << 8 | static_cast<unsigned char>(png[i]);
        }
        return v;
    };
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        png.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    return {be32(16), be32(20)};
}

TEST_F(WebPage, CtrlSDownloadsTheShownScreenAndNeverReachesTheProgram) {
    // In the equation entry a key it does not admit beeps: Ctrl+S must not.
    const std::string before = "<Enter><Enter>", after = "x";
    replay_run replay = run_replay(before + after);
    ASSERT_EQ(replay.status, 100) << replay.err;
    ASSERT_TRUE(allow_downloads(chrome, dir));
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));

    press_all(chrome, before);
    EXPECT_TRUE(press_key(chrome, "s", "KeyS", 'S', "", 2));
    press_all(chrome, after);
    stop typing{.what = "typing", .col = 0, .row = 0, .entry_slot = 0, .entry_text = after};
    EXPECT_TRUE(shows(replay.screen, blinking(typing), 0));
    EXPECT_TRUE(same_tones(chrome, replay.tones));

    const std::regex name("curvana-[0-9]{8}-[0-9]{6}\\.png");
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (files_matching(dir, name).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    std::vector<std::string> saved = files_matching(dir, name);
    ASSERT_EQ(saved.size(), 1u);
    auto size = png_size(read_whole_file(dir + "/" + saved[0]));
    EXPECT_EQ(size.first, 640u);
    EXPECT_EQ(size.second, 480u);
}

// A page that cannot draw: no 2D canvas, or no WebAssembly at all.
struct failing_page {
    const char* what;
    const char* before_page; // run before the page's scripts
    const char* status;      // the run's exit status, as the page keeps it
    const char* why;         // the line before the Graphics error
};

TEST_F(WebPage, ShowsTheGraphicsErrorWhenItCannotDraw) {
    const failing_page cases[] = {
        {"no canvas", "HTMLCanvasElement.prototype.getContext = function () { return null; };",
         "255", "the page has no canvas to draw in"},
        {"no WebAssembly", "delete window.WebAssembly;", "null",
         "This browser cannot run WebAssembly."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(open_page(chrome));
        ASSERT_TRUE(add_script_before_page(chrome, c.before_page));
        ASSERT_TRUE(navigate(chrome, server.url));
        ASSERT_TRUE(wait_for_state(chrome, "failed"))
            << value_of(chrome, "curvana.state + ': ' + curvana.output.join('\\n')");
        EXPECT_EQ(value_of(chrome, "curvana.status"), c.status);
        std::string shown = value_of(chrome, "document.getElementById('failure').textContent");
        EXPECT_EQ(shown, std::string(c.why) +
                             "\nGraphics error: Graphics not initialized (use 'initgraph')");
        EXPECT_EQ(value_of(chrome, visible("screen")), "false");
        EXPECT_EQ(value_of(chrome, visible("failure")), "true");
    }
}

// The rectangle of the first element a selector finds, in CSS pixels:
// left, top, right, bottom; empty when it is not shown.
struct rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool shown = false;
};

rect rect_of(browser& b, const std::string& selector) {
    std::string v =
        value_of(b, "(() => { const e = document.querySelector(" + std::string("'") + selector +
                        "'); if (!e || !e.getClientRects().length) return '';"
                        " const r = e.getBoundingClientRect();"
                        " return [r.left, r.top, r.right, r.bottom].join(' '); })()");
    rect r;
    std::istringstream in(v);
    r.shown = static_cast<bool>(in >> r.left >> r.top >> r.right >> r.bottom);
    return r;
}

// What is wrong with the touch keys' layout, as one line ("laid out" when
// nothing is): every key shown, at least 44 CSS pixels each way, its label
// at least 16 pixels and not cut, inside the viewport and clear of every
// other key, of the picture's frame and of the lines under it; the number
// block in its rows and columns with x, +, minus and Backspace beside it
// and Enter tall or wide at its edge; the arrows an inverted T; Esc, F1 and
// F5 in a row; Trace's keys in a row of their own under a shown "Trace";
// and the picture as large as its frame lets it be, the frame as wide as
// the page in portrait and in landscape the picture no less than three
// quarters of its frame's height.
const std::string layout_faults_js = R"JS((() => {
  const out = [];
  const box = e => e.getBoundingClientRect();
  const key = k => document.querySelector('#keys button[data-key="' + k + '"]:not([data-shift])');
  const buttons = Array.from(document.querySelectorAll('#keys button'));
  const name = b => b.getAttribute('aria-label') || b.textContent;
  const meet = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
                         a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  const frame = box(document.getElementById('frame'));
  const lines = Array.from(document.querySelectorAll('body > p'))
                     .filter(p => p.getClientRects().length).map(box);
  const label = document.getElementById('trace-label');
  const boxes = buttons.map(box);
  buttons.forEach((b, i) => {
    const r = boxes[i], n = name(b);
    if (!b.getClientRects().length) { out.push(n + ' hidden'); return; }
    if (r.width < 44 || r.height < 44) out.push(n + ' ' + r.width + 'x' + r.height);
    if (parseFloat(getComputedStyle(b).fontSize) < 16) out.push(n + ' label small');
    if (b.scrollWidth > b.clientWidth + 1 || b.scrollHeight > b.clientHeight + 1)
      out.push(n + ' label cut');
    if (r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 ||
        r.bottom > innerHeight + 0.5) out.push(n + ' outside the viewport');
    if (meet(r, frame)) out.push(n + ' over the picture');
    if (lines.some(l => meet(r, l))) out.push(n + ' over the line under the picture');
    if (meet(r, box(label))) out.push(n + ' over the Trace label');
    for (let j = 0; j < i; j++) if (meet(r, boxes[j])) out.push(n + ' over ' + name(buttons[j]));
  });
  const at = k => box(key(k));
  const cx = r => (r.left + r.right) / 2, cy = r => (r.top + r.bottom) / 2;
  const row = (ks, what) => {
    for (let i = 1; i < ks.length; i++) {
      const a = at(ks[i - 1]), b = at(ks[i]);
      if (Math.abs(cy(a) - cy(b)) > 1 || a.right > b.left + 0.5) out.push(what + ' not in a row');
    }
  };
  const column = (ks, what) => {
    for (let i = 1; i < ks.length; i++) {
      const a = at(ks[i - 1]), b = at(ks[i]);
      if (Math.abs(a.left - b.left) > 1 || a.bottom > b.top + 0.5) out.push(what + ' not a column');
    }
  };
  row(['7', '8', '9', 'Backspace'], '7 8 9 Backspace');
  row(['4', '5', '6', 'x'], '4 5 6 x');
  row(['1', '2', '3', '+'], '1 2 3 +');
  row(['0', '.', '-'], '0 . minus');
  column(['7', '4', '1', '0'], '7 4 1 0');
  column(['Backspace', 'x', '+', '-'], 'the keys beside the block');
  if (at('.').left < at('8').left - 1) out.push('the point not under 8 and 9');
  const enter = at('Enter'), block = [at('7'), at('-')];
  const wide = enter.width >= 2 * 44, tall = enter.height >= 2 * 44;
  const under = Math.abs(enter.top - block[1].bottom) < 12 && enter.left <= block[0].left + 1;
  const beside = Math.abs(enter.left - block[1].right) < 12 && enter.bottom >= block[1].bottom - 1;
  if (!(wide || tall) || !(under || beside)) out.push('Enter not tall or wide at the block');
  const up = at('ArrowUp'), down = at('ArrowDown');
  if (Math.abs(cx(up) - cx(down)) > 1 || up.bottom > down.top + 0.5)
    out.push('up not over down');
  row(['ArrowLeft', 'ArrowDown', 'ArrowRight'], 'left down right');
  row(['Escape', 'F1', 'F5'], 'Esc F1 F5');
  const trace = document.getElementById('trace-keys');
  if (label.textContent !== 'Trace' || !label.getClientRects().length ||
      trace.getAttribute('aria-labelledby') !== 'trace-label') out.push('Trace not labelled');
  const traceBox = box(trace);
  if (buttons.some((b, i) => !trace.contains(b) && meet(boxes[i], traceBox)))
    out.push('a key in Trace\'s row');
  )JS"
                                     R"JS(
  const cv = document.getElementById('screen');
  const scale = box(cv).width / cv.width;
  const pw = Math.min(cv.width, Math.floor(cv.height * 4 / 3)) * scale;
  const ph = Math.min(cv.height, Math.floor(cv.width * 3 / 4)) * scale;
  if (innerWidth < innerHeight) {
    if (frame.width < innerWidth - 0.5 || Math.abs(ph - frame.height) > 2)
      out.push('picture ' + pw + 'x' + ph + ' not the full width');
  } else {
    const full = Math.abs(ph - frame.height) <= 2;
    if (!full && !(Math.abs(pw - frame.width) <= 2 && ph >= 0.75 * frame.height))
      out.push('picture ' + pw + 'x' + ph + ' in a frame ' + frame.width + 'x' + frame.height);
  }
  return out.join(', ') || 'laid out'; })())JS";

// Taps the touch key of each key of a replay script, each once the program
// has read the ones before; returns the number of taps.
size_t tap_all(browser& b, const std::string& script) {
    size_t taps = 0;
    for (const browser_key& k : keys_of(script)) {
        const std::string shift =
            k.key == "Tab" && (k.modifiers & 8) ? "[data-shift]" : ":not([data-shift])";
        rect r = rect_of(b, "#keys button[data-key=\"" + k.key + "\"]" + shift);
        EXPECT_TRUE(r.shown) << "no touch key " << k.key;
        if (!r.shown) {
            break;
        }
        EXPECT_TRUE(tap(b, (r.left + r.right) / 2, (r.top + r.bottom) / 2)) << k.key;
        EXPECT_TRUE(keys_read(b)) << k.key;
        ++taps;
    }
    return taps;
}

void touch_screen(browser& b) {
    ASSERT_FALSE(
        devtools(b, "Emulation.setTouchEmulationEnabled", R"({"enabled":true,"maxTouchPoints":5})")
            .empty());
}

TEST_F(WebPage, TouchKeysAreLaidOutAsAKeypadAtEveryPhoneAndTabletSize) {
    struct viewport {
        int width, height;
    };
    const viewport sizes[] = {{320, 568},  {375, 667},  {390, 844},  {412, 915},
                              {768, 1024}, {1024, 768}, {1366, 1024}};
    touch_screen(chrome);
    ASSERT_TRUE(set_viewport(chrome, 390, 844, 3));
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    ASSERT_TRUE(comes_to(chrome, visible("pad"), "true"));
    int n = 0;
    for (const viewport& v : sizes) {
        for (bool turned : {false, true}) {
            const int w = turned ? v.height : v.width, h = turned ? v.width : v.height;
            const int ratio = 2 + (n++ % 2);
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at ratio " +
                         std::to_string(ratio));
            ASSERT_TRUE(set_viewport(chrome, w, h, ratio));
            EXPECT_TRUE(comes_to(chrome, layout_faults_js, "laid out"))
                << value_of(chrome, layout_faults_js);
        }
    }
}

TEST_F(WebPage, TouchKeysShowOnATouchScreenAndTapTheWholeJourneyAsTheReplayTool) {
    replayed_journey replay = replay_journey();
    ASSERT_FALSE(HasFailure());
    // A phone held upright, three device pixels to each CSS pixel.
    ASSERT_TRUE(set_viewport(chrome, 390, 844, 3));
    touch_screen(chrome);
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    // A coarse pointer shows them before any touch.
    EXPECT_TRUE(comes_to(chrome, visible("pad"), "true"));
    EXPECT_EQ(value_of(chrome, layout_faults_js), "laid out");

    for (size_t i = 0; i < journey.size(); ++i) {
        tap_all(chrome, journey[i].script);
        ASSERT_TRUE(shows(replay.at_stop[i], replay.blinks[i], i)) << "at " << journey[i].what;
    }
    tap_all(chrome, "<Esc>");
    ASSERT_TRUE(wait_for_state(chrome, "ended"));
    EXPECT_TRUE(same_tones(chrome, replay.ending.tones));
}

// Trace's own keys reach in a tap what took a run of arrow taps: each
// shortcut, tapped, shows the replay tool's screen after the arrows, with
// its tones, and Space plays the curve as the keyboard's does.
TEST_F(WebPage, TracesKeysOnTheTouchScreenTakeFewerTapsThanTheArrows) {
    struct shortcut {
        const char* what;
        std::string tapped, arrows;
    };
    auto repeat = [](const std::string& key, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += key;
        }
        return s;
    };
    const shortcut cases[] = {
        {"x = 2", "<PgUp><PgUp>", repeat("<Right>", 20)},
        {"x = -1", "<PgDn><PgDn><PgDn>", repeat("<Left>", 30)},
        {"x = 0", "<Home>", repeat("<Right>", 10)},
    };
    const std::string start = "<Enter><Enter>2x2-3<Enter>t<Enter>";
    ASSERT_TRUE(set_viewport(chrome, 390, 844, 3));
    touch_screen(chrome);
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    ASSERT_TRUE(comes_to(chrome, visible("pad"), "true"));
    tap_all(chrome, start);
    // The menu's highlight stays as Trace found it, shown or hidden.
    const std::vector<blink_pixel> menu = blinking(stop{.what = "tracing", .col = 0, .row = 0});
    std::string arrows = start;
    for (const shortcut& c : cases) {
        SCOPED_TRACE(c.what);
        arrows += c.arrows;
        replay_run replay = run_replay(arrows);
        ASSERT_EQ(replay.status, 100) << replay.err;
        const size_t taps = tap_all(chrome, c.tapped);
        EXPECT_LT(taps, keys_of(c.arrows).size());
        ASSERT_TRUE(shows(replay.screen, menu, 0));
    }
    // Space plays the whole curve: the tones the replay tool's sweep adds.
    replay_run before = run_replay(arrows), played = run_replay(arrows + "<Space><wait 5000>");
    ASSERT_EQ(played.status, 100) << played.err;
    ASSERT_GT(played.tones.size(), before.tones.size());
    const std::vector<tone> sweep(played.tones.begin() + before.tones.size(), played.tones.end());
    ASSERT_EQ(value_of(chrome, "String(curvana.tones.length = 0)"), "0");
    tap_all(chrome, "<Space>");
    EXPECT_TRUE(same_tones(chrome, sweep));
    EXPECT_TRUE(shows(played.screen, menu, 1));
}

// Each of Trace's touch keys gives the program the bytes of its real key,
// Shift held for "previous".
TEST_F(WebPage, TracesTouchKeysGiveTheBytesOfTheKeyboard) {
    const std::string keys[] = {"<PgUp>", "<PgDn>", "<Home>", "<Space>", "<Tab>", "d", "t"};
    ASSERT_TRUE(set_viewport(chrome, 390, 844, 3));
    touch_screen(chrome);
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    ASSERT_TRUE(comes_to(chrome, visible("pad"), "true"));
    // The bytes every key gives, as the page hands them to the program.
    ASSERT_EQ(value_of(chrome, "(() => { window.given = []; const push = curvana.page.push;"
                               " curvana.page.push = (bytes, r) => { given.push(bytes.join(' '));"
                               " push(bytes, r); }; return 'kept'; })()"),
              "kept");
    auto given = [&]() {
        std::string v = value_of(chrome, "given.join(',')");
        value_of(chrome, "given.length = 0");
        return v;
    };
    for (const std::string& k : keys) {
        SCOPED_TRACE(k);
        tap_all(chrome, k);
        const std::string tapped = given();
        press_all(chrome, k);
        EXPECT_FALSE(tapped.empty());
        EXPECT_EQ(tapped, given());
    }
    // Shift+Tab: "previous" gives what the keyboard's Shift+Tab gives.
    rect previous = rect_of(chrome, "#keys button[data-key=\"Tab\"][data-shift]");
    ASSERT_TRUE(previous.shown);
    ASSERT_TRUE(
        tap(chrome, (previous.left + previous.right) / 2, (previous.top + previous.bottom) / 2));
    EXPECT_TRUE(keys_read(chrome));
    const std::string tapped = given();
    ASSERT_TRUE(press_key(chrome, "Tab", "Tab", 9, "", 8));
    EXPECT_TRUE(keys_read(chrome));
    EXPECT_EQ(tapped, given());
}

TEST_F(WebPage, WithAMouseTheTouchKeysStayHiddenUntilTheKeysButtonShowsThem) {
    ASSERT_TRUE(set_viewport(chrome, 1024, 600));
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    EXPECT_EQ(value_of(chrome, visible("pad")), "false");
    rect button = rect_of(chrome, "#show-keys");
    ASSERT_TRUE(button.shown);
    ASSERT_TRUE(click(chrome, (button.left + button.right) / 2, (button.top + button.bottom) / 2));
    EXPECT_TRUE(comes_to(chrome, visible("pad"), "true"));
    EXPECT_EQ(value_of(chrome, "document.getElementById('show-keys').getAttribute('aria-pressed')"),
              "true");
    EXPECT_EQ(value_of(chrome, layout_faults_js), "laid out") << "landscape";
    // A mouse click on a touch key gives the program the key: Down and
    // Enter run Graph All, as the keyboard's do.
    replay_run replay = run_replay("<Down><Enter>");
    rect down = rect_of(chrome, "#keys button[data-key=\"ArrowDown\"]");
    rect enter = rect_of(chrome, "#keys button[data-key=\"Enter\"]");
    ASSERT_TRUE(click(chrome, (down.left + down.right) / 2, (down.top + down.bottom) / 2));
    ASSERT_TRUE(comes_to(chrome, "curvana.page.keys.length", "0"));
    ASSERT_TRUE(click(chrome, (enter.left + enter.right) / 2, (enter.top + enter.bottom) / 2));
    ASSERT_TRUE(comes_to(chrome, "curvana.page.keys.length", "0"));
    stop graph_all{.what = "graph all", .col = 0, .row = 1};
    EXPECT_TRUE(shows(replay.screen, blinking(graph_all), 0));
    EXPECT_TRUE(same_tones(chrome, replay.tones));

    ASSERT_TRUE(set_viewport(chrome, 600, 1000));
    EXPECT_TRUE(comes_to(chrome, "innerWidth < innerHeight", "true"));
    EXPECT_TRUE(comes_to(chrome, layout_faults_js, "laid out")) << "portrait";
    button = rect_of(chrome, "#show-keys");
    ASSERT_TRUE(click(chrome, (button.left + button.right) / 2, (button.top + button.bottom) / 2));
    EXPECT_TRUE(comes_to(chrome, visible("pad"), "false"));
}

// The accessibility tree's nodes of a role under the element a selector
// finds, as DevTools gives them.
std::string ax_nodes(browser& b, const std::string& selector, const std::string& role) {
    std::string found = devtools(b, "Runtime.evaluate",
                                 "{\"expression\":\"document.querySelector('" + selector + "')\"}");
    std::string object = json_string_value(found, "objectId");
    return devtools(b, "Accessibility.queryAXTree",
                    "{\"objectId\":\"" + object + "\",\"role\":\"" + role + "\"}");
}

// The computed names of the nodes in a DevTools answer, in order.
std::vector<std::string> ax_names(const std::string& nodes) {
    std::vector<std::string> names;
    const std::string key = "\"name\":{\"type\":\"computedString\",";
    for (size_t at = nodes.find(key); at != std::string::npos; at = nodes.find(key, at + 1)) {
        names.push_back(json_string_value(nodes.substr(at), "value"));
    }
    return names;
}

// The text the live region holds, as the accessibility tree has it.
std::string live_region_text(browser& b) {
    std::string text;
    for (const std::string& name : ax_names(ax_nodes(b, "#said", "StaticText"))) {
        text += name;
    }
    return text;
}

// Waits until the live region holds a text; returns what it held last.
std::string live_region_comes_to(browser& b, const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string held = live_region_text(b);
    while (held != text && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        held = live_region_text(b);
    }
    return held;
}

TEST_F(WebPage, TheHighContrastButtonSwitchesThePictureAndSaysSo) {
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    const replay_run normal = run_replay("");
    replay_options o;
    o.extra = {"--high-contrast"};
    const replay_run high = run_replay("", o);
    ASSERT_EQ(high.status, 100) << high.err;
    const stop menu{.what = "the menu", .col = 0, .row = 0};
    // In high contrast the highlight is painted out in black.
    std::vector<blink_pixel> high_blink = blinking(menu);
    for (blink_pixel& p : high_blink) {
        p = {p.at, BLUE, BLACK, BLACK};
    }
    const struct {
        bool on;
        const char* said;
        const char* pressed;
    } turns[] = {{true, "High contrast on", "true"}, {false, "High contrast off", "false"}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.said);
        rect button = rect_of(chrome, "#contrast");
        ASSERT_TRUE(button.shown);
        ASSERT_TRUE(
            click(chrome, (button.left + button.right) / 2, (button.top + button.bottom) / 2));
        EXPECT_EQ(live_region_comes_to(chrome, turn.said), turn.said);
        EXPECT_EQ(
            value_of(chrome, "document.getElementById('contrast').getAttribute('aria-pressed')"),
            turn.pressed);
        // The page's colours are the mode's palette.
        set_high_contrast(turn.on);
        EXPECT_TRUE(turn.on ? shows(high.screen, high_blink, 0)
                            : shows(normal.screen, blinking(menu), 1));
    }
}

TEST_F(WebPage, ScreenReadersHearEveryStatusMessageTheRootsAndTheVisibleValues) {
    const std::string new_graph =
        "Press here to Enter and Graph a New equation or Edit an existing one.";
    const std::string zoom = "Press here to Zoom in/out. Makes the grid smaller or larger.";
    const std::string roots = "Press here to see the Root(s) of an equation.";
    const std::string values = "Press here to view the Values, plotting points of an equation.";
    const std::string describe =
        "y = .5x+1 is a rising line. Its root is x = -2. It has no turning point on the grid. "
        "It crosses the y axis at y = 1. It meets y1 at (-2, 0) and (2.5, 2.25). The grid shows "
        "x from -5 to 5 and y from -5 to 5.";
    // The status line at each stop of the journey; "" where the help
    // covers it or the text is worked out by the trace.
    const std::vector<std::string> status = {
        new_graph,
        "Type the equation as you would write it, without any special characters.",
        new_graph,
        new_graph,
        "Press here to Graph All the entered equations.",
        "Use Up/Down Arrow Keys to zoom In/Out. ESC to cancel, ENTER to apply change.",
        zoom,
        "This equation has two roots.",
        roots,
        "Use Up/Down Arrow Keys to scroll through all the values.",
        values,
        "",                           // the trace's coordinates
        "y2 y-intercept x = 0 y = 1", // the tree folds runs of spaces
        describe,
        "", // the description closed: nothing new to say
        values,
        "",
        "",
        "",
        values,
        values,
    };
    ASSERT_EQ(status.size(), journey.size());
    // Every text the live region is given, in order.
    ASSERT_TRUE(add_script_before_page(
        chrome,
        "addEventListener('DOMContentLoaded', () => { window.said = [];"
        " new MutationObserver(rs => rs.forEach(r => r.addedNodes.forEach(n => said.push(n.data))))"
        ".observe(document.getElementById('said'), {childList: true, characterData: true,"
        " subtree: true}); });"));
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));

    std::string polite = ax_nodes(chrome, "body", "status");
    EXPECT_NE(polite.find(R"("name":"live","value":{"type":"token","value":"polite"})"),
              std::string::npos)
        << polite;
    std::string image = ax_nodes(chrome, "#frame", "image");
    EXPECT_EQ(ax_names(image), std::vector<std::string>{"Curvana, an equation plotter"}) << image;
    EXPECT_NE(image.find("\"description\":{\"type\":\"computedString\",\"value\":\"Curvana plots"),
              std::string::npos)
        << image;
    std::vector<std::string> buttons = ax_names(ax_nodes(chrome, "#help", "button"));
    EXPECT_EQ(buttons, (std::vector<std::string>{"Save picture", "Copy link", "Picture for paper",
                                                 "Full screen", "High contrast", "Keys"}));
    EXPECT_EQ(ax_names(ax_nodes(chrome, "#keys", "button")).size(), 0u) << "hidden keys are silent";

    for (size_t i = 0; i < journey.size(); ++i) {
        SCOPED_TRACE(journey[i].what);
        value_of(chrome, "said.length = 0");
        press_all(chrome, journey[i].script);
        if (!status[i].empty()) {
            EXPECT_EQ(live_region_comes_to(chrome, status[i]), status[i]);
        }
        const std::string what = journey[i].what;
        if (what == "the menu after plotting it") {
            EXPECT_TRUE(
                comes_to(chrome, "said.join('|')", "Graphing...|Plotting points...|" + new_graph));
        }
        if (what == "the roots of the first equation") {
            EXPECT_EQ(ax_names(ax_nodes(chrome, "#dialog-said", "StaticText")),
                      std::vector<std::string>{"x = 2 or x = -2"});
        }
        if (what == "the traced equation described") {
            EXPECT_EQ(ax_names(ax_nodes(chrome, "#dialog-said", "StaticText")),
                      std::vector<std::string>{describe});
        }
        if (what == "tracing again after the description") {
            EXPECT_EQ(value_of(chrome, "document.getElementById('dialog-said').textContent"), "");
        }
        if (what == "the menu after the roots") {
            EXPECT_EQ(value_of(chrome, "document.getElementById('dialog-said').textContent"), "");
        }
        if (what == "the values of the first equation, scrolled") {
            // Scrolled down three rows and up one: x from 4 down, y = x2 - 4.
            std::vector<std::string> cells;
            for (int x = 4; x > 4 - 12; --x) {
                cells.push_back(std::to_string(x));
                cells.push_back(std::to_string(x * x - 4));
            }
            EXPECT_EQ(ax_names(ax_nodes(chrome, "#values-said", "cell")), cells);
            EXPECT_EQ(value_of(chrome, visible("values-said")), "true");
            rect seen = rect_of(chrome, ".unseen:has(#values-said)");
            EXPECT_EQ(seen.right - seen.left, 1.0) << "the table is read, never seen";
        }
        if (what == "the menu after the values") {
            EXPECT_EQ(ax_names(ax_nodes(chrome, "#values-said", "cell")).size(), 0u);
        }
    }
}

// A copy of the built page in the test's folder, to be changed and served.
std::string copy_of_page(const std::string& dir) {
    std::string site = dir + "/site";
    fs::copy(web_dir, site, fs::copy_options::recursive);
    return site;
}

// Replaces the first `from` in a file with `to`; false when it is not there.
bool replace_in_file(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = read_whole_file(path);
    size_t at = text.find(from);
    if (at == std::string::npos) {
        return false;
    }
    write_whole_file(path, text.replace(at, from.size(), to));
    return true;
}

// The names of the page's caches, in order, joined by "|".
const std::string cache_names = "caches.keys().then(k => k.sort().join('|'))";

// The build a page's manifest names.
std::string build_of(const std::string& site) {
    std::string manifest = read_whole_file(site + "/build.json");
    std::smatch m;
    return std::regex_search(manifest, m, std::regex("\"build\": \"([^\"]+)\"")) ? m[1].str() : "";
}

// Makes the page in `site` a build of its own after its files were changed:
// its manifest and worker written again, as the build writes them. Returns
// the new build's name.
std::string remake_build(const std::string& site, const std::string& version,
                         const std::string& dir) {
    const std::string manifest = read_whole_file(site + "/build.json");
    const std::regex name("\"name\": \"([^\"]+)\"");
    std::string files;
    for (auto i = std::sregex_iterator(manifest.begin(), manifest.end(), name);
         i != std::sregex_iterator(); ++i) {
        if (!files.empty()) {
            files += ';';
        }
        files += (*i)[1].str();
    }
    const std::string web = std::string(CURVANA_SOURCE_DIR) + "/src/platform/devices/web";
    int status = -1;
    output_of({"cmake", "-DTEMPLATE=" + web + "/sw.js.in", "-DOUT=" + site + "/sw.js",
               "-DDIR=" + site, "-DFILES=" + files, "-DVERSION=" + version, "-P",
               web + "/make_sw.cmake"},
              {}, dir, status);
    EXPECT_EQ(status, 0);
    return build_of(site);
}

TEST_F(WebPage, AfterOneVisitStartsOfflineIsInstallableAndTakesANewBuildOnTheNextVisit) {
    stop_web_server(server);
    std::string site = copy_of_page(dir);
    server = start_web_server(site, dir);
    ASSERT_FALSE(server.url.empty());
    const std::string first_steps = journey[1].script + journey[2].script;
    replay_run replay = run_replay(first_steps);
    ASSERT_EQ(replay.status, 100) << replay.err;

    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    ASSERT_TRUE(
        comes_to(chrome, "navigator.serviceWorker.ready.then(r => r.active.state)", "activated"));
    const std::string cache = "curvana " + server.url + " " + build_of(site);
    EXPECT_TRUE(comes_to(chrome, cache_names, cache));

    // The manifest: names, standalone on black, the program's icons.
    const std::string manifest =
        "fetch(document.querySelector('link[rel=manifest]').href).then(r => r.json())"
        ".then(m => [m.name, m.short_name, m.display, m.theme_color, m.background_color,"
        " m.start_url, m.icons.map(i => i.src + ' ' + i.sizes).join(', ')].join('|'))";
    EXPECT_EQ(value_of(chrome, manifest),
              "Curvana equation plotter|Curvana|standalone|#000000|#000000|./|"
              "icon-192.png 192x192, icon-512.png 512x512");
    for (const char* size : {"192", "512"}) {
        std::string icon = read_whole_file(site + "/icon-" + size + ".png");
        auto wh = png_size(icon);
        EXPECT_EQ(wh.first, static_cast<unsigned>(std::stoi(size)));
        EXPECT_EQ(wh.second, wh.first);
    }

    // No network and no server: a reload starts the program from the kept
    // files. Whether the browser then reports itself offline
    // (navigator.onLine) is its own affair and differs between systems; what
    // counts is that every file of the page was answered by the worker while
    // nothing listened on the server's port.
    ASSERT_FALSE(devtools(chrome, "Network.enable", "{}").empty());
    ASSERT_FALSE(devtools(chrome, "Network.emulateNetworkConditions",
                          R"({"offline":true,"latency":0,"downloadThroughput":-1,)"
                          R"("uploadThroughput":-1})")
                     .empty());
    stop_web_server(server);
    EXPECT_FALSE(port_listens(server.url));
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"))
        << value_of(chrome, "curvana.output.join('\\n')");
    EXPECT_EQ(value_of(chrome, "navigator.serviceWorker.controller.state"), "activated");
    // The page's own files that it fetched, each with whether the worker
    // answered it: none may have come from the network, and the program's
    // files must all be there.
    const std::string fetched =
        "[performance.getEntriesByType('navigation')[0]]"
        ".concat(performance.getEntriesByType('resource'))"
        ".filter(e => e.name.startsWith(location.origin))"
        ".map(e => [e.name.slice(location.origin.length), e.workerStart > 0])";
    EXPECT_EQ(value_of(chrome, fetched + ".filter(f => !f[1]).map(f => f[0]).join(' ')"), "");
    EXPECT_EQ(value_of(chrome, "['/', '/page.js', '/curvana.js', '/curvana.wasm', "
                               "'/curvana.data'].filter(n => !" +
                                   fetched + ".some(f => f[0] === n)).join(' ')"),
              "");
    press_all(chrome, first_steps);
    EXPECT_TRUE(shows(replay.screen, blinking(journey[2]), 0));
    EXPECT_TRUE(same_tones(chrome, replay.tones));

    // A new build on the same address is served on the next visit, and the
    // old build's files are dropped.
    ASSERT_TRUE(replace_in_file(site + "/index.html", "<title>Curvana</title>",
                                "<title>Curvana, the next build</title>"));
    const std::string next = remake_build(site, "next", dir);
    std::string port = server.url.substr(server.url.rfind(':') + 1);
    port.pop_back();
    server.process =
        start_child({"/usr/bin/env", "node",
                     std::string(CURVANA_SOURCE_DIR) + "/scripts/serve-web.mjs", site, port},
                    {}, dir + "/server2.out", dir + "/server2.err");
    ASSERT_FALSE(devtools(chrome, "Network.emulateNetworkConditions",
                          R"({"offline":false,"latency":0,"downloadThroughput":-1,)"
                          R"("uploadThroughput":-1})")
                     .empty());
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (read_whole_file(dir + "/server2.out").find(server.url) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    EXPECT_EQ(value_of(chrome, "document.title"), "Curvana, the next build");
    EXPECT_TRUE(comes_to(chrome, cache_names, "curvana " + server.url + " " + next));
}

TEST_F(WebPage, InAnotherPageTheProgramHasTheKeysOnlyAfterAClickOnThePicture) {
    stop_web_server(server);
    std::string site = copy_of_page(dir);
    write_whole_file(site + "/course.html",
                     "<!doctype html><title>A course</title><input id=notes autofocus>"
                     "<iframe src='index.html' width=800 height=560></iframe>");
    server = start_web_server(site, dir);
    ASSERT_FALSE(server.url.empty());
    replay_run replay = run_replay("<Down>");
    ASSERT_TRUE(navigate(chrome, server.url + "course.html"));
    const std::string inner = "document.querySelector('iframe').contentWindow";
    ASSERT_TRUE(comes_to(chrome, inner + ".curvana ? " + inner + ".curvana.state : ''", "running"));
    ASSERT_TRUE(comes_to(chrome, "document.activeElement.id", "notes"));

    // Typed into the outer page: the program never sees them.
    for (const browser_key& k : keys_of("2<Down>")) {
        EXPECT_TRUE(press_key(chrome, k.key, k.code, k.key_code, k.text, k.modifiers));
    }
    EXPECT_EQ(value_of(chrome, "document.getElementById('notes').value"), "2");
    EXPECT_EQ(value_of(chrome, inner + ".curvana.prevented"), "0");
    EXPECT_EQ(value_of(chrome, inner + ".curvana.tones.length"), "0");

    // A click on the picture gives it the keys.
    std::string at = value_of(chrome, "(() => { const f = document.querySelector('iframe')"
                                      ".getBoundingClientRect(); const c = " +
                                          inner +
                                          ".document.getElementById('screen')"
                                          ".getBoundingClientRect(); return (f.left + c.left + 100)"
                                          " + ' ' + (f.top + c.top + 100); })()");
    std::istringstream in(at);
    double x = 0, y = 0;
    ASSERT_TRUE(in >> x >> y) << at;
    ASSERT_TRUE(click(chrome, x, y));
    EXPECT_TRUE(press_key(chrome, "ArrowDown", "ArrowDown", 40, ""));
    EXPECT_TRUE(comes_to(chrome, inner + ".curvana.prevented", "1"));
    EXPECT_EQ(value_of(chrome, "document.getElementById('notes').value"), "2");
    stop moved{.what = "moved", .col = 0, .row = 1};
    std::vector<int> shown;
    EXPECT_EQ(settle_on(chrome, replay.screen, blinking(moved), shown, inner), 0u);
    EXPECT_TRUE(same_tones(chrome, replay.tones, inner));
}

// --- one whole build per visit ---

// The page's test server that cuts one file (none for ""), on a port ("0":
// any free one).
web_server start_cutting_server(const std::string& site, const std::string& port,
                                const std::string& cut, const std::string& dir) {
    web_server s;
    const std::string out = dir + "/cutting-" + port + "-" + cut + ".out";
    std::remove(out.c_str());
    s.process = start_child({"/usr/bin/env", "node",
                             std::string(CURVANA_SOURCE_DIR) + "/tests/support/cutting-server.mjs",
                             site, port, cut},
                            {}, out, dir + "/cutting.err");
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string said = read_whole_file(out);
        if (said.find('\n') != std::string::npos) {
            s.url = said.substr(0, said.find('\n'));
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    return s;
}

// Build B: A's files with a mark in the page, its script, the module's
// script and the module (a custom section at the end of the wasm).
std::string make_build_b(const std::string& a, const std::string& dir) {
    const std::string b = dir + "/site-b";
    fs::copy(a, b, fs::copy_options::recursive);
    EXPECT_TRUE(
        replace_in_file(b + "/index.html", "<title>Curvana</title>", "<title>Curvana B</title>"));
    write_whole_file(b + "/page.js",
                     read_whole_file(b + "/page.js") + "\nwindow.curvanaPageBuild = 'B';\n");
    write_whole_file(b + "/curvana.js",
                     read_whole_file(b + "/curvana.js") + "\nvar curvanaJsBuild = 'B';\n");
    write_whole_file(b + "/curvana.wasm",
                     read_whole_file(b + "/curvana.wasm") + std::string("\x00\x07\x05"
                                                                        "buildB",
                                                                        9));
    return b;
}

// Which build each of the page, its script, the module's script and the
// module the page runs came from: four letters, A or B.
const std::string builds_run =
    "Promise.all([document.title === 'Curvana B' ? 'B' : 'A', window.curvanaPageBuild || 'A',"
    " window.curvanaJsBuild || 'A', fetch('curvana.wasm').then(r => r.arrayBuffer())"
    ".then(w => new TextDecoder().decode(new Uint8Array(w).slice(-6)) === 'buildB' ? 'B' : 'A')"
    "]).then(v => v.join(''))";

TEST_F(WebPage, EveryVisitRunsOneWholeBuildTheKeptOneWhileTheNewOneDoesNotArriveWhole) {
    stop_web_server(server);
    const std::string a = copy_of_page(dir);
    const std::string b = make_build_b(a, dir);
    const std::string build_a = build_of(a);
    const std::string build_b = remake_build(b, "b", dir);
    ASSERT_NE(build_a, build_b);
    const replay_run start = run_replay("");
    ASSERT_EQ(start.status, 100) << start.err;
    const std::vector<blink_pixel> blink = blinking(stop{.col = 0, .row = 0});

    // Build A kept.
    server = start_cutting_server(a, "0", "", dir);
    ASSERT_FALSE(server.url.empty()) << read_whole_file(dir + "/cutting.err");
    std::string port = server.url.substr(server.url.rfind(':') + 1);
    port.pop_back();
    ASSERT_TRUE(navigate(chrome, server.url));
    ASSERT_TRUE(wait_for_state(chrome, "running"));
    ASSERT_TRUE(
        comes_to(chrome, "navigator.serviceWorker.ready.then(r => r.active.state)", "activated"));
    const std::string cache_a = "curvana " + server.url + " " + build_a;
    const std::string cache_b = "curvana " + server.url + " " + build_b;
    ASSERT_TRUE(comes_to(chrome, cache_names, cache_a));

    struct visit {
        const char* what;
        const char* cut;  // the file of B cut, "" for none
        bool refused;     // no server at all
        const char* runs; // the build of every file the page runs
    };
    const visit visits[] = {
        {"B with curvana.js cut", "curvana.js", false, "AAAA"},
        {"B with curvana.wasm cut", "curvana.wasm", false, "AAAA"},
        {"the connection refused", "", true, "AAAA"},
        {"B whole", "", false, "BBBB"},
        {"B kept, then B with curvana.js cut", "curvana.js", false, "BBBB"},
        {"B kept, then the connection refused", "", true, "BBBB"},
    };
    size_t n = 1;
    for (const visit& v : visits) {
        SCOPED_TRACE(v.what);
        stop_web_server(server);
        server = web_server{};
        if (!v.refused) {
            server = start_cutting_server(b, port, v.cut, dir);
            ASSERT_FALSE(server.url.empty()) << read_whole_file(dir + "/cutting.err");
        }
        ASSERT_TRUE(navigate(chrome, "http://127.0.0.1:" + port + "/"));
        ASSERT_TRUE(wait_for_state(chrome, "running"))
            << value_of(chrome, "curvana.state + ': ' + curvana.output.join('\\n')");
        EXPECT_EQ(value_of(chrome, builds_run), v.runs);
        EXPECT_TRUE(shows(start.screen, blink, n++));
        EXPECT_TRUE(comes_to(chrome, cache_names, v.runs[0] == 'A' ? cache_a : cache_b));
    }
    stop_web_server(server);
    server = web_server{};

    // With nothing kept, a cut file is named and the page says to reload.
    for (const char* cut : {"curvana.js", "curvana.wasm"}) {
        SCOPED_TRACE(cut);
        const std::string fresh_dir = dir + "/fresh-" + cut;
        fs::create_directories(fresh_dir);
        browser fresh = start_browser(fresh_dir);
        ASSERT_GT(fresh.pid, 0);
        ASSERT_TRUE(open_page(fresh));
        server = start_cutting_server(b, port, cut, dir);
        ASSERT_FALSE(server.url.empty());
        EXPECT_TRUE(navigate(fresh, server.url));
        EXPECT_TRUE(wait_for_state(fresh, "failed"))
            << value_of(fresh, "curvana.state + ': ' + curvana.output.join('\\n')");
        std::string said = "A file of the program, ";
        said += cut;
        said += ", failed to load.\nReload the page to try again.";
        EXPECT_EQ(value_of(fresh, "document.getElementById('failure').textContent"), said);
        EXPECT_EQ(value_of(fresh, visible("failure")), "true");
        stop_browser(fresh);
        stop_web_server(server);
        server = web_server{};
    }
}

} // namespace
