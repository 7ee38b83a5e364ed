// Test support for the real program: child processes, a private Xvfb
// server, keys sent to a window and pictures taken of it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "support/harness.h"

struct child {
    pid_t pid = -1;
};

struct env_change {
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
    // When the tests run as root, run the child as the user nobody, for whom
    // file permissions hold.
    bool unprivileged = false;
};

// Starts a program with its standard output and error going to files (or
// /dev/null), in folder cwd (empty: here), with the environment changed;
// keep_fd stays open in the child. Returns once the child runs the program
// (or has failed to), so that what is read of it from then on is the
// program's own.
child start_child(const std::vector<std::string>& args, const env_change& env,
                  const std::string& out, const std::string& err, const std::string& cwd = "",
                  int keep_fd = -1);
// Waits for a child up to a limit; kills it past the limit. Returns its exit
// status, 128 + signal when it was killed.
int finish_child(child& c, std::chrono::milliseconds limit);
// Runs a command to its end (at most a minute) and returns its standard
// output; scratch files go into dir.
std::string output_of(const std::vector<std::string>& args, const env_change& env,
                      const std::string& dir, int& status);
std::string read_whole_file(const std::string& path);
bool on_path(const std::string& name);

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
// Copies the help files beside the built programs into dir.
void copy_help_files_to(const std::string& dir);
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
