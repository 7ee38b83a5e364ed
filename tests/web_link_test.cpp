// The graph in the page's address, in a headless Chromium: the address
// follows the equations and the zoom, and opening it in a fresh browser, a
// reload and the restart after Esc all show the replay tool's screen for the
// same graph; what the address cannot give is named under the picture as
// text; "Copy link" copies the address and says so; "Picture for paper"
// downloads the screen in paper colours at four times its size.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/device.h"
#include "support/browser.h"
#include "support/harness.h"
#include "support/journey.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string web_dir = CURVANA_WEB_DIR;

// The keys that put 2x2+3x-5 into slot 1 and x3-3x into slot 3, zoom to 10
// and take the menu back to New Graph.
const std::string two_equations_at_10 = "<Enter><Enter>2x2+3x-5<Enter>"
                                        "<Enter><Down><Down><Enter>x3-3x<Enter>"
                                        "<Right><Down><Enter><Down><Down><Down><Down><Enter>"
                                        "<Left><Up>";
const std::string two_equations_link = "y1=2x2%2B3x-5&y3=x3-3x&zoom=10";

// The replay tool's screen for a run started with these arguments.
picture replay_started_with(const std::vector<std::string>& args) {
    replay_options o;
    o.extra = args;
    replay_run r = run_replay("", o);
    EXPECT_EQ(r.status, 100) << r.err;
    return r.screen;
}

// In the main menu on New Graph, the highlight may blink.
const stop in_the_menu{.what = "menu", .col = 0, .row = 0};

// Whether the canvas comes to show the picture, two looks in a row.
bool canvas_shows(browser& b, const picture& expected) {
    const std::vector<blink_pixel> blink = blinking(in_the_menu);
    auto deadline = std::chrono::steady_clock::now() + 60s;
    int agreeing = 0;
    while (agreeing < 2 && std::chrono::steady_clock::now() < deadline) {
        const size_t diff = differences(canvas_colours(b), expected, blink);
        agreeing = diff == 0 ? agreeing + 1 : 0;
        if (diff != 0) {
            std::this_thread::sleep_for(50ms);
        }
    }
    return agreeing == 2;
}

void press_all(browser& b, const std::string& script) {
    EXPECT_TRUE(press_keys(b, keys_of(script))) << script;
}

// The middle of an element, in CSS pixels, for a real click.
bool click_element(browser& b, const std::string& id) {
    const std::string rect = "document.getElementById('" + id + "').getBoundingClientRect()";
    const double x = std::stod(value_of(b, "String(" + rect + ".x + " + rect + ".width / 2)"));
    const double y = std::stod(value_of(b, "String(" + rect + ".y + " + rect + ".height / 2)"));
    return click(b, x, y);
}

class WebLink : public ::testing::Test {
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
        chrome = fresh_browser("first");
        ASSERT_GT(chrome.pid, 0);
    }
    void TearDown() override {
        stop_browser(chrome);
        stop_web_server(server);
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }
    // A browser with a profile of its own, a page open in it.
    browser fresh_browser(const std::string& name) {
        const std::string profile = dir + "/" + name;
        fs::create_directories(profile);
        browser b = start_browser(profile);
        EXPECT_GT(b.pid, 0);
        EXPECT_TRUE(b.pid > 0 && open_page(b)) << read_whole_file(profile + "/chromium.log");
        return b;
    }
    // Opens the address and waits for its run.
    void open(browser& b, const std::string& url) {
        ASSERT_TRUE(navigate(b, url));
        ASSERT_TRUE(wait_for_state(b, "running")) << value_of(b, "curvana.output.join('\\n')");
    }
    void expect_paper_picture(bool high);
    std::string dir;
    web_server server;
    browser chrome;
};

TEST_F(WebLink, TheAddressKeepsTheGraphForAFreshBrowserAReloadAndTheRestartAfterEsc) {
    const picture expected = replay_started_with({"2x2+3x-5", "", "x3-3x", "--zoom", "10"});
    open(chrome, server.url);
    const std::string entries = value_of(chrome, "String(history.length)");
    press_all(chrome, two_equations_at_10);
    ASSERT_TRUE(comes_to(chrome, "location.hash", "#" + two_equations_link));
    // Written in place of the page's history entry, not as a new one.
    EXPECT_EQ(value_of(chrome, "String(history.length)"), entries);
    const std::string address = value_of(chrome, "location.href");
    EXPECT_EQ(address, server.url + "#" + two_equations_link);

    browser other = fresh_browser("second");
    open(other, address);
    EXPECT_TRUE(canvas_shows(other, expected)) << "in a fresh browser";
    EXPECT_EQ(value_of(other, "String(document.getElementById('left-out').hidden)"), "true");

    const std::string loaded = value_of(other, "String(curvana.loadedAt)");
    value_of(other, "location.reload(), 'reloading'");
    ASSERT_TRUE(comes_to(
        other, "String(window.curvana && curvana.loadedAt !== " + loaded + " && curvana.state)",
        "running", 60s));
    EXPECT_TRUE(canvas_shows(other, expected)) << "after a reload";

    press_all(other, "<Esc>");
    ASSERT_TRUE(wait_for_state(other, "ended"));
    press_all(other, "<Enter>");
    ASSERT_TRUE(wait_for_state(other, "running"));
    EXPECT_TRUE(canvas_shows(other, expected)) << "after the restart";
    EXPECT_EQ(value_of(other, "location.hash"), "#" + two_equations_link);
    stop_browser(other);
}

