// The coordinate grid at every allowed zoom, and clearing the plot area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/graphics.h"
#include "plot/grid.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/screens.h"

namespace {

struct zoom_case {
    int zoom;
    int n;    // numbers run from -n to n - 1 and n to -n + 1; 0: none
    int size; // font 2 size of the numbers
};

// The grid as it must look: grey lines every zoom pixels over the square
// (260, 30)-(620, 390), white axes through (440, 210), the script letters,
// then the light green numbers on top.
picture expected_grid(const zoom_case& c) {
    std::vector<char> letters = ink_of(5, 2, {{437, -5, "y"}, {245, 190, "x"}});
    std::vector<text_at> numbers;
    for (int v = -c.n; v < c.n; ++v) {
        numbers.push_back({262 + (v + c.n) * c.zoom, 210, std::to_string(v)});
    }
    for (int v = c.n; v > -c.n; --v) {
        numbers.push_back({442, 30 + (c.n - v) * c.zoom, std::to_string(v)});
    }
    std::vector<char> digits = ink_of(2, c.size, numbers);

    picture p(640 * 480, 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            size_t i = size_t(y) * 640 + x;
            bool in_square = x >= 260 && x <= 620 && y >= 30 && y <= 390;
            if (in_square && ((x - 260) % c.zoom == 0 || (y - 30) % c.zoom == 0)) {
                p[i] = 7;
            }
            if (in_square && (x == 440 || y == 210)) {
                p[i] = 15;
            }
            if (letters[i]) {
                p[i] = 15;
            }
            if (digits[i]) {
                p[i] = 10;
            }
        }
    }
    return p;
}

} // namespace

TEST(Grid, EveryAllowedZoom) {
    const zoom_case cases[] = {
        {1, 0, 0},  {2, 0, 0},   {3, 0, 0},   {4, 0, 0},   {5, 0, 0},   {6, 0, 0},
        {9, 0, 0},  {10, 18, 1}, {12, 15, 1}, {15, 12, 1}, {18, 10, 1}, {20, 9, 2},
        {30, 6, 2}, {36, 5, 2},  {45, 4, 2},  {60, 3, 2},  {90, 2, 2},  {180, 1, 2},
    };
    for (const auto& c : cases) {
        picture want = expected_grid(c);
        open_screen();
        coord axis = draw_grid(coord{440.0f, 210.0f}, float(c.zoom));
        EXPECT_EQ(axis.x, 440.0f) << "zoom " << c.zoom;
        EXPECT_EQ(axis.y, 210.0f) << "zoom " << c.zoom;
        EXPECT_EQ(picture_diff(shown_screen(), want), "") << "zoom " << c.zoom;
    }
}

TEST(Grid, ZoomTwentyLinesAxesAndNumbers) {
    open_screen();
    draw_grid(coord{440.0f, 210.0f}, 20.0f);
    picture p = shown_screen();
    // Lines at 260, 280, ..., 620 and 30, 50, ..., 390 (checked away from the
    // numbers and letters); nothing between them.
    for (int k = 0; k <= 18; ++k) {
        EXPECT_EQ(at(p, 260 + 20 * k, 100), k == 9 ? 15 : 7) << k;
        EXPECT_EQ(at(p, 300, 30 + 20 * k), k == 9 ? 15 : 7) << k;
        EXPECT_EQ(at(p, 270 + 20 * std::min(k, 17), 40 + 20 * std::min(k, 17)), 0) << k;
    }
    EXPECT_EQ(count_colour(p, 440, 30, 440, 390, 15), 361);
    // The x axis carries the numbers' tops, so it is white or green.
    EXPECT_EQ(count_colour(p, 260, 210, 620, 210, 15) + count_colour(p, 260, 210, 620, 210, 10),
              361);
    // No 9 at the right end of the x axis, no -9 at the bottom of the y axis.
    EXPECT_EQ(count_colour(p, 621, 205, 639, 240, 10), 0);
    EXPECT_EQ(count_colour(p, 441, 391, 480, 420, 10), 0);
    EXPECT_GT(count_colour(p, 602, 211, 619, 230, 10), 0);
    EXPECT_GT(count_colour(p, 442, 370, 470, 389, 10), 0);
}

TEST(ClearGraph, BlanksExactlyThePlotArea) {
    open_screen();
    quick_help_draw();
    setfillstyle(1, 13);
    bar(0, 0, 639, 419);
    clear_graph(coord{440.0f, 210.0f});
    picture p = shown_screen();
    EXPECT_EQ(count_colour(p, 255, 25, 625, 395, 0), 371 * 371);
    EXPECT_EQ(count_colour(p, 0, 0, 639, 419, 13), 640 * 420 - 371 * 371);

    // The status line says what happened.
    picture want = status_bar_with("Clearing Graph...");
    for (int y = 420; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(at(p, x, y), at(want, x, y)) << x << "," << y;
        }
    }
}
