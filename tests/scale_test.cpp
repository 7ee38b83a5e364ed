// The window's scaler against a reference worked out pixel by pixel in
// floating point: at whole factors each screen pixel is a block of its own
// colour, exactly; at the other sizes of common screens each block's centre
// shows its pixel plainly, blocks differ in size by one output pixel at
// most, and a pixel that a block's edge crosses blends the two colours by
// their shares of it. Re-scaling only what changed gives the picture that
// scaling everything gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/device.h"
#include "platform/devices/sdl/sdl_internal.h"

namespace {

// A screen of pseudo-random colours: neighbours differ nearly everywhere,
// so every blend shows.
std::vector<unsigned char> noise_screen(unsigned seed) {
    std::vector<unsigned char> s(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
    for (unsigned char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<unsigned char>(seed >> 16 & 15);
    }
    return s;
}

// The share of each source pixel in one output pixel along one axis.
struct shares {
    int first = 0;
    double of_first = 1; // the next pixel has the rest
};

// The reference for output pixel j of a picture `m` long over `n` source
// pixels. Enlarged: the output pixel's coverage of the source pixels
// (at most two, as a source pixel is at least one output pixel long),
// except that the output pixel holding a source pixel's centre shows it
// plainly. Reduced: the two source pixels around its centre, by nearness.
shares reference_shares(int j, int n, int m) {
    double s = static_cast<double>(m) / n;
    if (m < n) {
        double c = (j + 0.5) / s - 0.5;
        c = std::clamp(c, 0.0, static_cast<double>(n - 1));
        int i = std::min(static_cast<int>(std::floor(c)), n - 1);
        return {i, 1 - (c - i)};
    }
    for (int i = 0; i < n; ++i) {
        if (static_cast<int>(std::floor((i + 0.5) * s)) == j) {
            return {i, 1};
        }
    }
    int i = std::min(static_cast<int>(std::floor(j / s)), n - 1);
    double inside = std::min((i + 1) * s, j + 1.0) - j; // of output pixel j in source pixel i
    return {i, std::clamp(inside, 0.0, 1.0)};
}

// The reference shares of every output pixel of an axis.
std::vector<shares> reference_axis(int n, int m) {
    std::vector<shares> out(static_cast<size_t>(m));
    for (int j = 0; j < m; ++j) {
        out[static_cast<size_t>(j)] = reference_shares(j, n, m);
    }
    return out;
}

unsigned channel(unsigned rgb, int c) {
    return rgb >> (16 - 8 * c) & 0xff;
}

struct scaled {
    int width;
    int height;
    scale_plan plan;
    std::vector<Uint32> pixels; // ARGB8888
};

SDL_PixelFormat* argb() {
    static SDL_PixelFormat* f = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    return f;
}

// The whole screen scaled into a black output of w x h.
std::unique_ptr<scaled> scale_all(const std::vector<unsigned char>& screen, int w, int h,
                                  bool whole) {
    auto out = std::make_unique<scaled>();
    out->width = w;
    out->height = h;
    plan_scale(w, h, whole, out->plan);
    out->pixels.assign(static_cast<size_t>(w) * h, 0xff000000u);
    colour_table colours = make_colour_table(argb(), 0);
    scale_box all = scaled_rect(out->plan, 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    scale_rect(screen.data(), out->plan, colours, 4,
               reinterpret_cast<unsigned char*>(out->pixels.data()), w * 4, all);
    return out;
}

Uint32 at(const scaled& s, int x, int y) {
    return s.pixels[static_cast<size_t>(y) * s.width + x];
}

// Channels of the picture further than `tolerance` from the reference blend
// of the screen pixels; the worst difference goes to `worst`.
size_t reference_differences(const scaled& s, const std::vector<unsigned char>& screen,
                             double tolerance, double& worst) {
    const scale_plan& p = s.plan;
    std::vector<shares> rx = reference_axis(SCREEN_WIDTH, p.x.length);
    std::vector<shares> ry = reference_axis(SCREEN_HEIGHT, p.y.length);
    size_t off = 0;
    worst = 0;
    for (int y = 0; y < p.y.length; ++y) {
        shares sy = ry[static_cast<size_t>(y)];
        for (int x = 0; x < p.x.length; ++x) {
            shares sx = rx[static_cast<size_t>(x)];
            Uint32 v = at(s, p.x.offset + x, p.y.offset + y);
            for (int ch = 0; ch < 3; ++ch) {
                double sum = 0;
                for (int b = 0; b < 2; ++b) {
                    for (int a = 0; a < 2; ++a) {
                        double w = (a == 0 ? sx.of_first : 1 - sx.of_first) *
                                   (b == 0 ? sy.of_first : 1 - sy.of_first);
                        if (w == 0) {
                            continue;
                        }
                        int px = std::min(sx.first + a, SCREEN_WIDTH - 1);
                        int py = std::min(sy.first + b, SCREEN_HEIGHT - 1);
                        unsigned rgb =
                            palette_rgb(screen[static_cast<size_t>(py) * SCREEN_WIDTH + px]);
                        sum += w * channel(rgb, ch);
                    }
                }
                double diff = std::fabs(channel(v & 0xffffff, ch) - sum);
                worst = std::max(worst, diff);
                off += diff > tolerance;
            }
        }
    }
    return off;
}

struct size_case {
    const char* what;
    int width;
    int height;
};

// Whole factors 1 to 6, then the screens of the non-whole factors.
const size_case sizes[] = {
    {"factor 1", 640, 480},
    {"factor 2", 1280, 960},
    {"factor 3", 1920, 1440},
    {"factor 4", 2560, 1920},
    {"factor 5", 3200, 2400},
    {"factor 6", 3840, 2880},
    {"1366 x 768, factor 1.6", 1366, 768},
    {"1280 x 800, factor 1.666...", 1280, 800},
    {"1600 x 900, factor 1.875", 1600, 900},
    {"1920 x 1080, factor 2.25", 1920, 1080},
    {"3840 x 2160, factor 4.5", 3840, 2160},
    {"a window of 1000 x 800", 1000, 800},
    {"a tall window of 700 x 1000", 700, 1000},
};

} // namespace

TEST(Scale, ThePictureIsTheLargestFourByThreeThatFitsCentredOnBlack) {
    struct expected {
        int width;
        int height;
        int picture_width;
        int picture_height;
    };
    const expected cases[] = {
        {1366, 768, 1024, 768},   {1280, 800, 1066, 800},   {1600, 900, 1200, 900},
        {1920, 1080, 1440, 1080}, {3840, 2160, 2880, 2160}, {1000, 800, 1000, 750},
        {640, 480, 640, 480},
    };
    std::vector<unsigned char> screen(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT, 15);
    for (const expected& e : cases) {
        SCOPED_TRACE(std::to_string(e.width) + " x " + std::to_string(e.height));
        auto s = scale_all(screen, e.width, e.height, false);
        EXPECT_EQ(s->plan.x.length, e.picture_width);
        EXPECT_EQ(s->plan.y.length, e.picture_height);
        // White exactly where the picture is, black around it.
        int left = (e.width - e.picture_width) / 2;
        int top = (e.height - e.picture_height) / 2;
        size_t wrong = 0;
        for (int y = 0; y < e.height; ++y) {
            for (int x = 0; x < e.width; ++x) {
                bool inside = x >= left && x < left + e.picture_width && y >= top &&
                              y < top + e.picture_height;
                wrong += at(*s, x, y) != (inside ? 0xffffffffu : 0xff000000u);
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(Scale, EveryPixelIsTheReferenceBlendAndEveryBlockCentreItsOwnColour) {
    std::vector<unsigned char> screen = noise_screen(7);
    for (const size_case& c : sizes) {
        SCOPED_TRACE(c.what);
        auto s = scale_all(screen, c.width, c.height, false);
        const scale_plan& p = s->plan;
        bool whole = p.x.length % SCREEN_WIDTH == 0 && p.y.length % SCREEN_HEIGHT == 0;
        // Shares are kept in 256ths: a channel may be off by two and a
        // half, but for whole factors, where nothing blends.
        double worst = 0;
        EXPECT_EQ(reference_differences(*s, screen, whole ? 0 : 2.5, worst), 0u)
            << "worst channel difference " << worst;

        // The centre of every block shows its pixel exactly.
        size_t centres_off = 0;
        for (int sy = 0; sy < SCREEN_HEIGHT; ++sy) {
            int y = static_cast<int>(std::floor((sy + 0.5) * p.y.length / double{SCREEN_HEIGHT}));
            for (int sx = 0; sx < SCREEN_WIDTH; ++sx) {
                int x =
                    static_cast<int>(std::floor((sx + 0.5) * p.x.length / double{SCREEN_WIDTH}));
                unsigned want = palette_rgb(screen[static_cast<size_t>(sy) * SCREEN_WIDTH + sx]);
                centres_off += (at(*s, p.x.offset + x, p.y.offset + y) & 0xffffff) != want;
            }
        }
        EXPECT_EQ(centres_off, 0u);
    }
}

// Along each axis, the output pixels that show one source pixel plainly
// number the same for every source pixel, or one more.
TEST(Scale, BlocksAreEvenAndOnlyTheirEdgesBlend) {
    for (const size_case& c : sizes) {
        SCOPED_TRACE(c.what);
        auto plan = std::make_unique<scale_plan>();
        plan_scale(c.width, c.height, false, *plan);
        for (const scale_axis* a : {&plan->x, &plan->y}) {
            std::vector<int> plain(static_cast<size_t>(a->source), 0);
            int blended_run = 0;
            for (int j = 0; j < a->length; ++j) {
                if (a->weight[j] == 0) {
                    ++plain[static_cast<size_t>(a->from[j])];
                    blended_run = 0;
                } else {
                    // A blend is one output pixel wide, between two plain
                    // blocks.
                    EXPECT_EQ(++blended_run, 1) << "at output pixel " << j;
                    EXPECT_LT(a->from[j] + 1, a->source);
                }
            }
            auto [fewest, most] = std::minmax_element(plain.begin(), plain.end());
            EXPECT_GE(*fewest, 1);
            EXPECT_LE(*most - *fewest, 1);
        }
    }
}

TEST(Scale, WholeFactorsKeepTheLargestWholeFactorCentred) {
    struct whole_case {
        int width;
        int height;
        int factor;
    };
    const whole_case cases[] = {
        {1366, 768, 1},  {1280, 800, 1}, {1600, 900, 1},  {1920, 1080, 2},
        {3840, 2160, 4}, {1000, 800, 1}, {2000, 2000, 3},
    };
    std::vector<unsigned char> screen = noise_screen(3);
    for (const whole_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto s = scale_all(screen, c.width, c.height, true);
        int f = c.factor;
        int left = (c.width - SCREEN_WIDTH * f) / 2;
        int top = (c.height - SCREEN_HEIGHT * f) / 2;
        EXPECT_EQ(s->plan.x.offset, left);
        EXPECT_EQ(s->plan.y.offset, top);
        size_t wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                int sx = (x - left) / f;
                int sy = (y - top) / f;
                bool inside = x >= left && y >= top && sx < SCREEN_WIDTH && sy < SCREEN_HEIGHT;
                unsigned want =
                    inside ? palette_rgb(screen[static_cast<size_t>(sy) * SCREEN_WIDTH + sx]) : 0;
                wrong += (at(*s, x, y) & 0xffffff) != want;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// Changing a few pixels and re-scaling only the output rectangle that their
// source rectangle touches (blocks and blended edges) gives the picture
// that re-scaling everything gives.
TEST(Scale, RescalingOnlyWhatChangedGivesTheWholePicture) {
    struct change {
        int x0, y0, x1, y1;
    };
    const change changes[] = {
        {0, 0, 31, 0},      {32, 17, 63, 17},     {608, 479, 639, 479},
        {12, 252, 13, 290}, {100, 100, 355, 300}, {5, 5, 5, 5},
    };
    colour_table colours = make_colour_table(argb(), 0);
    for (const size_case& c : sizes) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> screen = noise_screen(11);
        auto partial = scale_all(screen, c.width, c.height, false);
        unsigned seed = 5;
        for (const change& ch : changes) {
            for (int y = ch.y0; y <= ch.y1; ++y) {
                for (int x = ch.x0; x <= ch.x1; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    screen[static_cast<size_t>(y) * SCREEN_WIDTH + x] =
                        static_cast<unsigned char>(seed >> 16 & 15);
                }
            }
            scale_box r = scaled_rect(partial->plan, ch.x0, ch.y0, ch.x1, ch.y1);
            scale_rect(screen.data(), partial->plan, colours, 4,
                       reinterpret_cast<unsigned char*>(partial->pixels.data()), c.width * 4, r);
        }
        auto whole = scale_all(screen, c.width, c.height, false);
        size_t differ = 0;
        for (size_t i = 0; i < whole->pixels.size(); ++i) {
            differ += whole->pixels[i] != partial->pixels[i];
        }
        EXPECT_EQ(differ, 0u);
    }
}

TEST(Scale, SmallerThanTheScreenEachPixelBlendsTheTwoAroundItsCentre) {
    std::vector<unsigned char> screen = noise_screen(9);
    for (size_case c : {size_case{"320 x 240", 320, 240}, size_case{"253 x 190", 253, 190},
                        size_case{"500 x 400", 500, 400}}) {
        SCOPED_TRACE(c.what);
        auto s = scale_all(screen, c.width, c.height, false);
        const scale_plan& p = s->plan;
        EXPECT_LE(p.x.length, c.width);
        EXPECT_LE(p.y.length, c.height);
        EXPECT_TRUE(p.x.length == c.width || p.y.length == c.height);
        double worst = 0;
        EXPECT_EQ(reference_differences(*s, screen, 2.5, worst), 0u)
            << "worst channel difference " << worst;
    }
}

// Surfaces of three and two bytes a pixel get the same picture in their own
// formats.
TEST(Scale, NarrowerPixelFormatsGetTheSamePicture) {
    std::vector<unsigned char> screen = noise_screen(13);
    const int w = 1366, h = 768;
    auto wide = scale_all(screen, w, h, false);
    for (Uint32 format_name : {SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_RGB565}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format_name));
        SDL_PixelFormat* format = SDL_AllocFormat(format_name);
        ASSERT_NE(format, nullptr);
        int bpp = format->BytesPerPixel;
        std::vector<unsigned char> out(static_cast<size_t>(w) * h * bpp, 0);
        scale_box all = scaled_rect(wide->plan, 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        scale_rect(screen.data(), wide->plan, make_colour_table(format, 0), bpp, out.data(),
                   w * bpp, all);
        // Five bits a channel: the colour and the blend each lose up to one
        // step of 8 to truncation.
        int tolerance = bpp == 2 ? 16 : 0;
        size_t off = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Uint32 v = 0;
                std::memcpy(&v, &out[(static_cast<size_t>(y) * w + x) * bpp],
                            static_cast<size_t>(bpp));
                Uint8 rgb[3];
                SDL_GetRGB(v, format, &rgb[0], &rgb[1], &rgb[2]);
                Uint32 want = at(*wide, x, y);
                for (int ch = 0; ch < 3; ++ch) {
                    off += std::abs(static_cast<int>(rgb[ch]) -
                                    static_cast<int>(channel(want & 0xffffff, ch))) > tolerance;
                }
            }
        }
        EXPECT_EQ(off, 0u);
        SDL_FreeFormat(format);
    }
}
