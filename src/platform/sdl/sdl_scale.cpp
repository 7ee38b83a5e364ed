// Colour numbers to window pixels: one screen row at a time, each pixel
// repeated by the whole factor across and the row repeated down. On its own
// so that the benchmarks can time it without a window.
#include <algorithm>
#include <cstring>

#include "platform/device.h"
#include "platform/sdl/sdl_internal.h"

colour_table make_colour_table(const SDL_PixelFormat* format, int background) {
    colour_table t{};
    for (int c = 0; c < 16; ++c) {
        unsigned rgb = palette_rgb(c == 0 ? background & 15 : c);
        t.value[c] = SDL_MapRGB(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                static_cast<Uint8>(rgb));
    }
    return t;
}

namespace {

// The first line of a scaled row in 32-bit pixels.
void widen_32(const unsigned char* row, const colour_table& colours, int factor, Uint32* out) {
    if (factor == 1) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            out[x] = colours.value[row[x] & 15];
        }
        return;
    }
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        Uint32 v = colours.value[row[x] & 15];
        std::fill_n(out + static_cast<ptrdiff_t>(x) * factor, factor, v);
    }
}

// The same for 2- and 3-byte pixels, a byte copy per pixel.
void widen_bytes(const unsigned char* row, const colour_table& colours, int factor, int bpp,
                 unsigned char* out) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        Uint32 v = colours.value[row[x] & 15];
        unsigned char bytes[4];
        std::memcpy(bytes, &v, sizeof bytes);
        const unsigned char* src = bytes;
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
            src += 4 - bpp;
        }
        for (int i = 0; i < factor; ++i) {
            std::memcpy(out, src, static_cast<size_t>(bpp));
            out += bpp;
        }
    }
}

} // namespace

void scale_row(const unsigned char* row, const colour_table& colours, int factor,
               int bytes_per_pixel, unsigned char* dst, int pitch) {
    if (bytes_per_pixel == 4) {
        widen_32(row, colours, factor, reinterpret_cast<Uint32*>(dst));
    } else {
        widen_bytes(row, colours, factor, bytes_per_pixel, dst);
    }
    size_t line = static_cast<size_t>(SCREEN_WIDTH) * factor * bytes_per_pixel;
    for (int i = 1; i < factor; ++i) {
        std::memcpy(dst + static_cast<ptrdiff_t>(i) * pitch, dst, line);
    }
}

int whole_factor(int w, int h) {
    return std::max(1, std::min(w / SCREEN_WIDTH, h / SCREEN_HEIGHT));
}
