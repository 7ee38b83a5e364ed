// Colour numbers to output pixels. At a whole factor a span of one screen
// row at a time, each pixel repeated across and the span repeated down; at
// any other size through a table per axis, worked out once per output size,
// of which source pixel each output pixel shows and how much of the next one
// it blends in. On its own so that the window, the web page, the tests and
// the benchmarks share it.
#include "platform/devices/scale/sharp_scale.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace {

// The first line of a scaled span in 32-bit pixels; the common factors have
// their own loops, which the compiler unrolls.
template <int factor>
void widen_32_by(const unsigned char* src, int count, const colour_table& colours, uint32_t* out) {
    for (int x = 0; x < count; ++x) {
        uint32_t v = colours.value[src[x] & 15];
        for (int i = 0; i < factor; ++i) {
            out[x * factor + i] = v;
        }
    }
}

void widen_32(const unsigned char* src, int count, const colour_table& colours, int factor,
              uint32_t* out) {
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

// Writes pixel value v as its `bpp` (2, 3 or 4) bytes at `out`.
void put_pixel(uint32_t v, int bpp, unsigned char* out) {
    unsigned char bytes[4];
    std::memcpy(bytes, &v, sizeof bytes);
    const unsigned char* from = bytes;
    if (std::endian::native == std::endian::big) {
        from += 4 - bpp;
    }
    std::memcpy(out, from, static_cast<size_t>(bpp));
}

// The same for 2- and 3-byte pixels, a byte copy per pixel.
void widen_bytes(const unsigned char* src, int count, const colour_table& colours, int factor,
                 int bpp, unsigned char* out) {
    for (int x = 0; x < count; ++x) {
        uint32_t v = colours.value[src[x] & 15];
        for (int i = 0; i < factor; ++i) {
            put_pixel(v, bpp, out);
            out += bpp;
        }
    }
}

} // namespace

