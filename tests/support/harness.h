// Test support: the in-process headless screen and runs of the replay tool.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

// A picture: SCREEN_WIDTH * SCREEN_HEIGHT colour numbers as shown (colour 0
// replaced by the background colour), rows from the top.
using picture = std::vector<unsigned char>;

// A tone as the headless device records it and the replay tool writes it
// (`pitch length start pan`). Tones compare by pitch, length and pan: where
// a tone starts is checked on its own where it matters.
struct tone {
    unsigned hz;
    unsigned ms;
    int pan = 0;                  // -100 left, 0 centred, 100 right
    unsigned long long start = 0; // on the virtual clock, in ms
    bool operator==(const tone& o) const {
        return hz == o.hz && ms == o.ms && pan == o.pan;
    }
};
void PrintTo(const tone& t, std::ostream* os);

// --- in-process ---

// Opens (or reopens) the headless graphics mode: a black screen, default
// drawing state (colour 15, solid thin lines, solid fill in colour 15, font 0
// size 1, pen at 0,0), no key script, tones cleared.
void open_screen();
// Puts the program back as a fresh run has it, so a test sees nothing of the
// ones before it: the headless device reset and the screen opened afresh, no
// status message, zoom label or default text style remembered, image buffers
// from the heap, the menu on its first cell, the chooser on slot 0, every
// slot empty. The test runner calls it before every test.
void reset_program_state();
// The current screen as shown.
picture shown_screen();
// Loads a key script into the headless device; a bad script fails the
// current test with the device's message.
void load_keys(const std::string& script);
// The tones the headless device has recorded, in the order they were sounded.
std::vector<tone> recorded_tones();

// --- replay tool ---

struct replay_options {
    std::string time;               // --time HH:MM:SS.hh, empty for the default
    int settle_ms = -1;             // --settle, -1 for the default
    bool fail_alloc = false;        // --fail-alloc
    std::string cwd;                // folder to run in; empty: a fresh folder with the help files
    std::vector<std::string> extra; // further arguments, passed as they are
    std::string keys_file;          // --keys-file with this path instead of --keys
    std::string program;            // a copy of the replay tool to run; empty: the build's own
    env_change env;                 // the run's environment, user and stack limit
    // A run that takes longer is stuck and is killed: within the minute a
    // test may take, so that the test reports it.
    std::chrono::seconds time_limit = std::chrono::seconds(45);
};

struct replay_run {
    int status = -1; // exit status (128 + signal when killed)
    std::string out; // standard output
    std::string err; // standard error
    picture screen;  // the --dump picture (empty when none was written)
    std::vector<tone> tones;
    long peak_kib = -1; // peak resident memory of the run, -1 when unknown
};

// Runs the replay tool with --keys, --dump and --tones (the last two left to
// the test when its extra arguments name them), stopping it after the
// options' time limit. The scratch folder for the dump and the tones (and the fresh
// folder to run in) is open to every user when the run is unprivileged.
replay_run run_replay(const std::string& keys, const replay_options& options = {});
// A fresh folder holding a copy of the replay tool and the given files
// (name, bytes), open to every user to read, so that nothing else lies beside
// the program.
std::string folder_with_replay_tool(const std::vector<std::pair<std::string, std::string>>& files);

// --- pictures ---

int at(const picture& p, int x, int y);
// "" when a and b agree in the rectangle (both corners included; the whole
// screen by default), else how many pixels differ and the first of them with
// both colours. Pictures of different sizes or empty ones are reported too.
std::string picture_diff(const picture& a, const picture& b, int left = 0, int top = 0,
                         int right = 639, int bottom = 479);
// Pixels of colour c in the rectangle (both corners included).
int count_colour(const picture& p, int left, int top, int right, int bottom, int c);
// Writes the picture as a PNG in the standard palette, to look at.
void save_png(const picture& p, const std::string& path);
// Decodes a PNG into 0xRRGGBB pixels with its size, empty when it cannot be
// read.
std::vector<unsigned> read_png_rgb(const std::string& path, int& width, int& height);

// Pixels where a and b differ, other than between colour 1 and colour 4 (the
// menu's blinking highlight, shown or not); every pixel when their sizes
// differ. For pictures and window pictures (-1 for colours not in the
// palette) alike.
template <typename A, typename B> size_t differences_but_blink(const A& a, const B& b) {
    if (a.size() != b.size()) {
        return std::max(a.size(), b.size());
    }
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int x = a[i], y = b[i];
        n += x != y && !((x == 1 && y == 4) || (x == 4 && y == 1));
    }
    return n;
}
