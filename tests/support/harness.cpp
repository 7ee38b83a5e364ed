// First cut of the test support: the in-process screen and picture helpers.
#include "support/harness.h"

#include <cstdlib>

#include "platform/device.h"
#include "platform/graphics.h"

void open_screen() {
    closegraph();
    int driver = 9, mode = 2;
    initgraph(&driver, &mode, "");
}

picture shown_screen() {
    const unsigned char* px = screen_pixels();
    int bk = screen_background();
    picture p(px, px + SCREEN_WIDTH * SCREEN_HEIGHT);
    for (auto& c : p) {
        if (c == 0) {
            c = static_cast<unsigned char>(bk);
        }
    }
    return p;
}

replay_run run_replay(const std::string&, const replay_options&) {
    return replay_run{};
}

int at(const picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT || p.empty()) {
        return -1;
    }
    return p[static_cast<size_t>(y) * SCREEN_WIDTH + x];
}

int count_colour(const picture& p, int left, int top, int right, int bottom, int c) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            n += at(p, x, y) == c;
        }
    }
    return n;
}

void save_png(const picture&, const std::string&) {}

std::string make_temp_dir() {
    char tmpl[] = "/tmp/curvana-test-XXXXXX";
    char* d = mkdtemp(tmpl);
    return d ? std::string(d) : std::string();
}
