// Colour numbers to window pixels: a span of one screen row at a time, each
// pixel repeated by the whole factor across and the span repeated down. On its own
// so that the benchmarks can time it without a window.
#include <algorithm>
#include <cstring>

#include "platform/devices/device.h"
#include "platform/devices/sdl/sdl_internal.h"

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

// The first line of a scaled span in 32-bit pixels; the common factors have
// their own loops, which the compiler unrolls.
template <int factor>
void widen_32_by(const unsigned char* src, int count, const colour_table& colours, Uint32* out) {
    for (int x = 0; x < count; ++x) {
        Uint32 v = colours.value[src[x] & 15];
        for (int i = 0; i < factor; ++i) {
            out[x * factor + i] = v;
        }
    }
}

void widen_32(const unsigned char* src, int count, const colour_table& colours, int factor,
              Uint32* out) {
    switch (factor) {
    case 1:
        widen_32_by<1>(src, count, colours, out);
        return;
    case 2:
        widen_32_by<2>(src, count, colours, out);
        return;
    case 3:
        widen_32_by<3>(src, count, colours, out);
        return;
    case 4:
        widen_32_by<4>(src, count, colours, out);
        return;
    default:
        break;
    }
    for (int x = 0; x < count; ++x) {
        std::fill_n(out + static_cast<ptrdiff_t>(x) * factor, factor, colours.value[src[x] & 15]);
    }
}

// The same for 2- and 3-byte pixels, a byte copy per pixel.
void widen_bytes(const unsigned char* src, int count, const colour_table& colours, int factor,
                 int bpp, unsigned char* out) {
    for (int x = 0; x < count; ++x) {
        Uint32 v = colours.value[src[x] & 15];
        unsigned char bytes[4];
        std::memcpy(bytes, &v, sizeof bytes);
        const unsigned char* from = bytes;
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
            from += 4 - bpp;
        }
        for (int i = 0; i < factor; ++i) {
            std::memcpy(out, from, static_cast<size_t>(bpp));
            out += bpp;
        }
    }
}

} // namespace

void scale_span(const unsigned char* src, int count, const colour_table& colours, int factor,
                int bytes_per_pixel, unsigned char* dst, int pitch) {
    if (bytes_per_pixel == 4) {
        widen_32(src, count, colours, factor, reinterpret_cast<Uint32*>(dst));
    } else {
        widen_bytes(src, count, colours, factor, bytes_per_pixel, dst);
    }
    size_t line = static_cast<size_t>(count) * factor * bytes_per_pixel;
    for (int i = 1; i < factor; ++i) {
        std::memcpy(dst + static_cast<ptrdiff_t>(i) * pitch, dst, line);
    }
}

int whole_factor(int w, int h) {
    return std::max(1, std::min(w / SCREEN_WIDTH, h / SCREEN_HEIGHT));
}
