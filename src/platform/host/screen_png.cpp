// The screen as shown, and the PNG writer over libpng.
#include "platform/host/screen_png.h"

#include <png.h>

#include <vector>

#include "platform/devices/device.h"

namespace {

// libpng's own handlers print to standard error; the caller reports a failed
// write itself, naming the file.
void png_failed(png_structp png, png_const_charp /*message*/) {
    // An error handler must not return to libpng; the jump lands at the setjmp in write_rows,
    // which then returns false.
    png_longjmp(png, 1);
}

void png_warned(png_structp /*png*/, png_const_charp /*message*/) {}

void set_palette(png_structp png, png_infop info, const unsigned* colours) {
    png_color palette[16];
    for (int c = 0; c < 16; ++c) {
        // Without colours of its own the picture takes the standard palette. The casts below keep
        // the low byte of each shift, so 0x55AAFF splits into 0x55, 0xAA and 0xFF.
        unsigned rgb = colours != nullptr ? colours[c] : palette_rgb(c);
        palette[c].red = static_cast<png_byte>(rgb >> 16);
        palette[c].green = static_cast<png_byte>(rgb >> 8);
        palette[c].blue = static_cast<png_byte>(rgb);
    }
    png_set_PLTE(png, info, palette, 16);
}

// Two colour numbers to a byte, the left pixel in the high half; an odd
// width leaves the last low half 0.
void pack_row(const unsigned char* src, int width, std::vector<unsigned char>& row) {
    for (int x = 0; x < width; ++x) {
        auto c = static_cast<unsigned char>(src[x] & 15);
        // An even x overwrites the whole byte, clearing what the previous row left in the reused
        // buffer; an odd x adds its low half. Colours 10 and 3 become 0xA3.
        row[x / 2] = static_cast<unsigned char>(x % 2 == 0 ? c << 4 : row[x / 2] | c);
    }
}

// libpng reports its errors by longjmp, so this holds no object with a
// destructor across the jump: the row buffer belongs to the caller.
bool write_rows(png_structp png, png_infop info, std::FILE* f, png_picture picture,
                std::vector<unsigned char>& row) {
    // setjmp gives 0 on the first pass and 1 when png_failed jumps back, so any libpng error below
    // ends here.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), picture.rgb ? 8 : 4,
                 picture.rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes it out ahead of the image
    // data.
    if (!picture.rgb) {
        set_palette(png, info, picture.palette);
    }
    png_write_info(png, info);
    // Colour numbers take a whole byte each in memory although the file packs two to a byte: a
    // width of 640 steps 640 bytes a row, or 1920 for RGB.
    const size_t stride = static_cast<size_t>(picture.width) * (picture.rgb ? 3 : 1);
    for (int y = 0; y < picture.height; ++y) {
        const unsigned char* src = picture.pixels + stride * static_cast<size_t>(y);
        if (picture.rgb) {
            png_write_row(png, src);
        } else {
            pack_row(src, picture.width, row);
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

// Looks up the shown colour of the 16 numbers once, then maps each pixel through that table. The
// mask keeps the index inside it.
void shown_picture(unsigned char* out) {
    unsigned char shown[16];
    for (int c = 0; c < 16; ++c) {
        shown[c] = static_cast<unsigned char>(shown_colour(c));
    }
    const unsigned char* px = screen_pixels();
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        out[i] = shown[px[i] & 15];
    }
}

void normal_picture(unsigned char* out) {
    unsigned char shown[16];
    for (int c = 0; c < 16; ++c) {
        shown[c] = static_cast<unsigned char>(normal_shown_colour(c));
    }
    const unsigned char* px = normal_pixels();
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        out[i] = shown[px[i] & 15];
    }
}

bool write_png(std::FILE* f, png_picture picture) {
    if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) {
        return false;
    }
    // Rounds up, so that an odd width has room for its last half-filled byte: 5 pixels need 3
    // bytes.
    std::vector<unsigned char> row(static_cast<size_t>(picture.width + 1) / 2);
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Each step runs only if the one before it succeeded, so write_rows never sees a null
    // structure.
    bool ok = info != nullptr && write_rows(png, info, f, picture, row);
    // Reached after success, a failed creation and a jump out of libpng alike, so both structures
    // are released on every path from here.
    png_destroy_write_struct(&png, &info);
    return ok;
}

bool write_screen_png(std::FILE* f, const unsigned char* shown) {
    return write_png(f, png_picture{shown, SCREEN_WIDTH, SCREEN_HEIGHT, false});
}

bool write_paper_png(std::FILE* f, const unsigned char* shown) {
    constexpr int w = SCREEN_WIDTH * PAPER_SCALE;
    constexpr int h = SCREEN_HEIGHT * PAPER_SCALE;
    unsigned paper[16];
    for (int c = 0; c < 16; ++c) {
        paper[c] = paper_rgb(c);
    }
    std::vector<unsigned char> big(static_cast<size_t>(w) * h);
    // Integer division repeats each source pixel in both directions: with a scale of 4, rows 0 to
    // 3 copy source row 0 and row 4 starts source row 1.
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = shown + static_cast<size_t>(y / PAPER_SCALE) * SCREEN_WIDTH;
        unsigned char* row = big.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            row[x] = src[x / PAPER_SCALE];
        }
    }
    // The picture only points at big and paper, which both outlive the call.
    return write_png(f, png_picture{big.data(), w, h, false, paper});
}
