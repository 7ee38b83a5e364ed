// Test support for the real program: a private Xvfb server, keys sent to a
// window and pictures taken of it.
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/devices/device.h"

using namespace std::chrono_literals;

namespace {

// Reads four bytes, most significant first; the caller must make sure that at + 3 lies inside s.
// The casts keep bytes from 0x80 up from being sign-extended into the higher ones.
unsigned be32(const std::string& s, size_t at) {
    return static_cast<unsigned char>(s[at]) << 24 | static_cast<unsigned char>(s[at + 1]) << 16 |
           static_cast<unsigned char>(s[at + 2]) << 8 | static_cast<unsigned char>(s[at + 3]);
}

// The number of zero bits below the mask's lowest set bit: 0xFF0000 gives 16. Testing mask itself
// ends the loop for a zero mask, which gives 0.
int mask_shift(unsigned mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

xserver start_xvfb(int width, int height) {
    xserver x;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return x;
    }
    // With -displayfd the server picks a free display number itself and writes it to the pipe once
    // it accepts connections, so parallel runs need not agree on numbers.
    x.proc = start_child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                          std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                          "tcp"},
                         {}, "", "", "", fds[1]);
    // The parent's copy of the write end must go, or a server that dies early would never show up
    // as end of file on the read end.
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // The short poll lets the loop look at the deadline again even when the server writes
        // nothing.
        if (poll(&p, 1, 200) <= 0) {
            continue;
        }
        char ch;
        ssize_t n = read(fds[0], &ch, 1);
        if (n <= 0 || ch == '\n') {
            break;
        }
        number += ch;
    }
    close(fds[0]);
    // "99" and a newline become ":99". When nothing was read, display is left unset while proc
    // still holds the child, so stop_xvfb is needed in that case too.
    if (!number.empty()) {
        x.display = ":" + number;
    }
    return x;
}

void stop_xvfb(xserver& x) {
    // A pid of 0 or below would make kill signal a whole group of processes instead of one.
    if (x.proc.pid > 0) {
        kill(x.proc.pid, SIGTERM);
        finish_child(x.proc, 10s);
    }
}

