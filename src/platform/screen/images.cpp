// Saved screen rectangles: a 4-byte header (width and height, 16 bits each,
// low byte first) and the pixels row by row as stored colours (both modes'
// numbers), in heap buffers of their own.
#include <algorithm>
#include <cstdlib>

#include "platform/screen/graphics.h"
#include "platform/screen/pixels.h"

namespace {

constexpr int W = SCREEN_WIDTH;
constexpr int H = SCREEN_HEIGHT;

// The stored header of a saved rectangle: width and height.
constexpr unsigned IMAGE_HEADER = 4;
constexpr long long IMAGE_MAX_SIDE = 65535;

// Whether the heap buffers are to fail, as image_alloc_fail set it.
struct image_state {
    bool failing = false;
};
image_state images;

void image_extent(int left, int top, int right, int bottom, long long& w, long long& h) {
    w = std::llabs(static_cast<long long>(right) - left) + 1;
    h = std::llabs(static_cast<long long>(bottom) - top) + 1;
    if (w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE ||
        w * h > static_cast<long long>(0xFFFFFFFFu - IMAGE_HEADER)) {
        w = h = 0; // too large to save: an empty image
    }
}
} // namespace

unsigned imagesize(int left, int top, int right, int bottom) {
    long long w, h;
    image_extent(left, top, right, bottom, w, h);
    return static_cast<unsigned>(IMAGE_HEADER + w * h);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (!bitmap) {
        return;
    }
    normalise(left, right);
    normalise(top, bottom);
    long long w, h;
    image_extent(left, top, right, bottom, w, h);
    auto* out = static_cast<unsigned char*>(bitmap);
    out[0] = static_cast<unsigned char>(w & 0xFF);
    out[1] = static_cast<unsigned char>(w >> 8);
    out[2] = static_cast<unsigned char>(h & 0xFF);
    out[3] = static_cast<unsigned char>(h >> 8);
    unsigned char* p = out + IMAGE_HEADER;
    for (long long r = 0; r < h; ++r) {
        long long y = top + r;
        for (long long c = 0; c < w; ++c) {
            long long x = left + c;
            bool on = x >= 0 && x < W && y >= 0 && y < H;
            *p++ = on ? stored_pixel(static_cast<int>(x), static_cast<int>(y)) : 0;
        }
    }
}

void putimage(int left, int top, const void* bitmap, int) {
    graphics_require_open();
    if (!bitmap) {
        return;
    }
    const auto* in = static_cast<const unsigned char*>(bitmap);
    long long w = in[0] | in[1] << 8;
    long long h = in[2] | in[3] << 8;
    const unsigned char* p = in + IMAGE_HEADER;
    long long c0 = std::max(0LL, -static_cast<long long>(left));
    long long c1 = std::min(w, W - static_cast<long long>(left));
    long long r0 = std::max(0LL, -static_cast<long long>(top));
    long long r1 = std::min(h, H - static_cast<long long>(top));
    unsigned char row[W];
    for (long long r = r0; r < r1; ++r) {
        for (long long c = c0; c < c1; ++c) {
            row[c - c0] = p[r * w + c];
        }
        if (c1 > c0) {
            store_run(static_cast<int>(left + c0), static_cast<int>(top + r), row,
                      static_cast<size_t>(c1 - c0));
        }
    }
}

void* image_alloc(unsigned size) {
    if (images.failing) {
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void image_alloc_fail(bool fail) {
    images.failing = fail;
}

void image_free(void* bitmap) {
    std::free(bitmap);
}
