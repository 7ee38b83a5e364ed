// Support for the tests and the tools that drive the web page: a headless
// Chromium driven through the DevTools protocol over its debugging pipe (no
// network port, no library), and the page's static server.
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
// A key as the browser is told to press it: KeyboardEvent key and code, the
// Windows virtual key code, the text it types and the modifiers. An empty
// key stands for one that has no browser key.
struct browser_key {
    std::string key, code;
    int key_code = 0;
    std::string text;
    int modifiers = 0;
};
// The keys of a key script in the replay tool's notation: characters and
// <Name>s (<0xNN> for a control code), white space between them not typed
// and <wait N> left out.
std::vector<browser_key> keys_of(const std::string& script);
// Presses the keys one by one, each once the program has read the ones
// before: the page, like the window, keeps only a few keys ahead of it.
// False when a key could not be pressed or was not read within ten seconds.
bool press_keys(browser& b, const std::vector<browser_key>& keys);
// Waits up to ten seconds for the program to read every key the page holds;
// false when it did not.
bool keys_read(browser& b);

// The value of a JavaScript expression in the page, "(no answer)" when none.
std::string value_of(browser& b, const std::string& expression);
// Waits up to `limit` for an expression to give a value, reading it again
// every `step`; false when it did not.
bool comes_to(browser& b, const std::string& expression, const std::string& value,
              std::chrono::seconds limit = std::chrono::seconds(10),
              std::chrono::milliseconds step = std::chrono::milliseconds(20));
// Waits up to a minute for the page's run to reach a state ("running",
// "ended", "failed").
bool wait_for_state(browser& b, const std::string& state);
// A script that finds where the picture lies in the page's canvas: the
// canvas `cv`, its size in device pixels `W` x `H`, and the picture's place
// `left`, `top` and size `pw` x `ph` in it (the largest 4 : 3 size, centred).
extern const std::string picture_place_js;
// The same for the page in the window the JavaScript expression `in` names
// (an iframe's contentWindow, say).
std::string picture_place_in(const std::string& in);
// The canvas's pixels at the centre of every screen pixel's block, as colour
// numbers (-1 for a colour not in the palette), of the page in the window
// `in` names.
std::vector<int> canvas_colours(browser& b, const std::string& in = "window");

// Lets the browser save downloads into dir.
bool allow_downloads(browser& b, const std::string& dir);
// Makes the page's window the given size in CSS pixels, with `ratio` device
// pixels to each.
bool set_viewport(browser& b, int width, int height, double ratio = 1);
// A PNG of the page as the browser shows it now; "" when none came.
std::string page_png(browser& b);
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

// The page's static server on a free port of 127.0.0.1, serving folder;
// url is empty when it did not come up.
struct web_server {
    child process;
    std::string url;
};
web_server start_web_server(const std::string& folder, const std::string& dir);
void stop_web_server(web_server& s);
// Whether anything accepts a connection on the port of url
// ("http://127.0.0.1:PORT/").
bool port_listens(const std::string& url);
