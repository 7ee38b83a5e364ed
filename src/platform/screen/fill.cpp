// Filled areas: bars and the flood fill, in the fill colour.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/screen/graphics.h"
#include "platform/screen/pixels.h"

namespace {

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;

// floodfill's work space, kept between calls.
struct fill_state {
    unsigned char visited[W * H] = {};
    std::vector<int> stack;
};
fill_state work;

// A pixel the flood fill has still to reach: not filled yet and not of the
// border colour.
bool fill_open(const unsigned char* pixels, int x, int y, unsigned char edge) {
    int i = y * W + x;
    return !work.visited[i] && pixels[i] != edge;
}

// Pushes the start of every open run of row ny between left and right, the
// rows above and below a filled run, for the flood fill to take up.
void seed_row(const unsigned char* pixels, int ny, int left, int right, unsigned char edge) {
    if (ny < 0 || ny >= H) {
        return;
    }
    bool in_run = false;
    for (int i = left; i <= right; ++i) {
        bool o = fill_open(pixels, i, ny, edge);
        if (o && !in_run) {
            work.stack.push_back(ny * W + i);
        }
        in_run = o;
    }
}

} // namespace

void graphics_fill(int left, int top, int right, int bottom, int color) {
    int l = std::max(left, 0), r = std::min(right, W - 1);
    int t = std::max(top, 0), b = std::min(bottom, H - 1);
    if (l > r || t > b) {
        return;
    }
    for (int y = t; y <= b; ++y) {
        fill_run(l, y, static_cast<unsigned char>(color),
                 static_cast<size_t>(r) - static_cast<size_t>(l) + 1);
    }
}

void bar(int left, int top, int right, int bottom) {
    graphics_require_open();
    normalise(left, right);
    normalise(top, bottom);
    graphics_fill(left, top, right, bottom, drawing_now().fill_color);
}

// Scan-line fill of the 4-connected region of pixels other than the border
// colour. An explicit stack holds the runs still to look at, and each pixel
// is taken at most once, so any content ends the fill.
void floodfill(int x, int y, int border) {
    graphics_require_open();
    if (x < 0 || y < 0 || x >= W || y >= H) {
        return;
    }
    auto edge = static_cast<unsigned char>(colour_number(border));
    auto fill = static_cast<unsigned char>(drawing_now().fill_color);
    // The region is the normal mode's, so that both modes fill the same one.
    const unsigned char* pixels = normal_pixels();
    if (pixels[y * W + x] == edge) {
        return;
    }
    std::memset(work.visited, 0, sizeof work.visited);
    std::vector<int>& stack = work.stack;
    stack.clear();
    stack.push_back(y * W + x);
    while (!stack.empty()) {
        int at = stack.back();
        stack.pop_back();
        int sy = at / W, sx = at % W;
        if (!fill_open(pixels, sx, sy, edge)) {
            continue;
        }
        int left = sx, right = sx;
        while (left > 0 && fill_open(pixels, left - 1, sy, edge)) {
            --left;
        }
        while (right < W - 1 && fill_open(pixels, right + 1, sy, edge)) {
            ++right;
        }
        for (int i = left; i <= right; ++i) {
            work.visited[sy * W + i] = 1;
        }
        fill_run(left, sy, fill, static_cast<size_t>(right) - static_cast<size_t>(left) + 1);
        seed_row(pixels, sy - 1, left, right, edge);
        seed_row(pixels, sy + 1, left, right, edge);
    }
}
