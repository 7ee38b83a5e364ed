// Makes the desktop icon from the program's own screen: reads a screen dump
// of the replay tool (640 x 480 colour numbers) and writes the grid square,
// scaled down by 3 with each 3 x 3 block averaged, as a 128 x 128 PNG.
#include <cstdio>
#include <vector>

#include "platform/devices/device.h"
#include "platform/host/screen_png.h"

namespace {

constexpr int icon_size = 128;
constexpr int scale = 3;
constexpr int left = 248; // the crop, (248, 18) to (631, 401), holds the grid square
constexpr int top = 18;

bool write_icon(const char* path, const std::vector<unsigned char>& rgb) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = write_png(f, png_picture{rgb.data(), icon_size, icon_size, true});
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon DUMP PNG\n");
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

    std::vector<unsigned char> rgb(static_cast<size_t>(icon_size) * icon_size * 3);
    for (int y = 0; y < icon_size; ++y) {
        for (int x = 0; x < icon_size; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    int sx = left + x * scale + dx;
                    int sy = top + y * scale + dy;
                    unsigned c =
                        palette_rgb(screen[static_cast<size_t>(sy) * SCREEN_WIDTH + sx] & 15);
                    sum[0] += (c >> 16) & 0xff;
                    sum[1] += (c >> 8) & 0xff;
                    sum[2] += c & 0xff;
                }
            }
            for (int k = 0; k < 3; ++k) {
                rgb[(static_cast<size_t>(y) * icon_size + x) * 3 + k] =
                    static_cast<unsigned char>(sum[k] / (scale * scale));
            }
        }
    }
    if (!write_icon(argv[2], rgb)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