TEST_F(WebLink, WhatTheAddressCannotGiveIsNamedUnderThePictureAsText) {
    const picture expected = replay_started_with({"x2"});
    open(chrome, server.url + "#y1=x2&y2=x%5E2&zoom=7&theme=dark"
                              "&y3=%3Cimg%20src%3Dx%20onerror%3D%22window.ran%3D1%22%3E"
                              "&y4=%3Cscript%3Ewindow.ran%3D2%3C%2Fscript%3E");
    EXPECT_TRUE(canvas_shows(chrome, expected));
    const std::string characters = "is not one of the characters of an equation (0 to 9, x, -, "
                                   "+ and .)";
    EXPECT_EQ(value_of(chrome, "document.getElementById('left-out').textContent"),
              "Left out of the address: y2 'x^2': '^' " + characters +
                  "; zoom '7' is not a zoom step; 'theme' is not a part of a graph (y1 to y6, "
                  "zoom); y3 '<img src=x onerror=\"...': '<' " +
                  characters + "; y4 '<script>window.ran=2...': '<' " + characters + ".");
    EXPECT_EQ(value_of(chrome, "String(document.getElementById('left-out').children.length)"), "0");
    EXPECT_EQ(value_of(chrome, "String(document.getElementById('left-out').hidden)"), "false");
    EXPECT_EQ(value_of(chrome, "String(document.querySelectorAll('img, script').length)"), "2");
    EXPECT_EQ(value_of(chrome, "typeof window.ran"), "undefined");
    // The address now holds only what was taken.
    EXPECT_EQ(value_of(chrome, "location.hash"), "#y1=x2&zoom=20");
}

TEST_F(WebLink, CopyLinkPutsTheAddressOnTheClipboardAndSaysSo) {
    devtools(chrome, "Browser.grantPermissions",
             "{\"origin\":\"" + server.url.substr(0, server.url.find('/', 8)) +
                 "\",\"permissions\":[\"clipboardReadWrite\",\"clipboardSanitizedWrite\"]}");
    open(chrome, server.url + "#y2=x3&zoom=30");
    ASSERT_TRUE(click_element(chrome, "copy-link"));
    ASSERT_TRUE(comes_to(chrome, "document.getElementById('said').textContent",
                         "Link copied to the clipboard."));
    EXPECT_EQ(value_of(chrome, "curvana.copiedLink"), server.url + "#y2=x3&zoom=30");
    EXPECT_EQ(value_of(chrome, "navigator.clipboard.readText()"), server.url + "#y2=x3&zoom=30");
}

// The picture for paper of the six slots' graph, with high contrast
// switched on first by the page's button when `high`: block for block the
// normal screen in paper colours either way.
void WebLink::expect_paper_picture(bool high) {
    const picture screen = replay_started_with({"x", "x2", "-x", "2x-3", "x3", "-x2+4"});
    ASSERT_TRUE(allow_downloads(chrome, dir));
    open(chrome, server.url + "#y1=x&y2=x2&y3=-x&y4=2x-3&y5=x3&y6=-x2%2B4");
    ASSERT_TRUE(canvas_shows(chrome, screen));
    if (high) {
        ASSERT_TRUE(click_element(chrome, "contrast"));
        ASSERT_TRUE(comes_to(
            chrome, "document.getElementById('contrast').getAttribute('aria-pressed')", "true"));
    }
    ASSERT_TRUE(click_element(chrome, "paper"));
    const std::regex name("curvana-[0-9]{8}-[0-9]{6}\\.png");
    auto deadline = std::chrono::steady_clock::now() + 30s;
    std::string saved;
    while (saved.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (std::regex_match(n, name) && fs::file_size(e.path()) > 0) {
                saved = e.path().string();
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(saved.empty());
    // A download may still be written to: read it once it reads whole.
    png_image image{};
    std::vector<unsigned char> rgb;
    for (int attempt = 0; attempt < 100; ++attempt) {
        image = png_image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, saved.c_str())) {
            image.format = PNG_FORMAT_RGB;
            rgb.assign(PNG_IMAGE_SIZE(image), 0);
            if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
                break;
            }
        }
        rgb.clear();
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(rgb.empty());
    ASSERT_EQ(image.width, 2560u);
    ASSERT_EQ(image.height, 1920u);
    // Block for block the screen in paper colours; the menu's highlight in
    // either of its colours.
    size_t wrong = 0;
    for (unsigned y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < image.width; ++x) {
            const size_t i = 3 * (static_cast<size_t>(y) * image.width + x);
            const unsigned got = unsigned(rgb[i]) << 16 | unsigned(rgb[i + 1]) << 8 | rgb[i + 2];
            const int c = at(screen, int(x / 4), int(y / 4));
            const bool blink = c == 1 || c == 4;
            wrong +=
                got != paper_rgb(c) && !(blink && (got == paper_rgb(1) || got == paper_rgb(4)));
        }
    }
    EXPECT_EQ(wrong, 0u);
    // The screen itself is as it was.
    if (!high) {
        EXPECT_TRUE(canvas_shows(chrome, screen));
    }
}

TEST_F(WebLink, PictureForPaperIsTheScreenInPaperColoursFourTimesAsLarge) {
    expect_paper_picture(false);
}

TEST_F(WebLink, PictureForPaperInHighContrastIsTheNormalScreenOnPaper) {
    expect_paper_picture(true);
}

} // namespace
