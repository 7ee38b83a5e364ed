// Makes the desktop icon from the program's own screen: reads a screen dump
// of the replay tool (640 x 480 colour numbers) and writes the grid square,
// 384 x 384 pixels, scaled to SIZE x SIZE (128 unless told: each 3 x 3 block
// averaged), as a PNG. Other sizes weigh each screen pixel by how much of
// an icon pixel it covers; the web page takes 192 and 512.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv) {
    const int size = argc == 4 ? std::atoi(argv[3]) : default_size;
    if ((argc != 3 && argc != 4) || size < 1 || size > largest_size) {
        std::fprintf(stderr, "usage: make_icon DUMP PNG [SIZE]\n");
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

    std::vector<unsigned char> rgb = scaled_square(screen, size);
    if (!write_icon(argv[2], rgb, size)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
