// Curve plotting: the curves, their whole-number dots and graph_all, read
// off the headless screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "equations/slots.h"
#include "platform/screen/graphics.h"
#include "plot/graph.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/panel.h"
#include "support/screens.h"

namespace {

const coord MID{440.0f, 210.0f};
// Rows above the status bar: everything plotted lies here.
const int PLOT_BOTTOM = 424;

int non_black(const picture& p, int left, int top, int right, int bottom) {
    int total = 0;
    for (int c = 1; c < 16; ++c) {
        total += count_colour(p, left, top, right, bottom, c);
    }
    return total;
}

// Pixels of one radius-1 dot drawn with the thick line style.
int dot_size() {
    open_screen();
    setcolor(4);
    setlinestyle(0, 0, 3);
    circle(100, 100, 1);
    return count_colour(shown_screen(), 0, 0, 639, 479, 4);
}

// A solid red dot 5 pixels across centred on (x, y).
bool is_dot(const picture& p, int x, int y) {
    const int offsets[][2] = {{0, 0},  {-1, 0}, {1, 0},  {0, -1}, {0, 1},
                              {-2, 0}, {2, 0},  {0, -2}, {0, 2}};
    for (const auto& o : offsets) {
        if (at(p, x + o[0], y + o[1]) != 4) {
            return false;
        }
    }
    return true;
}

picture plot(values v, float zoom, bool curve, bool dots) {
    open_screen();
    if (curve) {
        draw_graph(v, MID, zoom, 14);
    }
    if (dots) {
        draw_dots(v, MID, zoom, 4);
    }
    return shown_screen();
}

TEST(Dots, MarkTheWholeNumberPointsInsideTheBand) {
    struct dots_case {
        values v;
        float zoom;
        std::vector<int> xs; // whole x that carry a dot
    };
    const dots_case cases[] = {
        {{0, 1, 2, 1}, 20, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4}},
        {{1, 2, 0, 0}, 20, {-3, -2, -1, 0, 1, 2, 3}},
        {{1, 0.5f, 0, 0}, 20, {0, 1, 4, 9}},
        {{0, 1, 0, 100}, 20, {}},
        {{0, 1, 0.5f, 0}, 20, {-8, -6, -4, -2, 0, 2, 4, 6, 8}},
        {{0, 1, 0, 0}, 180, {-1, 0, 1}},
        {{0, 1, 0, 0}, 20, {-9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    const int dot = dot_size();
    ASSERT_GE(dot, 13);
    for (const dots_case& dc : cases) {
        const picture p = plot(dc.v, dc.zoom, false, true);
        SCOPED_TRACE(testing::Message() << "(" << dc.v.a << ", " << dc.v.pow << ", " << dc.v.b
                                        << ", " << dc.v.c << ") zoom " << dc.zoom);
        EXPECT_EQ(count_colour(p, 0, 0, 639, PLOT_BOTTOM, 4), dot * static_cast<int>(dc.xs.size()));
        EXPECT_EQ(non_black(p, 0, 0, 639, PLOT_BOTTOM), dot * static_cast<int>(dc.xs.size()));
        for (int x : dc.xs) {
            const double f = dc.v.a * std::pow(x, dc.v.pow) + dc.v.b * x + dc.v.c;
            const int sx = 440 + static_cast<int>(x * dc.zoom);
            const int sy = 210 - static_cast<int>(f * dc.zoom);
            EXPECT_TRUE(is_dot(p, sx, sy)) << "x = " << x;
        }
    }
}

TEST(Curve, StaysInsideTheBandAndRunsUnbroken) {
    struct curve_case {
        values v;
        // Every pixel of the curve lies in this box, and every column from
        // first_col to last_col holds some of it.
        int left, top, right, bottom;
        int first_col, last_col;
        // Points the curve passes through.
        std::vector<std::pair<int, int>> on;
    };
    const curve_case cases[] = {
        // y = 2x + 1 from (340, 390) to (520, 30).
        {{0, 1, 2, 1},
         339,
         29,
         521,
         391,
         341,
         519,
         {{340, 390}, {440, 190}, {350, 370}, {519, 32}}},
        // The parabola from (380, 30) down to (440, 210) and up to (500, 30).
        {{1, 2, 0, 0},
         379,
         29,
         501,
         211,
         381,
         499,
         {{380, 30}, {440, 210}, {410, 165}, {470, 165}}},
        // The square root: nothing left of the y axis, up to x = 9.
        {{1, 0.5f, 0, 0}, 439, 148, 621, 211, 441, 619, {{460, 190}, {520, 170}, {615, 150}}},
    };
    for (const curve_case& cc : cases) {
        SCOPED_TRACE(testing::Message() << "(" << cc.v.a << ", " << cc.v.pow << ", " << cc.v.b
                                        << ", " << cc.v.c << ")");
        const picture p = plot(cc.v, 20, true, false);
        const int inside = count_colour(p, cc.left, cc.top, cc.right, cc.bottom, 14);
        EXPECT_GT(inside, 0);
        EXPECT_EQ(non_black(p, 0, 0, 639, PLOT_BOTTOM), inside);
        for (int col = cc.first_col; col <= cc.last_col; ++col) {
            EXPECT_GT(count_colour(p, col, 0, col, PLOT_BOTTOM, 14), 0) << "column " << col;
        }
        for (const auto& [x, y] : cc.on) {
            EXPECT_GT(count_colour(p, x - 1, y - 1, x + 1, y + 1, 14), 0) << x << "," << y;
        }
    }
}

TEST(Curve, SkipsUndefinedAndHugeValuesWithoutDrawingOutsideTheBand) {
    const values cases[] = {
        {0, 1, 0, 100},          // a line 2000 pixels above the centre
        {1, -1, 0, 0},           // 1/x, infinite at 0
        {1, 0.5f, 0, 0},         // undefined for x < 0
        {3e38f, 3, 0, 0},        // beyond the float range away from 0
        {1, -0.5f, 0, -3.4e38f}, // undefined left, far below the band right
    };
    for (const values& v : cases) {
        const picture p = plot(v, 20, true, true);
        EXPECT_EQ(non_black(p, 0, 0, 639, 27), 0) << v.a << " " << v.pow;
        EXPECT_EQ(non_black(p, 0, 393, 639, PLOT_BOTTOM), 0) << v.a << " " << v.pow;
    }
    EXPECT_EQ(non_black(plot({0, 1, 0, 100}, 20, true, true), 0, 0, 639, PLOT_BOTTOM), 0);
}

TEST(Curve, ShowsBothMessagesEvenWhenNothingIsDrawn) {
    auto bar_diff = [](const picture& a, const picture& b) {
        return picture_diff(a, b, 8, 428, 632, 452);
    };
    const picture graphing = status_bar_with("Graphing...");
    const picture plotting = status_bar_with("Plotting points...");
    ASSERT_NE(bar_diff(graphing, plotting), "");

    const values far{0, 1, 0, 100};
    open_screen();
    quick_help_draw();
    draw_graph(far, MID, 20, 14);
    EXPECT_EQ(bar_diff(shown_screen(), graphing), "");
    draw_dots(far, MID, 20, 4);
    EXPECT_EQ(bar_diff(shown_screen(), plotting), "");
    EXPECT_EQ(non_black(shown_screen(), 0, 0, 639, PLOT_BOTTOM), 0);
}

TEST(GraphAll, DrawsEachSlotInItsColourWithRedDots) {
    clear_slots();
    std::strcpy(equations(3), "x");
    open_screen();
    graph_all(MID, 20);
    const picture p = shown_screen();
    const int cyan = count_colour(p, 0, 0, 639, PLOT_BOTTOM, 11);
    EXPECT_GT(cyan, 0);
    EXPECT_EQ(count_colour(p, 0, 0, 639, PLOT_BOTTOM, 4), 19 * dot_size());
    EXPECT_EQ(non_black(p, 0, 0, 639, PLOT_BOTTOM), cyan + 19 * dot_size());
    EXPECT_GT(count_colour(p, 529, 119, 531, 121, 11), 0); // (4.5, 4.5)
    EXPECT_TRUE(is_dot(p, 440, 210));
}

TEST(GraphAll, LaterSlotsDrawOverEarlierOnesCurveThenDots) {
    // Slot 1 runs a hair above slot 0's curve, through its dots, with no
    // whole-number points of its own; slot 4 crosses both.
    clear_slots();
    std::strcpy(equations(0), "x");
    std::strcpy(equations(1), "x.0001");
    std::strcpy(equations(4), "-x2+4");
    open_screen();
    graph_all(MID, 20);
    const picture all = shown_screen();

    // The same picture laid down layer by layer: curve, then dots, per slot.
    const struct {
        values v;
        short colour;
    } layers[] = {{{0, 1, 1, 0}, 14}, {{0, 1, 1, 0.0001f}, 13}, {{-1, 2, 0, 4}, 10}};
    picture expected(all.size(), 0);
    for (const auto& layer : layers) {
        for (bool dots : {false, true}) {
            open_screen();
            if (dots) {
                draw_dots(layer.v, MID, 20, 4);
            } else {
                draw_graph(layer.v, MID, 20, layer.colour);
            }
            const picture one = shown_screen();
            for (size_t i = 0; i < one.size(); ++i) {
                if (one[i] != 0) {
                    expected[i] = one[i];
                }
            }
        }
    }
    EXPECT_EQ(picture_diff(all, expected, 0, 0, 639, PLOT_BOTTOM), "");
    // Slot 1's curve covers the centres of slot 0's dots.
    EXPECT_EQ(at(all, 460, 190), 13);
    EXPECT_EQ(count_colour(all, 0, 0, 639, PLOT_BOTTOM, 14), 0);
}

TEST(GraphAll, EmptySlotsDrawNothingAndLeaveTheStatusLine) {
    clear_slots();
    open_screen();
    quick_help_draw();
    const picture before = shown_screen();
    graph_all(MID, 20);
    EXPECT_EQ(shown_screen(), before);
}

} // namespace
