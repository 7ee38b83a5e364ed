// A headless Chromium driven through the DevTools protocol over its
// debugging pipe: commands go in on the browser's descriptor 3 and answers
// come out of its descriptor 4, one JSON message each, ended by a zero
// byte. Only the few answers the tests need are taken apart.
#include "support/browser.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/devices/device.h"
#include "platform/devices/keys.h"

namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string json_quote(const std::string& s) {
    std::string q = "\"";
    // Unsigned, because a signed char would make UTF-8 bytes negative and send them into the
    // control character branch.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            q += esc;
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

// Appends one code point of at most 0xFFFF, since the caller reads four hex digits. For 0xE9 the
// two-byte branch gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char unescaped(char c) {
    switch (c) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    default:
        return c; // \" \\ \/
    }
}

// The string value of the first "key": "..." in a message; "" when none.
std::string json_string_after(const std::string& msg, const std::string& key) {
    // The pattern holds the opening quote of the value and no blanks, so it finds only string
    // values in compact JSON. A number or object under the same key is passed over.
    size_t at = msg.find("\"" + key + "\":\"");
    if (at == std::string::npos) {
        return "";
    }
    std::string out;
    // The 4 stands for the key's two quotes, the colon and the value's opening quote: "data" has 4
    // letters and its pattern 8 characters.
    for (size_t i = at + key.size() + 4; i < msg.size() && msg[i] != '"'; ++i) {
        if (msg[i] != '\\' || i + 1 >= msg.size()) {
            out += msg[i];
            continue;
        }
        // Steps past the backslash, so an escaped quote is used up here and doesn't meet the
        // loop's test for the closing quote.
        ++i;
        if (msg[i] == 'u' && i + 4 < msg.size()) {
            append_utf8(out, static_cast<unsigned>(std::stoul(msg.substr(i + 1, 4), nullptr, 16)));
            // Leaves i on the last hex digit; the loop's own step then moves past it.
            i += 4;
        } else {
            out += unescaped(msg[i]);
        }
    }
    return out;
}

