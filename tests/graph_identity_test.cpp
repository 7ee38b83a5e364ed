// The plotter's shortcuts change nothing: every curve, with its dots, over the
// grid and over the slots plotted before it, leaves the same screen, the same
// record of changed blocks, the same drawing colour and the same tones as the
// plain loop that draws every one of its segments, at every zoom.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/device.h"
#include "platform/screen/graphics.h"
#include "plot/graph.h"
#include "plot/grid.h"
#include "shell/status.h"
#include "support/harness.h"

namespace {

const coord MID{440.0f, 210.0f};

// The curve as the plain loop draws it: two values for every x a hundredth
// of a pixel apart, one thick segment whenever both lie in the band.
void every_segment(values vals, coord center, float zoom, short color) {
    const float step = 0.01f / zoom;
    quick_help("Graphing...");
    const float end = 180.0f / zoom;
    for (float x = -180.0f / zoom; x < end; x = x + step) {
        const double xnext = static_cast<double>(x) + static_cast<double>(step);
        const float y = -equation_value(vals, x);
        const float yy = -equation_value(vals, xnext);
        const double yz = static_cast<double>(y) * zoom;
        const double yyz = static_cast<double>(yy) * zoom;
        if (yz >= -180 && yz <= 180 && yyz >= -180 && yyz <= 180) {
            setcolor(color);
            setlinestyle(0, 0, 3);
            line(static_cast<int>(static_cast<double>(x) * zoom + center.x),
                 static_cast<int>(yz + center.y), static_cast<int>(xnext * zoom + center.x),
                 static_cast<int>(yyz + center.y));
        }
    }
}

struct outcome {
    picture screen;
    std::vector<screen_blocks> changed;
    int colour = -1;
    std::vector<tone> tones;
};

outcome take() {
    outcome o;
    o.screen = shown_screen();
    o.changed.assign(SCREEN_HEIGHT, 0);
    screen_take_changed_blocks(o.changed.data());
    o.colour = getcolor();
    o.tones = recorded_tones();
    return o;
}

// A fresh screen with the grid at this zoom, the same message on the status
// line and its record of changes taken, the drawing colour left at a value no
// curve uses.
void fresh_grid(float zoom) {
    open_screen();
    draw_grid(MID, zoom);
    number_grid(MID, static_cast<short>(zoom));
    quick_help_forget();
    quick_help("Graph All");
    setcolor(7);
    std::vector<screen_blocks> skip(SCREEN_HEIGHT);
    screen_take_changed_blocks(skip.data());
}

void expect_same(const outcome& got, const outcome& want, const std::string& what) {
    EXPECT_EQ(picture_diff(got.screen, want.screen), "") << what;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        EXPECT_EQ(got.changed[y], want.changed[y]) << what << " row " << y;
    }
    EXPECT_EQ(got.colour, want.colour) << what;
    EXPECT_EQ(got.tones, want.tones) << what;
}

// Every power the parser takes (none, whole, large, negative, fractional),
// negative and fractional coefficients, steep and flat curves, curves that
// leave the band and come back, undefined halves and poles.
const char* const EQUATIONS[] = {
    "x",          "x0",       "x1",       "x2",      "x3",          "x4",         "x5",
    "x6",         "x7",       "x8",       "x9",      "x10",         "x13",        "x99",
    "x999999999", "x-1",      "x-2",      "x-3",     "x-0.5",       "x0.5",       "x1.5",
    "x.3",        "x2.5",     "x0.0001",  "-x2",     "-x3+x",       "-2x2+3x-5",  "0.5x3+x",
    "2x2+3x-5",   "-.5x2-.5", "1000x",    "-250x+3", "99x9",        "0.001x2",    "0.0001x",
    "5",          "0",        "-8.9",     "180",     "x2-5",        "0.1x3-2x",   "x4-5x2+4",
    "-x4+9x2-1",  "3x-0.5+1", "x1.2.3-2", "-.x2",    "x-1-.001x+1", "123456789x",
};
constexpr int EQUATION_COUNT = sizeof EQUATIONS / sizeof EQUATIONS[0];

class EveryZoom : public testing::TestWithParam<int> {};

// Each equation alone, plotted as a New Graph plots it: curve, then dots.
TEST_P(EveryZoom, EachCurveAndItsDotsAsEverySegmentDrawsThem) {
    const auto zoom = static_cast<float>(GetParam());
    for (int e = 0; e < EQUATION_COUNT; ++e) {
        const values vals = get_values(EQUATIONS[e]);
        const auto colour = static_cast<short>(14 - e % SLOT_COUNT);
        fresh_grid(zoom);
        every_segment(vals, MID, zoom, colour);
        draw_dots(vals, MID, zoom, RED);
        const outcome want = take();
        fresh_grid(zoom);
        draw_graph(vals, MID, zoom, colour);
        draw_dots(vals, MID, zoom, RED);
        expect_same(take(), want,
                    std::string(EQUATIONS[e]) + " at zoom " + std::to_string(GetParam()));
    }
}

// Graph All over six slots at a time: later curves over earlier ones, each
// slot in its own colour.
TEST_P(EveryZoom, GraphAllAsEverySegmentDrawsIt) {
    const auto zoom = static_cast<float>(GetParam());
    for (int first = 0; first < EQUATION_COUNT; first += SLOT_COUNT) {
        std::string names;
        for (int k = 0; k < SLOT_COUNT; ++k) {
            const char* text = EQUATIONS[(first + k) % EQUATION_COUNT];
            std::strcpy(equations(k), text);
            names += std::string(text) + " ";
        }
        fresh_grid(zoom);
        for (int k = 0; k < SLOT_COUNT; ++k) {
            const values vals = get_values(equations(k));
            every_segment(vals, MID, zoom, static_cast<short>(slot_bright(k)));
            draw_dots(vals, MID, zoom, RED);
        }
        const outcome want = take();
        fresh_grid(zoom);
        graph_all(MID, static_cast<short>(zoom));
        expect_same(take(), want, names + "at zoom " + std::to_string(GetParam()));
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, EveryZoom,
                         testing::Values(1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 18, 20, 30, 36, 45, 60,
                                         90, 180));

} // namespace
