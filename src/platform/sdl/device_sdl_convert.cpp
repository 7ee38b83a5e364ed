// The window device's pixel conversion: indexed colour numbers to the
// 32-bit ARGB pixels of the window's texture. On its own so that the
// benchmarks can time it without a window.
#include <SDL.h>

#include "platform/device.h"

void sdl_convert_rows(const unsigned char* src, int background, int rows, void* dst, int pitch) {
    Uint32 colours[16];
    for (int c = 0; c < 16; ++c) {
        colours[c] = 0xFF000000u | palette_rgb(c == 0 ? background & 15 : c);
    }
    for (int y = 0; y < rows; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(dst) + y * pitch);
        const unsigned char* s = src + y * SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            row[x] = colours[s[x] & 15];
        }
    }
}
