// Makes the desktop icon from the program's own screen: reads a screen dump
// of the replay tool (640 x 480 colour numbers) and writes the grid square,
// 384 x 384 pixels, scaled to SIZE x SIZE (128 unless told: each 3 x 3 block
// averaged), as a PNG. Other sizes weigh each screen pixel by how much of
// an icon pixel it covers; the web page takes 192 and 512. A PATH ending in
// .svg gets the scalable icon instead: the same square, pixel for pixel, as
// rectangles of one colour each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "platform/devices/device.h"
#include "platform/host/screen_png.h"

namespace {

constexpr int default_size = 128;
constexpr int largest_size = 1024;
constexpr int crop = 384; // the crop, (248, 18) to (631, 401), holds the grid square
constexpr int left = 248;
constexpr int top = 18;

// How much of icon pixel j (of size n) screen pixel i of the crop covers, in
// units of 1/n of a screen pixel.
long overlap(int i, int j, int n) {
    long a = std::max(static_cast<long>(i) * n, static_cast<long>(j) * crop);
    long b = std::min(static_cast<long>(i + 1) * n, static_cast<long>(j + 1) * crop);
    return b > a ? b - a : 0;
}

// The crop at size x size, RGB, every icon pixel the weighted mean of the
// screen pixels under it.
std::vector<unsigned char> scaled_square(const std::vector<unsigned char>& screen, int size) {
    std::vector<unsigned char> rgb(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        const int y0 = y * crop / size, y1 = ((y + 1) * crop - 1) / size;
        for (int x = 0; x < size; ++x) {
            const int x0 = x * crop / size, x1 = ((x + 1) * crop - 1) / size;
            unsigned long long sum[3] = {0, 0, 0};
            for (int sy = y0; sy <= y1; ++sy) {
                for (int sx = x0; sx <= x1; ++sx) {
                    unsigned long long w = static_cast<unsigned long long>(overlap(sy, y, size)) *
                                           static_cast<unsigned long long>(overlap(sx, x, size));
                    size_t at = static_cast<size_t>(top + sy) * SCREEN_WIDTH + left + sx;
                    unsigned c = palette_rgb(screen[at] & 15);
                    sum[0] += w * ((c >> 16) & 0xff);
                    sum[1] += w * ((c >> 8) & 0xff);
                    sum[2] += w * (c & 0xff);
                }
            }
            const unsigned long long whole = static_cast<unsigned long long>(crop) * crop;
            for (int k = 0; k < 3; ++k) {
                rgb[(static_cast<size_t>(y) * size + x) * 3 + k] =
                    static_cast<unsigned char>(sum[k] / whole);
            }
        }
    }
    return rgb;
}

bool write_icon(const char* path, const std::vector<unsigned char>& rgb, int size) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = write_png(f, png_picture{rgb.data(), size, size, true});
    return std::fclose(f) == 0 && ok;
}

struct svg_rect {
    int x, y, w, h;
    unsigned colour;
};

// The crop as rectangles: each row's runs of one colour, a run that lies
// exactly under one of the row above lengthening that rectangle. Black is
// the ground and is left out.
std::vector<svg_rect> crop_rectangles(const std::vector<unsigned char>& screen) {
    std::vector<svg_rect> rects;
    std::map<std::tuple<int, int, unsigned>, size_t> open; // (x, w, colour) of the row above
    for (int y = 0; y < crop; ++y) {
        std::map<std::tuple<int, int, unsigned>, size_t> next;
        const unsigned char* row =
            screen.data() + static_cast<size_t>(top + y) * SCREEN_WIDTH + left;
        for (int x = 0; x < crop;) {
            const unsigned colour = row[x] & 15;
            int end = x + 1;
            while (end < crop && (row[end] & 15) == colour) {
                ++end;
            }
            if (colour != 0) {
                const auto key = std::make_tuple(x, end - x, colour);
                auto above = open.find(key);
                if (above != open.end()) {
                    ++rects[above->second].h;
                    next[key] = above->second;
                } else {
                    next[key] = rects.size();
                    rects.push_back({x, y, end - x, 1, colour});
                }
            }
            x = end;
        }
        open.swap(next);
    }
    return rects;
}

bool write_svg(const char* path, const std::vector<unsigned char>& screen) {
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) {
        return false;
    }
    std::vector<svg_rect> rects = crop_rectangles(screen);
    std::stable_sort(rects.begin(), rects.end(),
                     [](const svg_rect& a, const svg_rect& b) { return a.colour < b.colour; });
    std::fprintf(f,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                 "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n"
                 "<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n",
                 crop, crop, crop, crop, crop, crop);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (i == 0 || rects[i].colour != rects[i - 1].colour) {
            if (i != 0) {
                std::fprintf(f, "</g>\n");
            }
            std::fprintf(f, "<g fill=\"#%06x\">\n", palette_rgb(rects[i].colour) & 0xffffff);
        }
        std::fprintf(f, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>\n", rects[i].x,
                     rects[i].y, rects[i].w, rects[i].h);
    }
    std::fprintf(f, "%s</svg>\n", rects.empty() ? "" : "</g>\n");
    return std::fclose(f) == 0;
}

bool ends_with(const char* text, const char* end) {
    const size_t n = std::strlen(text), m = std::strlen(end);
    return n >= m && std::strcmp(text + n - m, end) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const int size = argc == 4 ? std::atoi(argv[3]) : default_size;
    if ((argc != 3 && argc != 4) || size < 1 || size > largest_size) {
        std::fprintf(stderr, "usage: make_icon DUMP PNG [SIZE] | make_icon DUMP SVG\n");
        return 2;
    }
    std::vector<unsigned char> screen(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr || std::fread(screen.data(), 1, screen.size(), in) != screen.size()) {
        std::fprintf(stderr, "make_icon: cannot read the screen dump %s\n", argv[1]);
        if (in != nullptr) {
            std::fclose(in);
        }
        return 1;
    }
    std::fclose(in);

    if (ends_with(argv[2], ".svg")) {
        if (!write_svg(argv[2], screen)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::vector<unsigned char> rgb = scaled_square(screen, size);
    if (!write_icon(argv[2], rgb, size)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
