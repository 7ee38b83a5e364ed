// curvana-web-picture [--phone] WEB_DIR KEYS_FILE REPLAY OUT.png: serves the
// web page in WEB_DIR, opens it in a headless Chromium at 800 x 560, types
// the key script of KEYS_FILE and writes what the browser shows to OUT.png
// once the canvas shows exactly what the replay tool REPLAY shows after the
// same keys (the blinking too, so the picture is the same from run to run).
// With --phone the page is a touch screen of 390 x 844 at two device pixels
// to each, held upright, and the keys are tapped on its touch keys.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/browser.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The page's window, in CSS pixels.
struct page_size {
    int width, height;
    double ratio;
};
constexpr page_size desk{800, 560, 1};
constexpr page_size phone{390, 844, 2};

int fail(const std::string& what) {
    std::fprintf(stderr, "curvana-web-picture: %s\n", what.c_str());
    return 1;
}

// The replay tool's screen after the keys, as colour numbers; empty when
// the tool failed.
std::vector<int> replayed(const std::string& replay, const std::string& keys_file,
                          const std::string& dir) {
    const std::string dump = dir + "/replay.dump";
    int status = -1;
    output_of({replay, "--keys-file", keys_file, "--dump", dump}, env_change{}, dir, status);
    const std::string bytes = read_whole_file(dump);
    if (status != 100 || bytes.empty()) {
        return {};
    }
    return {bytes.begin(), bytes.end()};
}

// Waits for the canvas to show the screen, and takes the page's picture
// between two reads that both show it; "" when that did not come within a
// minute.
std::string picture_when_shown(browser& b, const std::vector<int>& screen) {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (canvas_colours(b) == screen) {
            std::string png = page_png(b);
            if (!png.empty() && canvas_colours(b) == screen) {
                return png;
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    return "";
}

// Taps each key on its touch key, each once the program has read the ones
// before; false when a key has no touch key or was not read.
bool tap_keys(browser& b, const std::vector<browser_key>& keys) {
    for (const browser_key& k : keys) {
        const std::string shift =
            k.key == "Tab" && (k.modifiers & 8) ? "[data-shift]" : ":not([data-shift])";
        const std::string where =
            value_of(b, "(() => { const e = document.querySelector('#keys button[data-key=\"" +
                            k.key + "\"]" + shift +
                            "'); if (!e) return ''; const r = e.getBoundingClientRect();"
                            " return (r.left + r.right) / 2 + ' ' + (r.top + r.bottom) / 2; })()");
        double x = 0, y = 0;
        if (std::sscanf(where.c_str(), "%lf %lf", &x, &y) != 2 || !tap(b, x, y) || !keys_read(b)) {
            return false;
        }
    }
    return true;
}

int take_picture(bool on_phone, const std::string& web_dir, const std::string& keys_file,
                 const std::string& replay, const std::string& out, const std::string& dir) {
    const std::vector<int> screen = replayed(replay, keys_file, dir);
    if (screen.empty()) {
        return fail("the replay tool did not run " + keys_file);
    }
    const std::vector<browser_key> keys = keys_of(read_whole_file(keys_file));
    for (const browser_key& k : keys) {
        if (k.key.empty()) {
            return fail(keys_file + " holds a key the browser cannot type");
        }
    }
    const page_size size = on_phone ? phone : desk;
    web_server server = start_web_server(web_dir, dir);
    if (server.url.empty()) {
        return fail("the page's server did not start: " + read_whole_file(dir + "/server.err"));
    }
    browser chrome = start_browser(dir);
    std::string failed;
    if (chrome.pid <= 0 || !open_page(chrome)) {
        failed = "Chromium did not start: " + read_whole_file(dir + "/chromium.log");
    } else if (!set_viewport(chrome, size.width, size.height, size.ratio) ||
               (on_phone && devtools(chrome, "Emulation.setTouchEmulationEnabled",
                                     R"({"enabled":true,"maxTouchPoints":5})")
                                .empty()) ||
               !navigate(chrome, server.url) || !wait_for_state(chrome, "running")) {
        failed = "the page did not start the program";
    } else if (on_phone ? !tap_keys(chrome, keys) : !press_keys(chrome, keys)) {
        failed = "the page did not take the keys";
    } else {
        if (on_phone) {
            // A touch on the black under the keys, so no key shows as held.
            double x = 0, y = 0;
            const std::string below =
                value_of(chrome, "(() => { const k = document.getElementById('trace-keys')"
                                 ".getBoundingClientRect(), h = document.getElementById('help')"
                                 ".getBoundingClientRect(); return innerWidth / 2 + ' ' +"
                                 " (k.bottom + h.top) / 2; })()");
            if (std::sscanf(below.c_str(), "%lf %lf", &x, &y) == 2) {
                tap(chrome, x, y);
            }
        }
        std::string png = picture_when_shown(chrome, screen);
        if (png.empty()) {
            failed = "the page never showed the replay tool's screen";
        } else {
            write_whole_file(out, png);
            if (read_whole_file(out) != png) {
                failed = "cannot write " + out;
            }
        }
    }
    stop_browser(chrome);
    stop_web_server(server);
    return failed.empty() ? 0 : fail(failed);
}

} // namespace

int main(int argc, char** argv) {
    const bool on_phone = argc > 1 && std::string(argv[1]) == "--phone";
    if (on_phone) {
        --argc;
        ++argv;
    }
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: curvana-web-picture [--phone] WEB_DIR KEYS_FILE REPLAY OUT.png\n");
        return 2;
    }
    if (chromium_path().empty()) {
        return fail("Debian's chromium is not installed");
    }
    const std::string dir = make_temp_dir();
    if (dir.empty()) {
        return fail("cannot make a scratch folder");
    }
    int status = take_picture(on_phone, argv[1], argv[2], argv[3], argv[4], dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