// Collects six bits per character and puts out a byte whenever eight are there. For "TWFu" the
// first two digits are 19 and 22, making 1238 in 12 bits; shifted right by the 4 left over, that
// is 77, 'M'. Fewer than eight bits left at the end are dropped.
std::string base64_decode(const std::string& in) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : in) {
        size_t v = digits.find(c);
        if (v == std::string::npos) {
            continue; // padding
        }
        // Older bits run off the top of the unsigned value, which does no harm, as only the lowest
        // few are still to be put out.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// A pipe may take only part of the bytes in one write, so this goes on from where the last one
// stopped. When the browser has closed its end, write fails and the result is false, because
// start_browser has SIGPIPE ignored.
bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Sends a command (to the page's session when there is one and `to_page`)
// and returns its id, or -1 when the browser is gone.
int send_command(browser& b, const std::string& method, const std::string& params,
                 bool to_page = true) {
    // Ids only go up, so a late answer to a command that ran out of time can't be mistaken for the
    // answer to a newer one.
    int id = b.next_id++;
    std::string msg = "{\"id\":" + std::to_string(id) + ",\"method\":" + json_quote(method) +
                      ",\"params\":" + params;
    if (to_page && !b.session.empty()) {
        msg += ",\"sessionId\":" + json_quote(b.session);
    }
    msg += "}";
    // Added as a char: the literal "\0" would count as an empty string and append nothing.
    msg += '\0';
    return write_all(b.to, msg) ? id : -1;
}

// Takes the next whole message out of what was read; false when none is
// complete yet.
bool next_message(browser& b, std::string& msg) {
    // What was read may hold several messages and the start of another. From A, zero, B, zero, C
    // the calls give A, then B, then false, and C stays until its zero byte has been read.
    size_t end = b.pending.find('\0');
    if (end == std::string::npos) {
        return false;
    }
    msg = b.pending.substr(0, end);
    b.pending.erase(0, end + 1);
    return true;
}

// Counts on the id being the first member of an answer. The comma after the number keeps id 1 from
// matching an answer to 12, and an event, which doesn't begin with an id, matches none.
bool is_answer_to(const std::string& msg, int id) {
    std::string head = "{\"id\":" + std::to_string(id) + ",";
    return msg.compare(0, head.size(), head) == 0;
}

// Waits for the answer to command `id`; "" when none came in time. Events
// on the way are dropped.
std::string answer(browser& b, int id, std::chrono::milliseconds limit = 30s) {
    if (id < 0) {
        return "";
    }
    // Fixed once for the whole wait, so a steady stream of events can't stretch it.
    auto deadline = clock_type::now() + limit;
    std::string msg;
    for (;;) {
        // Goes through what is already in pending before polling; an answer read along with an
        // earlier message would otherwise wait for new bytes that may not come.
        while (next_message(b, msg)) {
            if (is_answer_to(msg, id)) {
                return msg;
            }
        }
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
        if (left.count() <= 0) {
            return "";
        }
        pollfd p{b.from, POLLIN, 0};
        // Time running out and an interrupted poll both go round again, where the deadline
        // decides.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buf[65536];
        ssize_t n = read(b.from, buf, sizeof buf);
        // End of file or an error: the browser has gone, so waiting longer is no use.
        if (n <= 0) {
            return "";
        }
        b.pending.append(buf, static_cast<size_t>(n));
    }
}

// Looks for an error member anywhere in the text. Quotes within JSON strings arrive escaped, so
// page text that spells out the same words doesn't match. An empty reply, meaning no answer,
// counts as failure.
bool succeeded(const std::string& reply) {
    return !reply.empty() && reply.find("\"error\":") == std::string::npos;
}

// Sends one command and waits for its answer before returning, so commands made through here never
// overlap. A failed send gives id -1, which answer turns into "" without waiting.
std::string call(browser& b, const std::string& method, const std::string& params,
                 bool to_page = true) {
    return answer(b, send_command(b, method, params, to_page));
}

// The keys of the replay tool's names, as KeyboardEvent key and code.
browser_key named_key(const std::string& name) {
    // The fields follow browser_key: key, code, key code, text, modifiers. Keys with a text go out
    // as typed characters in press_key, the others as raw presses; the 8 on Shift+Tab is the Shift
    // modifier.
    static const std::vector<std::pair<std::string, browser_key>> named = {
        {"Enter", {"Enter", "Enter", 13, "\r"}},
        {"Esc", {"Escape", "Escape", 27, ""}},
        {"Bksp", {"Backspace", "Backspace", 8, ""}},
        {"Tab", {"Tab", "Tab", 9, ""}},
        {"Shift+Tab", {"Tab", "Tab", 9, "", 8}},
        {"Up", {"ArrowUp", "ArrowUp", 38, ""}},
        {"Down", {"ArrowDown", "ArrowDown", 40, ""}},
        {"Left", {"ArrowLeft", "ArrowLeft", 37, ""}},
        {"Right", {"ArrowRight", "ArrowRight", 39, ""}},
        {"Space", {" ", "Space", 32, " "}},
        {"Home", {"Home", "Home", 36, ""}},
        {"End", {"End", "End", 35, ""}},
        {"PgUp", {"PageUp", "PageUp", 33, ""}},
        {"PgDn", {"PageDown", "PageDown", 34, ""}},
        {"Ins", {"Insert", "Insert", 45, ""}},
        {"Del", {"Delete", "Delete", 46, ""}},
    };
    for (const auto& [n, k] : named) {
        if (n == name) {
            return k;
        }
    }
    if (name.rfind("0x", 0) == 0) {
        // A control code: Ctrl and its letter.
        int letter = static_cast<int>(std::stoul(name.substr(2), nullptr, 16)) - ctrl_key('a');
        std::string lower(1, static_cast<char>('a' + letter));
        std::string upper(1, static_cast<char>('A' + letter));
        return {lower, "Key" + upper, 'A' + letter, "", 2};
    }
    // Function keys have consecutive key codes: F1 is 111 + 1 = 112 and F12 is 123. The length
    // test keeps a lone F out.
    if (name.size() >= 2 && name[0] == 'F') {
        int f = std::atoi(name.c_str() + 1);
        return {name, name, 111 + f, ""};
    }
    // An unknown name gives an empty key, on which press_keys stops and returns false.
    return {};
}

// Knows digits, lower-case letters and three signs; any other character, capitals included, gives
// the empty key that press_keys refuses. Letters carry the code of their capital: 'a' becomes
// "KeyA" and 65, while the typed text stays "a".
browser_key char_key(char c) {
    std::string s(1, c);
    if (c >= '0' && c <= '9') {
        return {s, "Digit" + s, c, s};
    }
    if (c >= 'a' && c <= 'z') {
        return {s, std::string("Key") + static_cast<char>(c - 'a' + 'A'), c - 'a' + 'A', s};
    }
    switch (c) {
    case '-':
        return {s, "Minus", 189, s};
    case '+':
        // Plus is typed as Shift with the Equal key, hence the modifier 8.
        return {s, "Equal", 187, s, 8};
    case '.':
        return {s, "Period", 190, s};
    default:
        return {};
    }
}

// The child's side of start_browser, run between fork and exec. It puts the pipe ends on the
// descriptors the browser expects and does not return.
[[noreturn]] void exec_browser(const std::vector<std::string>& args, int from_us, int to_us,
                               const std::string& log) {
    // Makes the browser the leader of its own process group, so that stop_browser can kill it
    // together with the processes it started, without hitting the test.
    setpgid(0, 0);
    // Both ends are first copied to 10 or above. If to_us happened to be descriptor 3, putting
    // from_us there directly would close it before it was used.
    int r = fcntl(from_us, F_DUPFD, 10);
    int w = fcntl(to_us, F_DUPFD, 10);
    // A dup2 copy has no close-on-exec flag, so 3 and 4 stay open in the browser though the pipes
    // were made with O_CLOEXEC.
    dup2(r, 3);
    dup2(w, 4);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Closes the copies at 10 and above, which F_DUPFD made without close-on-exec, and whatever
    // else was inherited, leaving the browser only 0 to 4.
    close_range(5, ~0U, 0);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) {
        // The pointers reach into args, which has to live until the exec.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when the exec failed. _exit leaves out the exit handlers and stream buffers
    // copied from the parent, which would otherwise run or be written twice.
    _exit(127);
}

} // namespace

std::string chromium_path() {
    for (const char* p : {"/usr/bin/chromium", "/usr/lib/chromium/chromium"}) {
        if (access(p, X_OK) == 0) {
            return p;
        }
    }
    return "";
}

browser start_browser(const std::string& dir) {
    browser b;
    std::string path = chromium_path();
    if (path.empty()) {
        return b;
    }
    b.profile = dir + "/chromium-profile";
    std::vector<std::string> args = {path,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + b.profile,
                                     "--remote-debugging-pipe",
                                     "--window-size=1280,1024",
                                     "about:blank"};
    // Chromium refuses to start as root with its sandbox on. The option goes in after the program
    // path, which must stay first.
    if (geteuid() == 0) {
        args.insert(args.begin() + 1, "--no-sandbox");
    }
    int commands[2], answers[2];
    // Close-on-exec keeps the ends out of other programs this process starts; a copy of a write
    // end held elsewhere would hide the end of the pipe from its reader.
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
        return b;
    }
    // Holds for the whole process from here on. Without it a write to a browser that has ended
    // would kill the test instead of failing in write_all.
    signal(SIGPIPE, SIG_IGN);
    // Taken before the fork, so that the child can tell whether its parent is still the same one.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The browser ends with the test, even when the test is killed for
        // taking too long.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            // The parent test covers a parent that ended before prctl took effect: no signal would
            // come for that any more.
            _exit(127);
        }
        exec_browser(args, commands[0], answers[1], dir + "/chromium.log");
    }
    // These ends belong to the child. Were answers[1] kept open here, the read in answer would
    // never see the end of the pipe after the browser ended.
    close(commands[0]);
    close(answers[1]);
    b.pid = pid;
    b.to = commands[1];
    b.from = answers[0];
    return b;
}