void scale_span(const unsigned char* src, int count, const colour_table& colours, int factor,
                int bytes_per_pixel, unsigned char* dst, int pitch) {
    if (bytes_per_pixel == 4) {
        widen_32(src, count, colours, factor, reinterpret_cast<uint32_t*>(dst));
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

namespace {

// --- the tables ---

// Output pixel j shows source pixel i blended with i + 1 by `share` out of
// `whole`: rounded to 256ths, a share that rounds to nothing or to all of it
// shows one pixel plainly.
void set_entry(scale_axis& a, int j, int i, long long share, long long whole) {
    int w = static_cast<int>((share * 256 + whole / 2) / whole);
    if (share <= 0 || w <= 0) {
        w = 0;
    } else if (share >= whole || w >= 256) {
        ++i;
        w = 0;
    }
    a.from[j] = static_cast<short>(i);
    a.weight[j] = static_cast<unsigned char>(w);
}

// Enlarged (length >= source): source pixel i spans [i s, (i + 1) s) of the
// output, s = length / source, and the output pixel holding its centre shows
// it plainly. Between two such centre pixels, a pixel wholly on one side of
// the edge between the two source pixels shows that one, and the pixel the
// edge crosses blends them by their shares of it.
void plan_enlarged(scale_axis& a) {
    const long long n = a.source;
    const long long m = a.length;
    // The centre pixel of source pixel i.
    auto centre = [&](long long i) { return ((2 * i + 1) * m) / (2 * n); };
    long long i = 0;
    for (long long j = 0; j < m; ++j) {
        while (i + 1 < n && centre(i + 1) <= j) {
            ++i;
        }
        if (j <= centre(i) || i + 1 == n) {
            set_entry(a, static_cast<int>(j), static_cast<int>(i), 0, 1);
            continue;
        }
        // The share of source pixel i + 1 in [j, j + 1): j + 1 - (i + 1) s.
        set_entry(a, static_cast<int>(j), static_cast<int>(i), (j + 1) * n - (i + 1) * m, n);
    }
}

// Reduced (length < source): each output pixel blends the two source pixels
// nearest its centre, by how near each is.
void plan_reduced(scale_axis& a) {
    const long long n = a.source;
    const long long m = a.length;
    for (long long j = 0; j < m; ++j) {
        // The centre in source pixels, times 2m: (j + 1/2) n / m - 1/2.
        long long c = (2 * j + 1) * n - m;
        long long i = c < 0 ? 0 : c / (2 * m);
        if (c < 0 || i >= n - 1) {
            set_entry(a, static_cast<int>(j), static_cast<int>(std::min(i, n - 1)), 0, 1);
        } else {
            set_entry(a, static_cast<int>(j), static_cast<int>(i), c % (2 * m), 2 * m);
        }
    }
}

// Which output pixels each source pixel touches: from the first whose
// pixels reach it to the last.
void plan_touches(scale_axis& a) {
    int j = 0;
    for (int i = 0; i < a.source; ++i) {
        while (j < a.length && a.from[j] + (a.weight[j] ? 1 : 0) < i) {
            ++j;
        }
        a.first[i] = static_cast<short>(j);
    }
    j = a.length - 1;
    for (int i = a.source - 1; i >= 0; --i) {
        while (j >= 0 && a.from[j] > i) {
            --j;
        }
        a.end[i] = static_cast<short>(j + 1);
    }
}

void plan_axis(scale_axis& a, int source, int length, int output) {
    a.source = source;
    a.length = std::max(1, std::min(length, static_cast<int>(SCALE_MAX_LENGTH)));
    a.offset = (output - a.length) / 2;
    a.factor = a.length % source == 0 ? a.length / source : 0;
    if (a.length >= source) {
        plan_enlarged(a);
    } else {
        plan_reduced(a);
    }
    plan_touches(a);
}

// --- drawing ---

// a blended with b by w 256ths, channel by channel.
uint32_t blend_masked(uint32_t a, uint32_t b, unsigned w, const uint32_t masks[4]) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        uint64_t m = masks[c];
        uint64_t v = ((a & m) * (256 - w) + (b & m) * w) >> 8;
        out |= static_cast<uint32_t>(v & m);
    }
    return out;
}

// The same where every channel is a byte of its own (the 32-bit formats):
// two bytes at a time, each in 16 bits of its own.
uint32_t blend_bytes(uint32_t a, uint32_t b, unsigned w) {
    uint32_t lo = ((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
    uint32_t hi = ((a >> 8 & 0x00FF00FFu) * (256 - w) + (b >> 8 & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return lo | hi;
}

bool byte_channels(const colour_table& colours) {
    for (uint32_t m : colours.masks) {
        if (m != 0 && m != 0xFFu && m != 0xFF00u && m != 0xFF0000u && m != 0xFF000000u) {
            return false;
        }
    }
    return true;
}

template <bool bytes>
uint32_t blend(uint32_t a, uint32_t b, unsigned w, const colour_table& colours) {
    if constexpr (bytes) {
        return blend_bytes(a, b, w);
    } else {
        return blend_masked(a, b, w, colours.masks);
    }
}

// What blending a value with itself gives, whatever the weight: the value,
// or in masked channels the value's bits within them.
template <bool bytes> uint32_t blend_same(uint32_t a, const colour_table& colours) {
    if constexpr (bytes) {
        return a;
    } else {
        const uint32_t* m = colours.masks;
        return a & (m[0] | m[1] | m[2] | m[3]);
    }
}

// Output pixels x0 to x1 - 1 of the picture along source row y.
template <bool bytes>
void scaled_line(const unsigned char* row, const scale_axis& a, const colour_table& colours, int x0,
                 int x1, uint32_t* out) {
    for (int j = x0; j < x1; ++j) {
        const unsigned char* at = row + a.from[j];
        uint32_t v = colours.value[at[0] & 15];
        // Two pixels of one colour blend to that colour: only a blend of
        // two colours is worked out.
        if (a.weight[j] != 0) {
            v = (at[1] & 15) == (at[0] & 15)
                    ? blend_same<bytes>(v, colours)
                    : blend<bytes>(v, colours.value[at[1] & 15], a.weight[j], colours);
        }
        out[j - x0] = v;
    }
}

void put_line(const uint32_t* line, int count, int bpp, unsigned char* dst) {
    if (bpp == 4) {
        std::memcpy(dst, line, static_cast<size_t>(count) * 4);
        return;
    }
    for (int x = 0; x < count; ++x) {
        put_pixel(line[x], bpp, dst + static_cast<ptrdiff_t>(x) * bpp);
    }
}

// At whole factors on both axes: today's spans, one source row at a time.
void scale_rect_whole(const unsigned char* screen, const scale_plan& plan,
                      const colour_table& colours, int bpp, unsigned char* pixels, int pitch,
                      scale_box r) {
    int fx = plan.x.factor;
    int fy = plan.y.factor;
    int x0 = (r.x - plan.x.offset) / fx;
    int x1 = (r.x + r.w - plan.x.offset) / fx;
    for (int sy = (r.y - plan.y.offset) / fy; sy < (r.y + r.h - plan.y.offset) / fy; ++sy) {
        int top = plan.y.offset + sy * fy;
        int left = plan.x.offset + x0 * fx;
        scale_span(
            screen + static_cast<ptrdiff_t>(sy) * SCREEN_WIDTH + x0, x1 - x0, colours, fx, bpp,
            pixels + static_cast<ptrdiff_t>(top) * pitch + static_cast<ptrdiff_t>(left) * bpp,
            pitch);
    }
}

} // namespace

void plan_scale(int width, int height, bool whole, scale_plan& plan) {
    plan.width = width;
    plan.height = height;
    int w = 0;
    int h = 0;
    // Whole factors need room for the screen at factor 1.
    if (whole && width >= SCREEN_WIDTH && height >= SCREEN_HEIGHT) {
        int f = whole_factor(width, height);
        w = SCREEN_WIDTH * f;
        h = SCREEN_HEIGHT * f;
    } else if (static_cast<long long>(width) * 3 <= static_cast<long long>(height) * 4) {
        w = width;
        h = width * 3 / 4;
    } else {
        h = height;
        w = height * 4 / 3;
    }
    // Never longer than the tables, and the same factor on both axes when
    // one side is cut.
    if (w > SCALE_MAX_LENGTH) {
        w = SCALE_MAX_LENGTH;
        h = w * 3 / 4;
    }
    plan_axis(plan.x, SCREEN_WIDTH, w, width);
    plan_axis(plan.y, SCREEN_HEIGHT, h, height);
}

scale_box scaled_rect(const scale_plan& plan, int x0, int y0, int x1, int y1) {
    int left = plan.x.first[x0];
    int top = plan.y.first[y0];
    return {plan.x.offset + left, plan.y.offset + top, plan.x.end[x1] - left, plan.y.end[y1] - top};
}

namespace {

// The output row `dst` of `count` pixels: the lines `upper` and `lower`
// blended by w 256ths, 32-bit pixels straight into the output, others through
// `mixed`.
template <bool bytes>
void blend_lines(const uint32_t* upper, const uint32_t* lower, unsigned w,
                 const colour_table& colours, int count, int bpp, unsigned char* dst,
                 uint32_t* mixed) {
    uint32_t* out = bpp == 4 ? reinterpret_cast<uint32_t*>(dst) : mixed;
    for (int x = 0; x < count; ++x) {
        out[x] = upper[x] == lower[x] ? blend_same<bytes>(upper[x], colours)
                                      : blend<bytes>(upper[x], lower[x], w, colours);
    }
    if (bpp != 4) {
        put_line(mixed, count, bpp, dst);
    }
}

// Every output row of the rectangle: the line of its source row, or the
// blend of the lines of two.
template <bool bytes>
void scale_rect_blended(const unsigned char* screen, const scale_plan& plan,
                        const colour_table& colours, int bpp, unsigned char* pixels, int pitch,
                        scale_box r) {
    // The lines of the last two source rows, each drawn once: the lower of
    // one blended row is the upper of the rows that follow.
    static uint32_t lines[2][SCALE_MAX_LENGTH];
    static uint32_t mixed[SCALE_MAX_LENGTH]; // a blended line of fewer bytes a pixel
    const scale_axis& ax = plan.x;
    const scale_axis& ay = plan.y;
    int x0 = r.x - ax.offset;
    int x1 = x0 + r.w;
    int line_row[2] = {-1, -1}; // the source row whose line each holds
    // The line of source row sy, drawn unless it is one of the two held.
    auto line_of = [&](int sy, int keep) -> const uint32_t* {
        for (int k = 0; k < 2; ++k) {
            if (line_row[k] == sy) {
                return lines[k];
            }
        }
        const int k = keep == 0 ? 1 : 0;
        scaled_line<bytes>(screen + static_cast<ptrdiff_t>(sy) * SCREEN_WIDTH, ax, colours, x0, x1,
                           lines[k]);
        line_row[k] = sy;
        return lines[k];
    };
    int upper_row = -1;                // the source row of the last plain output row
    unsigned char* previous = nullptr; // that output row
    for (int j = r.y - ay.offset; j < r.y + r.h - ay.offset; ++j) {
        int sy = ay.from[j];
        unsigned char* dst = pixels + static_cast<ptrdiff_t>(ay.offset + j) * pitch +
                             static_cast<ptrdiff_t>(r.x) * bpp;
        const uint32_t* upper = line_of(sy, -1);
        const int held = upper == lines[0] ? 0 : 1;
        if (ay.weight[j] == 0) {
            // Rows of one source row alike are copies of the first.
            if (previous && upper_row == sy) {
                std::memcpy(dst, previous, static_cast<size_t>(r.w) * bpp);
            } else {
                put_line(upper, r.w, bpp, dst);
                previous = dst;
                upper_row = sy;
            }
            continue;
        }
        const uint32_t* lower = line_of(sy + 1, held);
        blend_lines<bytes>(upper, lower, ay.weight[j], colours, r.w, bpp, dst, mixed);
    }
}

} // namespace

void scale_rect(const unsigned char* screen, const scale_plan& plan, const colour_table& colours,
                int bpp, unsigned char* pixels, int pitch, scale_box r) {
    if (r.w <= 0 || r.h <= 0) {
        return;
    }
    if (plan.x.factor != 0 && plan.y.factor != 0) {
        scale_rect_whole(screen, plan, colours, bpp, pixels, pitch, r);
    } else if (byte_channels(colours)) {
        scale_rect_blended<true>(screen, plan, colours, bpp, pixels, pitch, r);
    } else {
        scale_rect_blended<false>(screen, plan, colours, bpp, pixels, pitch, r);
    }
}
