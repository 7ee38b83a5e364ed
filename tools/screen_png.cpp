/*
 * Copies the screen's pixels with the background colour filled in, then encodes such a copy
 * through libpng as a 16-colour PNG; the stream stays open for the caller to close.
 */
#include "screen_png.h"

#include <png.h>

#include "platform/device.h"

void shown_picture(unsigned char* out) {
    const unsigned char* px = screen_pixels();
    int bk = screen_background() & 15;
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        int c = px[i] & 15;
        // Pixel value 0 stands for the background: with background 1, a 0 becomes 1 while a 7
        // stays 7.
        out[i] = static_cast<unsigned char>(c == 0 ? bk : c);
    }
}

namespace {

// libpng's own handlers print to standard error; the caller reports a failed
// write itself, naming the file.
void png_failed(png_structp png, png_const_charp) {
    // libpng's error handler must not return; this jumps to the setjmp in write_screen_png, which
    // frees both structs and returns false.
    png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

} // namespace

bool write_screen_png(std::FILE* f, const unsigned char* shown) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int c = 0; c < 16; ++c) {
        unsigned rgb = palette_rgb(c);
        // The casts keep the low byte, so 0x55AAFF splits into 0x55, 0xAA and 0xFF.
        palette[c].red = static_cast<png_byte>(rgb >> 16);
        palette[c].green = static_cast<png_byte>(rgb >> 8);
        palette[c].blue = static_cast<png_byte>(rgb);
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    static unsigned char row[SCREEN_WIDTH / 2];
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const unsigned char* src = shown + static_cast<size_t>(y) * SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; x += 2) {
            // At 4 bits a pixel the left one takes the high half: colours 1 and 15 pack to 0x1F.
            row[x / 2] = static_cast<unsigned char>((src[x] & 15) << 4 | (src[x + 1] & 15));
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