// Asks the browser to close, then waits, then kills. Setting pid to -1 at the end makes a second
// call do nothing.
void stop_browser(browser& b) {
    if (b.pid <= 0) {
        return;
    }
    b.session.clear();
    // The reply itself is not used; waiting for it gives the browser up to five seconds to act
    // before its pipes are closed.
    answer(b, send_command(b, "Browser.close", "{}", false), 5s);
    close(b.to);
    close(b.from);
    auto deadline = clock_type::now() + 10s;
    int status = 0;
    while (waitpid(b.pid, &status, WNOHANG) == 0) {
        if (clock_type::now() > deadline) {
            // The minus sign addresses the whole process group made in exec_browser. The waitpid
            // after it blocks until the killed browser has been reaped.
            kill(-b.pid, SIGKILL);
            waitpid(b.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    b.pid = -1;
}

// Creates a target, attaches to it and keeps the session id. Both commands go to the browser
// itself, as there is no session yet. With flatten, page messages use the same pipe and are told
// apart by their sessionId, which send_command adds from then on.
bool open_page(browser& b) {
    std::string made = call(b, "Target.createTarget", "{\"url\":\"about:blank\"}", false);
    std::string target = json_string_after(made, "targetId");
    if (target.empty()) {
        return false;
    }
    std::string attached =
        call(b, "Target.attachToTarget",
             "{\"targetId\":" + json_quote(target) + ",\"flatten\":true}", false);
    b.session = json_string_after(attached, "sessionId");
    return !b.session.empty();
}

bool add_script_before_page(browser& b, const std::string& source) {
    return succeeded(call(b, "Page.enable", "{}")) &&
           succeeded(call(b, "Page.addScriptToEvaluateOnNewDocument",
                          "{\"source\":" + json_quote(source) + "}"));
}

// True once the browser has answered the command, not once the page has loaded; waiting for that
// is up to wait_for_state or comes_to.
bool navigate(browser& b, const std::string& url) {
    return succeeded(call(b, "Page.navigate", "{\"url\":" + json_quote(url) + "}"));
}

std::string evaluate(browser& b, const std::string& expression, bool& ok) {
    // The async wrapper takes plain values and promises alike, and String() makes the result text,
    // the only kind json_string_after reads: 1 + 1 comes back as "2". The argument has to be an
    // expression, as it stands inside brackets.
    std::string wrapped = "(async () => String(await (" + expression + ")))()";
    std::string reply = call(b, "Runtime.evaluate",
                             "{\"expression\":" + json_quote(wrapped) +
                                 ",\"returnByValue\":true,\"awaitPromise\":true}");
    // A script that throws still gets a successful reply, with exceptionDetails in it, so the
    // error member alone would not show it.
    ok = succeeded(reply) && reply.find("\"exceptionDetails\"") == std::string::npos &&
         reply.find("\"type\":\"string\"") != std::string::npos;
    return ok ? json_string_after(reply, "value") : "";
}

bool press_key(browser& b, const std::string& key, const std::string& code, int key_code,
               const std::string& text, int modifiers) {
    // Shared by press and release. It starts with a comma because the type comes first, and leaves
    // the closing brace to the calls below.
    std::string common = ",\"key\":" + json_quote(key) + ",\"code\":" + json_quote(code) +
                         ",\"windowsVirtualKeyCode\":" + std::to_string(key_code) +
                         ",\"modifiers\":" + std::to_string(modifiers);
    // keyDown with a text also types it into the page; rawKeyDown is a press that types nothing.
    std::string down = text.empty()
                           ? "{\"type\":\"rawKeyDown\"" + common
                           : "{\"type\":\"keyDown\"" + common + ",\"text\":" + json_quote(text) +
                                 ",\"unmodifiedText\":" + json_quote(text);
    return succeeded(call(b, "Input.dispatchKeyEvent", down + "}")) &&
           succeeded(call(b, "Input.dispatchKeyEvent", "{\"type\":\"keyUp\"" + common + "}"));
}

bool allow_downloads(browser& b, const std::string& dir) {
    return succeeded(call(b, "Browser.setDownloadBehavior",
                          "{\"behavior\":\"allow\",\"downloadPath\":" + json_quote(dir) + "}",
                          false));
}

bool set_viewport(browser& b, int width, int height, double ratio) {
    std::string size = "{\"width\":" + std::to_string(width) +
                       ",\"height\":" + std::to_string(height) +
                       ",\"deviceScaleFactor\":" + std::to_string(ratio) + ",\"mobile\":false}";
    return succeeded(call(b, "Emulation.setDeviceMetricsOverride", size));
}

// params goes into the message as it is, so it must be a whole JSON object, "{}" when there is
// nothing to pass.
std::string devtools(browser& b, const std::string& method, const std::string& params) {
    return call(b, method, params);
}

std::string json_string_value(const std::string& msg, const std::string& key) {
    return json_string_after(msg, key);
}

bool tap(browser& b, double x, double y) {
    std::string point = "[{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}]";
    return succeeded(call(b, "Input.dispatchTouchEvent",
                          "{\"type\":\"touchStart\",\"touchPoints\":" + point + "}")) &&
           succeeded(
               call(b, "Input.dispatchTouchEvent", "{\"type\":\"touchEnd\",\"touchPoints\":[]}"));
}

bool click(browser& b, double x, double y) {
    // Ends both messages, closing brace included. Press and release share the point and the click
    // count of 1, which the page sees as a single click.
    std::string at = ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                     ",\"button\":\"left\",\"clickCount\":1}";
    return succeeded(call(b, "Input.dispatchMouseEvent", "{\"type\":\"mousePressed\"" + at)) &&
           succeeded(call(b, "Input.dispatchMouseEvent", "{\"type\":\"mouseReleased\"" + at));
}

std::string page_png(browser& b) {
    std::string shot = call(b, "Page.captureScreenshot", "{\"format\":\"png\"}");
    // The picture comes as base64 text. A failed call gives "" and both steps pass that on, so the
    // result is empty too.
    return base64_decode(json_string_after(shot, "data"));
}

// Turns a script into keys in order: "ab<wait 5><Enter>" gives a, b and Enter. Characters and
// names with no browser key still take a place in the list, as an empty key, so that press_keys
// fails there instead of skipping them.
std::vector<browser_key> keys_of(const std::string& script) {
    std::vector<browser_key> keys;
    for (size_t i = 0; i < script.size(); ++i) {
        if (std::isspace(static_cast<unsigned char>(script[i]))) {
            continue;
        }
        if (script[i] != '<') {
            keys.push_back(char_key(script[i]));
            continue;
        }
        size_t end = script.find('>', i);
        if (end == std::string::npos) {
            // A '<' without its '>' can't be read further: the empty key marks the spot and the
            // rest is dropped.
            keys.push_back({});
            break;
        }
        const std::string name = script.substr(i + 1, end - i - 1);
        // A pause is no key: the page is typed into at its own pace.
        if (name.rfind("wait ", 0) != 0) {
            keys.push_back(named_key(name));
        }
        i = end;
    }
    return keys;
}

// The largest 4 : 3 size that fits the canvas's pixels, centred (as the
// window does).
std::string picture_place_in(const std::string& in) {
    // Gives JavaScript statements, not an expression, so they need a function around them to be
    // used with evaluate. If W * 3 <= H * 4 the width decides: 1280 x 1024 gives 1280 x 960 at
    // left 0, top 32. Otherwise the height does: 1920 x 1080 gives 1440 x 1080 at left 240, top 0.
    return "const cv = " + in +
           ".document.getElementById('screen'); const W = cv.width, H = cv.height;"
           "const pw = W * 3 <= H * 4 ? W : Math.floor(H * 4 / 3);"
           "const ph = W * 3 <= H * 4 ? Math.floor(W * 3 / 4) : H;"
           "const left = Math.floor((W - pw) / 2), top = Math.floor((H - ph) / 2);";
}

// Set by a call when the program starts, so the initialiser of a global in another source file
// must not rely on it.
const std::string picture_place_js = picture_place_in("window");

// Reads the canvas inside the page and brings the colours back as one string, a letter per screen
// pixel, since evaluate returns only strings. A failed evaluation gives an empty vector, so
// callers should look at the size.
std::vector<int> canvas_colours(browser& b, const std::string& in) {
    std::string palette;
    for (int c = 0; c < 16; ++c) {
        // Entries of a JavaScript Map from colour to number. The script looks pixels up as red <<
        // 16 | green << 8 | blue, so palette_rgb has to use the same layout.
        palette += '[';
        palette += std::to_string(palette_rgb(c)) + "," + std::to_string(c) + "],";
    }
    // Samples at (2 * x + 1) * pw / 1280, the middle of a screen pixel's block. With pw = 1280
    // each block is 2 wide: x = 0 reads column 1 and x = 639 column 1279, both inside the picture.
    // Colour c is written as character 65 + c, 'A' to 'P', and an unknown colour as 63, '?'; none
    // of these needs escaping in JSON.
    std::string expression =
        "(() => { const pal = new Map([" + palette + "]);" + picture_place_in(in) +
        "const d = cv.getContext('2d').getImageData(0, 0, W, H).data;"
        "const out = new Uint8Array(640 * 480);"
        "for (let y = 0; y < 480; y++) {"
        "  const cy = top + Math.floor((2 * y + 1) * ph / 960);"
        "  for (let x = 0; x < 640; x++) {"
        "    const i = cy * W + left + Math.floor((2 * x + 1) * pw / 1280);"
        "    const c = pal.get(d[4 * i] << 16 | d[4 * i + 1] << 8 | d[4 * i + 2]);"
        "    out[y * 640 + x] = c === undefined ? 63 : 65 + c; } }"
        "return new TextDecoder().decode(out); })()";
    bool ok = false;
    std::string s = evaluate(b, expression, ok);
    std::vector<int> colours;
    for (char ch : s) {
        // Undoes the script's coding: 'A' is 0, 'P' is 15 and '?' is -1.
        colours.push_back(ch == '?' ? -1 : ch - 65);
    }
    return colours;
}

std::string value_of(browser& b, const std::string& expression) {
    bool ok = false;
    std::string v = evaluate(b, expression, ok);
    return ok ? v : "(no answer)";
}

// Reads the expression at least once, and looks at the limit only between readings. A reading that
// fails gives "(no answer)" and is simply tried again, which carries the wait over a page that is
// still loading. The comparison is on text, so a number must be given as "0".
bool comes_to(browser& b, const std::string& expression, const std::string& value,
              std::chrono::seconds limit, std::chrono::milliseconds step) {
    auto deadline = clock_type::now() + limit;
    while (value_of(b, expression) != value) {
        if (clock_type::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

bool wait_for_state(browser& b, const std::string& state) {
    // Until the page has set window.curvana the expression gives '', and the wait goes on.
    return comes_to(b, "window.curvana ? curvana.state : ''", state, 60s, 50ms);
}

bool press_keys(browser& b, const std::vector<browser_key>& keys) {
    for (const browser_key& k : keys) {
        // An empty key stops the run here; the keys before it have been pressed already and stay
        // so.
        if (k.key.empty() || !press_key(b, k.key, k.code, k.key_code, k.text, k.modifiers)) {
            return false;
        }
        if (!keys_read(b)) {
            return false;
        }
    }
    return true;
}

bool keys_read(browser& b) {
    // With no opened page the count is 0, so this returns true at once instead of waiting for a
    // reader that isn't there.
    return comes_to(b, "curvana.page && curvana.page.opened ? curvana.page.keys.length : 0", "0",
                    10s, 5ms);
}

// Starts the script with node and learns the address from what it prints, read again from its
// output file every 50 ms. On a timeout url stays empty but process is still filled in, so
// stop_web_server must be called in that case too.
web_server start_web_server(const std::string& folder, const std::string& dir) {
    web_server s;
    std::string out = dir + "/server.out";
    std::string script = std::string(CURVANA_SOURCE_DIR) + "/scripts/serve-web.mjs";
    s.process =
        start_child({"/usr/bin/env", "node", script, folder, "0"}, {}, out, dir + "/server.err");
    auto deadline = clock_type::now() + 20s;
    while (clock_type::now() < deadline) {
        std::string said = read_whole_file(out);
        size_t at = said.find("http://127.0.0.1:");
        // The address counts only once its line is finished; a half-written line could cut the
        // port short. When nothing was found, at is npos and this search finds nothing either.
        size_t end = said.find('\n', at);
        if (at != std::string::npos && end != std::string::npos) {
            s.url = said.substr(at, end - at);
            return s;
        }
        std::this_thread::sleep_for(50ms);
    }
    return s;
}

// Asks with SIGTERM first; finish_child kills the server if it is still there after five seconds,
// and clears the pid so that a second call does nothing.
void stop_web_server(web_server& s) {
    if (s.process.pid > 0) {
        kill(s.process.pid, SIGTERM);
        finish_child(s.process, 5s);
    }
}

bool port_listens(const std::string& url) {
    // The last colon is the one before the port, as the first follows "http". atoi then stops at
    // the slash: ":8080/" gives 8080.
    size_t colon = url.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(std::atoi(url.c_str() + colon + 1)));
    // Connects to the loopback address whatever host the url names.
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool listens = connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    close(fd);
    return listens;
}
