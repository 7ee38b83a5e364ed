// Test support for the real program: a private Xvfb server, keys sent to a
// window and pictures taken of it.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/process.h"

// A private X server whose display number it picks itself.
struct xserver {
    child proc;
    std::string display; // ":N", empty when it did not start
};

xserver start_xvfb();
void stop_xvfb(xserver& x);

// The environment for the real program on that server: its display, no
// leak report (SDL's libraries keep allocations to the end), the given audio
// driver.
env_change program_env(const xserver& x, const std::string& audio_driver);
// The id of the program's window, empty when none appeared within a minute.
std::string find_window(const env_change& env, const std::string& dir);
// Sends keys (xdotool names such as "Return", "x", "plus") to the window.
void send_keys(const std::string& window, const std::vector<std::string>& keys,
               const env_change& env, const std::string& dir);

// The window's picture as colour numbers (-1 for colours not in the
// palette), taken from the centre of the window at the whole scale factor
// that fits; empty when it could not be taken.
std::vector<int> capture_window(const std::string& window, const env_change& env,
                                const std::string& dir);
// The picture from an XWD image of a true-colour window.
std::vector<int> picture_from_xwd(const std::string& xwd);
// A window picture as a picture, colours not in the palette as 13.
picture as_picture(const std::vector<int>& shown);
