// Test support for the web page: a headless Chromium driven through the
// DevTools protocol over its debugging pipe (no network port, no library),
// and the page's static server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/process.h"

struct browser {
    pid_t pid = -1;
    int to = -1;   // the browser reads our commands here
    int from = -1; // and answers here
    std::string profile;
    std::string session; // the page's session, once a page is open
    int next_id = 1;
    std::string pending; // read but not yet taken apart
};

// Where Debian's Chromium is, or "" when it is not installed.
std::string chromium_path();
// Starts headless Chromium with a fresh profile under dir (--no-sandbox only
// when running as root). pid stays -1 when it could not be started.
browser start_browser(const std::string& dir);
void stop_browser(browser& b);

// Opens an empty page and attaches to it; false when that failed.
bool open_page(browser& b);
// Runs a script in every document the page loads from now on, before the
// document's own scripts.
bool add_script_before_page(browser& b, const std::string& source);
// Loads url into the page.
bool navigate(browser& b, const std::string& url);
// Evaluates a JavaScript expression in the page (promises awaited) and
// returns its value as a string; ok is false on an exception or no answer.
std::string evaluate(browser& b, const std::string& expression, bool& ok);
// Presses and releases a key: KeyboardEvent key and code, the Windows
// virtual key code, the text it types ("" for none) and the modifiers
// (1 Alt, 2 Ctrl, 4 Meta, 8 Shift).
bool press_key(browser& b, const std::string& key, const std::string& code, int key_code,
               const std::string& text, int modifiers = 0);
// Lets the browser save downloads into dir.
bool allow_downloads(browser& b, const std::string& dir);
// Makes the page's window the given size in CSS pixels, with `ratio` device
// pixels to each.
bool set_viewport(browser& b, int width, int height, double ratio = 1);
// Sends any DevTools command to the page and returns the whole answer (""
// when none came, an "error" member when it failed).
std::string devtools(browser& b, const std::string& method, const std::string& params);
// The string value of the first "key": "..." in a DevTools message; "" when none.
std::string json_string_value(const std::string& msg, const std::string& key);
// Touches the page at a point (CSS pixels) and lifts the finger; the page
// must have touch emulation on.
bool tap(browser& b, double x, double y);
// Clicks the left mouse button at a point (CSS pixels).
bool click(browser& b, double x, double y);
// A PNG of the page as the browser shows it, at the given size in pixels.
std::string screenshot_png(browser& b, int width, int height);

// The page's static server on a free port of 127.0.0.1, serving folder;
// url is empty when it did not come up.
struct web_server {
    child process;
    std::string url;
};
web_server start_web_server(const std::string& folder, const std::string& dir);
void stop_web_server(web_server& s);