// Ties a program to the private display and the given audio driver. Leak detection is turned off
// for it, so a sanitizer build does not report leaks at exit.
env_change program_env(const xserver& x, const std::string& audio_driver) {
    return {{{"DISPLAY", x.display},
             {"SDL_AUDIODRIVER", audio_driver},
             {"ASAN_OPTIONS", "detect_leaks=0"}},
            {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
}

std::string find_window(const env_change& env, const std::string& dir) {
    int status = 0;
    // --sync makes xdotool wait until a matching window exists. If several match, the first line
    // of its output is taken.
    std::string found =
        output_of({"xdotool", "search", "--sync", "--name", "Curvana"}, env, dir, status);
    return found.substr(0, found.find('\n'));
}

bool window_ready(const std::string& window, const env_change& env, const std::string& dir,
                  const std::vector<std::string>& args) {
    // No window means false at once, without a recorded test failure, unlike the timeout below.
    if (window.empty()) {
        return false;
    }
    // The replay tool's screen with no key: the same for every test started
    // without arguments.
    static const picture plain = run_replay("").screen;
    // The options of the window alone change nothing on the screen.
    std::vector<std::string> shown_args;
    for (const std::string& a : args) {
        if (a != "--whole-factors" && a != "--speak") {
            shown_args.push_back(a);
        }
    }
    picture given;
    if (!shown_args.empty()) {
        replay_options options;
        options.extra = shown_args;
        given = run_replay("", options).screen;
    }
    // Both pictures outlive the loop, so a reference is enough. The static one is made once per
    // process, the other on each call with options that affect the screen.
    const picture& first = shown_args.empty() ? plain : given;
    std::string why;
    auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        std::string focus = output_of({"xdotool", "getwindowfocus"}, env, dir, status);
        focus = focus.substr(0, focus.find('\n'));
        const std::vector<int> shown = capture_window(window, env, dir);
        // A failed capture counts as every pixel differing, so it can never pass for a ready
        // window.
        const size_t diff = shown.empty() ? first.size() : differences_but_blink(shown, first);
        if (output_of({"xwininfo", "-id", window}, env, dir, status)
                .find("Map State: IsViewable") == std::string::npos) {
            why = "not mapped";
        } else if (focus != window) {
            // A window manager under load may leave a new window without the
            // focus; the keys go where a click on the window would send them.
            why = "the focus is on " + focus;
            // The loop goes round again after this instead of trusting the call: only a later pass
            // that reads the focus back on the window can return true.
            output_of({"xdotool", "windowfocus", window}, env, dir, status);
        } else if (diff != 0) {
            why = std::to_string(diff) + " pixels differ from the first screen";
        } else {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "window " << window << " never got ready: " << why;
    return false;
}

bool window_shows(const std::string& window, const env_change& env, const std::string& dir,
                  const picture& p, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The first capture comes before the deadline is tested, so even a limit of zero looks once.
    do {
        const std::vector<int> shown = capture_window(window, env, dir);
        if (!shown.empty() && differences_but_blink(shown, p) == 0) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void send_keys(const std::string& window, const std::vector<std::string>& keys,
               const env_change& env, const std::string& dir) {
    // With --window, xdotool sends the events straight to that window, whichever one has the
    // focus. One call carries all the keys, which keeps their order.
    std::vector<std::string> args = {"xdotool", "key", "--window", window};
    args.insert(args.end(), keys.begin(), keys.end());
    int status = 0;
    output_of(args, env, dir, status);
}

std::vector<int> capture_window(const std::string& window, const env_change& env,
                                const std::string& dir) {
    int status = 0;
    return picture_from_xwd(output_of({"xwd", "-id", window, "-silent"}, env, dir, status));
}

child start_openbox(const env_change& env, const std::string& dir) {
    child wm = start_child({"openbox", "--sm-disable"}, env, dir + "/openbox.out",
                           dir + "/openbox.err", dir);
    // Ready once it names itself on the root window.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        std::string prop =
            output_of({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env, dir, status);
        if (prop.find("window id") != std::string::npos) {
            return wm;
        }
        std::this_thread::sleep_for(50ms);
    }
    // Openbox never announced itself: the child is ended without a grace period and an empty child
    // is returned, so the caller has no process to stop.
    finish_child(wm, 0ms);
    return {};
}

// Turns an xwd dump into 0xRRGGBB pixels. Header fields are 32-bit big-endian whatever the byte
// order of the pixels. A dump that is too short or not 32 bits per pixel gives an image with
// nothing filled in.
window_image image_from_xwd(const std::string& xwd) {
    window_image img;
    if (xwd.size() < 100) {
        return img;
    }
    unsigned header_size = be32(xwd, 0);
    unsigned width = be32(xwd, 16);
    unsigned height = be32(xwd, 20);
    unsigned byte_order = be32(xwd, 28);
    unsigned bits_per_pixel = be32(xwd, 44);
    unsigned bytes_per_line = be32(xwd, 48);
    unsigned masks[3] = {be32(xwd, 56), be32(xwd, 60), be32(xwd, 64)};
    unsigned ncolors = be32(xwd, 76);
    // Pixels follow the header, whose stated size includes the window name, and the colour map of
    // 12 bytes per entry: a 104-byte header and 256 entries put them at 104 + 3072 = 3176.
    size_t data = header_size + 12ull * ncolors;
    if (bits_per_pixel != 32 || xwd.size() < data + static_cast<size_t>(bytes_per_line) * height) {
        return img;
    }
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.rgb.resize(static_cast<size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // Rows are bytes_per_line apart, which may be more than width * 4 when they are
            // padded.
            size_t at = data + static_cast<size_t>(y) * bytes_per_line + static_cast<size_t>(x) * 4;
            const unsigned char* b = reinterpret_cast<const unsigned char*>(xwd.data() + at);
            unsigned v = byte_order == 0 ? b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24
                                         : b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
            unsigned rgb = 0;
            // The masks come in the order red, green, blue, and each turn pushes the earlier
            // channels up by 8 bits: with the usual masks 0xAA5500 goes 0xAA, 0xAA55, 0xAA5500.
            for (unsigned mask : masks) {
                unsigned c = (v & mask) >> mask_shift(mask);
                rgb = rgb << 8 | (c & 0xff);
            }
            img.rgb[static_cast<size_t>(y) * width + x] = rgb;
        }
    }
    return img;
}

window_image capture_image(const std::string& window, const env_change& env,
                           const std::string& dir) {
    int status = 0;
    return image_from_xwd(output_of({"xwd", "-id", window, "-silent"}, env, dir, status));
}

std::string window_title(const std::string& window, const env_change& env, const std::string& dir) {
    int status = 0;
    std::string name = output_of({"xdotool", "getwindowname", window}, env, dir, status);
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

picture_place place_picture(int w, int h, bool whole) {
    picture_place at;
    if (whole) {
        // The largest whole factor that fits both ways, but at least 1, so a window smaller than
        // the screen gets negative offsets. With a 640 by 480 screen, 1500 by 1000 gives factor 2,
        // a 1280 by 960 picture at (110, 20).
        int f = std::max(1, std::min(w / SCREEN_WIDTH, h / SCREEN_HEIGHT));
        at.width = SCREEN_WIDTH * f;
        at.height = SCREEN_HEIGHT * f;
    } else if (w * 3 <= h * 4) {
        at.width = w;
        at.height = w * 3 / 4;
    } else {
        at.height = h;
        at.width = h * 4 / 3;
    }
    at.left = (w - at.width) / 2;
    at.top = (h - at.height) / 2;
    return at;
}

int block_centre_x(const picture_place& at, int x) {
    // The middle of source pixel x is (2x + 1) / 2, scaled here in one division to round once. At
    // twice a width of 640, x = 3 gives 7 * 1280 / 1280 = 7, within its block 6 to 7. The last x
    // still lands inside the picture.
    return at.left + static_cast<int>((2LL * x + 1) * at.width / (2 * SCREEN_WIDTH));
}

int block_centre_y(const picture_place& at, int y) {
    return at.top + static_cast<int>((2LL * y + 1) * at.height / (2 * SCREEN_HEIGHT));
}

namespace {

int palette_index(unsigned rgb) {
    for (int c = 0; c < 16; ++c) {
        if (palette_rgb(c) == rgb) {
            return c;
        }
    }
    return -1;
}

} // namespace

// Samples one window pixel at the centre of each screen pixel's block, so a window of any size
// yields one entry per screen pixel. An unreadable dump yields an empty vector, which callers test
// for.
std::vector<int> picture_from_xwd(const std::string& xwd) {
    window_image img = image_from_xwd(xwd);
    if (img.width < 1 || img.height < 1) {
        return {};
    }
    picture_place at = place_picture(img.width, img.height);
    std::vector<int> p(SCREEN_WIDTH * SCREEN_HEIGHT, -1);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        size_t row = static_cast<size_t>(block_centre_y(at, y)) * img.width;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            p[static_cast<size_t>(y) * SCREEN_WIDTH + x] =
                palette_index(img.rgb[row + static_cast<size_t>(block_centre_x(at, x))]);
        }
    }
    return p;
}

picture as_picture(const std::vector<int>& shown) {
    picture p(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        // A picture holds unsigned bytes and has no room for -1, so colours outside the palette
        // become 13 and can no longer be told from a real 13.
        p[i] = static_cast<unsigned char>(shown[i] < 0 ? 13 : shown[i]);
    }
    return p;
}

size_t differences_at_whole_factor(const window_image& shown, const picture& p) {
    if (shown.rgb.empty() || p.size() != static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) {
        // Unusable input counts as a full screen of differences, so it is never mistaken for a
        // match.
        return SCREEN_WIDTH * SCREEN_HEIGHT;
    }
    int f = std::max(1, std::min(shown.width / SCREEN_WIDTH, shown.height / SCREEN_HEIGHT));
    int left = (shown.width - SCREEN_WIDTH * f) / 2;
    int top = (shown.height - SCREEN_HEIGHT * f) / 2;
    size_t n = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            unsigned v = shown.rgb[static_cast<size_t>(y) * shown.width + x];
            int sx = (x - left) / f, sy = (y - top) / f;
            // The tests against left and top are needed besides sx and sy, because division rounds
            // toward zero: with left 110 and factor 2, x = 109 gives sx = 0, not -1. Pixels
            // outside the picture must be black.
            if (x < left || y < top || sx >= SCREEN_WIDTH || sy >= SCREEN_HEIGHT) {
                n += v != 0;
                continue;
            }
            int c = p[static_cast<size_t>(sy) * SCREEN_WIDTH + sx];
            // Where the picture has colour 1 or 4, the window may show either, as the menu
            // highlight blinks between them. This goes by colour alone, wherever it is on the
            // screen.
            bool blink = c == 1 || c == 4;
            n += v != palette_rgb(c) && !(blink && (v == palette_rgb(1) || v == palette_rgb(4)));
        }
    }
    return n;
}

// Checks every pixel of the border but only the centre of each block inside, so colours at block
// edges do not matter at uneven scales. A wrong screen pixel counts once here; in
// differences_at_whole_factor it counts once per window pixel it covers.
size_t differences_filled(const window_image& shown, const picture& p) {
    if (shown.rgb.empty() || p.size() != static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) {
        return SCREEN_WIDTH * SCREEN_HEIGHT;
    }
    picture_place at = place_picture(shown.width, shown.height);
    size_t n = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            bool inside =
                x >= at.left && x < at.left + at.width && y >= at.top && y < at.top + at.height;
            n += !inside && shown.rgb[static_cast<size_t>(y) * shown.width + x] != 0;
        }
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        size_t row = static_cast<size_t>(block_centre_y(at, y)) * shown.width;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            unsigned v = shown.rgb[row + static_cast<size_t>(block_centre_x(at, x))];
            int c = p[static_cast<size_t>(y) * SCREEN_WIDTH + x];
            bool blink = c == 1 || c == 4;
            n += v != palette_rgb(c) && !(blink && (v == palette_rgb(1) || v == palette_rgb(4)));
        }
    }
    return n;
}

void type_keys(const std::vector<std::string>& keys, const env_change& env,
               const std::string& dir) {
    // Without --window the keys go to whatever has the focus, as if typed on the keyboard, so the
    // focus must be right beforehand. The zero delay sends them with no pause in between.
    std::vector<std::string> args = {"xdotool", "key", "--delay", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    int status = 0;
    output_of(args, env, dir, status);
}
