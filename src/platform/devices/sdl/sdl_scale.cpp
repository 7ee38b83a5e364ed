// The 16 colours as pixel values of an SDL surface's format, for the
// scaler (sharp_scale.cpp).
#include "platform/devices/device.h"
#include "platform/devices/sdl/sdl_internal.h"

colour_table make_colour_table(const SDL_PixelFormat* format, int background) {
    colour_table t{};
    for (int c = 0; c < 16; ++c) {
        unsigned rgb = palette_rgb(c == 0 ? background & 15 : c);
        t.value[c] = SDL_MapRGB(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                static_cast<Uint8>(rgb));
    }
    t.masks[0] = format->Rmask;
    t.masks[1] = format->Gmask;
    t.masks[2] = format->Bmask;
    t.masks[3] = format->Amask;
    return t;
}
