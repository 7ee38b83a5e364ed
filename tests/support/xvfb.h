// Test support for the real program: a private Xvfb server, keys sent to a
// window and pictures taken of it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/process.h"

// A private X server whose display number it picks itself.
struct xserver {
    child proc;
    std::string display; // ":N", empty when it did not start
};

xserver start_xvfb(int width = 640, int height = 480);
void stop_xvfb(xserver& x);

// Starts Debian's openbox on the server and returns once it manages the
// screen; pid -1 when it did not start.
child start_openbox(const env_change& env, const std::string& dir);

// The environment for the real program on that server: its display, no
// leak report (SDL's libraries keep allocations to the end), the given audio
// driver.
env_change program_env(const xserver& x, const std::string& audio_driver);
// The id of the program's window, empty when none appeared within a minute.
std::string find_window(const env_change& env, const std::string& dir);
// Waits until the window is mapped, has the keyboard focus and shows the
// program's first screen (the main menu, its highlight shown or not): what
// every window test waits for before its first key. Polls for up to two
// minutes, for a loaded machine; false when the window never got there.
// The program's arguments, when it was started with any, give its first
// screen as the replay tool shows it with the same arguments.
bool window_ready(const std::string& window, const env_change& env, const std::string& dir,
                  const std::vector<std::string>& args = {});
// Waits until the window shows the picture, the menu's highlight shown or
// not, for up to `limit`; false when it never did.
bool window_shows(const std::string& window, const env_change& env, const std::string& dir,
                  const picture& p, std::chrono::milliseconds limit = std::chrono::minutes(2));
// Sends keys (xdotool names such as "Return", "x", "plus") to the window.
void send_keys(const std::string& window, const std::vector<std::string>& keys,
               const env_change& env, const std::string& dir);

// Where the picture lies in a window of w x h: the largest 4 : 3 size that
// fits, or with `whole` the largest whole factor, centred.
struct picture_place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
picture_place place_picture(int w, int h, bool whole = false);
// The window pixel at the centre of screen pixel (x, y)'s block.
int block_centre_x(const picture_place& at, int x);
int block_centre_y(const picture_place& at, int y);

// The window's picture as colour numbers (-1 for colours not in the
// palette), sampled at the centre of every screen pixel's block of the
// picture filling the window; empty when it could not be taken.
std::vector<int> capture_window(const std::string& window, const env_change& env,
                                const std::string& dir);
// The picture from an XWD image of a true-colour window.
std::vector<int> picture_from_xwd(const std::string& xwd);
// A window picture as a picture, colours not in the palette as 13.
picture as_picture(const std::vector<int>& shown);

// A window's whole picture as 0xRRGGBB values, rows from the top.
struct window_image {
    int width = 0;
    int height = 0;
    std::vector<unsigned> rgb;
};
window_image image_from_xwd(const std::string& xwd);
window_image capture_image(const std::string& window, const env_change& env,
                           const std::string& dir);
// The window's title as the X server holds it.
std::string window_title(const std::string& window, const env_change& env, const std::string& dir);
// Pixels where the window does not show the picture centred at the largest
// whole factor on black: inside, each pixel's block in the picture's colour
// (the menu's highlight, colour 1 or 4, counts as either); outside, black.
// Every pixel when the image is empty.
size_t differences_at_whole_factor(const window_image& shown, const picture& p);
// The same for the picture filling the window: the centre of each pixel's
// block in the picture's colour, black outside the picture.
size_t differences_filled(const window_image& shown, const picture& p);

// Types keys (xdotool names) at machine speed into the window that has the
// focus, as the keyboard would (through the XTEST extension).
void type_keys(const std::vector<std::string>& keys, const env_change& env, const std::string& dir);
