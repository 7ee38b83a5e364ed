// The screen's colour numbers scaled into output pixels, for the window and
// the web page: filling the output at 4 : 3 with sharp blocks, or at whole
// factors. Plain memory work, no display library.
#pragma once

#include <cstdint>

#include "platform/devices/device.h"

// The output pixel values of the 16 colours, colour 0 in the background
// colour, and the masks of the pixels' channels (any of them 0), by which
// two values are blended.
struct colour_table {
    uint32_t value[16];
    uint32_t masks[4];
};

// Writes `count` colour numbers from `src` (a span of one screen row) into
// `dst` at the whole factor: each pixel `factor` times across, the span
// `factor` times down, `pitch` bytes apart, `bytes_per_pixel` 2, 3 or 4.
void scale_span(const unsigned char* src, int count, const colour_table& colours, int factor,
                int bytes_per_pixel, unsigned char* dst, int pitch);

// The largest whole scale factor (at least 1) at which the screen fits w x h.
int whole_factor(int w, int h);

// The longest side of the picture shown; a larger output shows it this size,
// centred.
enum { SCALE_MAX_LENGTH = 8192 };

// How one axis of the screen (`source` pixels) is laid over the output: the
// picture is `length` output pixels long from `offset`. Output pixel j of the
// picture shows source pixel `from[j]`, blended with the next one by
// `weight[j]` 256ths. Source pixel i touches output pixels `first[i]` to
// `end[i] - 1` of the picture.
struct scale_axis {
    int source;
    int length;
    int offset;
    int factor; // the whole factor when there is no blending, else 0
    short from[SCALE_MAX_LENGTH];
    unsigned char weight[SCALE_MAX_LENGTH];
    short first[SCREEN_WIDTH];
    short end[SCREEN_WIDTH];
};

// Both axes, for an output of `width` x `height`.
struct scale_plan {
    int width;
    int height;
    scale_axis x;
    scale_axis y;
};

// Lays the screen over an output of width x height, centred: at the largest
// whole factor that fits when `whole`, else at the largest 4 : 3 size that
// fits. Enlarged, each source pixel is a block of whole output pixels, the
// one at its centre its own colour, and an output pixel that a block's edge
// crosses is the blend of the two colours by their shares of it; reduced,
// each output pixel blends the two source pixels nearest its centre.
void plan_scale(int width, int height, bool whole, scale_plan& plan);

// A rectangle of output pixels.
struct scale_box {
    int x;
    int y;
    int w;
    int h;
};

// The output rectangle that source columns x0..x1 and rows y0..y1 (inclusive)
// touch: their blocks and the blended edges around them.
scale_box scaled_rect(const scale_plan& plan, int x0, int y0, int x1, int y1);

// Draws the output rectangle `r` (inside the picture) from the screen's
// colour numbers into pixels of `bytes_per_pixel` 2, 3 or 4, `pitch` bytes a
// row, whose (0, 0) is the output's upper left corner.
void scale_rect(const unsigned char* screen, const scale_plan& plan, const colour_table& colours,
                int bytes_per_pixel, unsigned char* pixels, int pitch, scale_box r);
