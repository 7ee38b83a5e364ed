// The main menu: the panel, the blinking highlight, the keys and the
// dispatch of Enter.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "plot/grid.h"
#include "shell/menu.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/screens.h"

namespace {

menu_table opt = {{"New Graph", "Graph All", "Clear Graph"}, {"Roots", "Zoom", "Values"}};

const char* const hints[2][3] = {
    {"Press here to Enter and Graph a New equation or Edit an existing one.",
     "Press here to Graph All the entered equations.", "Press here to Clear the Graph."},
    {"Press here to see the Root(s) of an equation.",
     "Press here to Zoom in/out. Makes the grid smaller or larger.",
     "Press here to view the Values, plotting points of an equation."}};

// The menu's units in the menu font, and the pixel edges they give.
struct geometry {
    float w, h;
    int col_x[3]; // cell edges left to right
    int row_y[4]; // cell edges top to bottom
    int right, bottom;
};

geometry menu_geometry() {
    open_screen();
    settextstyle(2, 0, 6);
    geometry g{};
    g.w = float(textwidth("X"));
    g.h = float(textheight("X"));
    for (int c = 0; c < 3; ++c) {
        g.col_x[c] = int(10.0f + 12.0f * g.w * float(c));
    }
    for (int r = 0; r < 4; ++r) {
        g.row_y[r] = int(float(250.0 + 1.7 * g.h * r));
    }
    g.right = int(10.0f + 24.0f * g.w);
    g.bottom = int(float(250.0 + 5.1 * g.h));
    return g;
}

struct rect {
    int l, t, r, b;
};

// The two rectangles of the highlight of a cell.
std::vector<rect> highlight_rects(const geometry& g, int col, int row) {
    rect outer{int(10.0f + 12.0f * g.w * float(col) + 2.0f),
               int(float(250.0 + 1.7 * g.h * row + 2.0)),
               int(10.0f + 12.0f * g.w * float(col + 1) - 2.0f),
               int(float(250.0 + 1.7 * g.h * (row + 1) - 2.0))};
    return {outer, {outer.l + 1, outer.t + 1, outer.r - 1, outer.b - 1}};
}

bool on_highlight(const geometry& g, int col, int row, int x, int y) {
    for (const rect& r : highlight_rects(g, col, row)) {
        if (on_rect(x, y, r.l, r.t, r.r, r.b)) {
            return true;
        }
    }
    return false;
}

// The one colour of every highlight pixel of a cell, or -1 when mixed.
int highlight_colour(const picture& p, const geometry& g, int col, int row) {
    std::set<int> seen;
    for (int y = 240; y < 430; ++y) {
        for (int x = 0; x < 260; ++x) {
            if (on_highlight(g, col, row, x, y)) {
                seen.insert(at(p, x, y));
            }
        }
    }
    return seen.size() == 1 ? *seen.begin() : -1;
}

// Blue pixels that are not part of the given cell's highlight.
int stray_blue(const picture& p, const geometry& g, int col, int row) {
    int n = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            n += at(p, x, y) == 1 && !on_highlight(g, col, row, x, y);
        }
    }
    return n;
}

// The panel as it must look: red frame with a dark shadow and white outline,
// yellow cells, each label black, brown and yellow from 2 pixels down-right
// to the face.
picture expected_panel(const geometry& g) {
    picture p(640 * 480, 0);
    auto paint_rect = [&](int l, int t, int r, int b, int c) {
        for (int y = t; y <= b; ++y) {
            for (int x = l; x <= r; ++x) {
                if (on_rect(x, y, l, t, r, b)) {
                    p[size_t(y) * 640 + x] = static_cast<unsigned char>(c);
                }
            }
        }
    };
    for (int y = 250; y <= g.bottom; ++y) {
        for (int x = 10; x <= g.right; ++x) {
            p[size_t(y) * 640 + x] = 4;
        }
    }
    paint_rect(11, 251, g.right + 1, g.bottom + 1, 8);
    paint_rect(10, 250, g.right, g.bottom, 15);
    for (int col = 0; col < 2; ++col) {
        for (int row = 0; row < 3; ++row) {
            paint_rect(g.col_x[col], g.row_y[row], g.col_x[col + 1], g.row_y[row + 1], 14);
            open_screen();
            settextstyle(2, 0, 6);
            int x0 = g.col_x[col] + int(12.0f * g.w) / 2 - textwidth(opt[col][row]) / 2;
            int y0 = g.row_y[row];
            const int layers[3][2] = {{2, 0}, {1, 6}, {0, 14}};
            for (const auto& layer : layers) {
                // The label's ink in the menu font, drawn alone at the layer's place.
                std::vector<char> ink =
                    ink_of(2, 6, {{x0 + layer[0], y0 + layer[0], opt[col][row]}});
                for (size_t i = 0; i < ink.size(); ++i) {
                    if (ink[i]) {
                        p[i] = static_cast<unsigned char>(layer[1]);
                    }
                }
            }
        }
    }
    return p;
}

// Runs the selection loop from a fresh panel until the script is used up.
picture run_select(const char* keys, int second, int hundredths, unsigned settle) {
    open_screen();
    quick_help_draw();
    settextstyle(2, 0, 6);
    box cell00 = draw_options(opt);
    headless_set_clock(12, 0, second, hundredths);
    headless_set_settle(settle);
    load_keys(keys);
    headless_throw_at_end(true);
    EXPECT_THROW(options_select(cell00, opt), headless_script_end);
    headless_throw_at_end(false);
    return shown_screen();
}

} // namespace

TEST(MenuPanel, FrameCellsAndRaisedLabels) {
    geometry g = menu_geometry();
    ASSERT_LE(10 + 24 * g.w, 250);
    ASSERT_LE(250 + 5.1 * g.h, 425);
    for (const auto& column : opt) {
        for (const char* label : column) {
            ASSERT_LT(textwidth(label), 12 * g.w) << label;
        }
    }
    picture want = expected_panel(g);

    open_screen();
    settextstyle(2, 0, 6);
    box cell00 = draw_options(opt);
    EXPECT_EQ(cell00.top.x, 10.0f);
    EXPECT_EQ(cell00.top.y, 250.0f);
    EXPECT_EQ(cell00.bot.x, 10.0f + 12.0f * g.w);
    EXPECT_EQ(cell00.bot.y, float(250.0 + 1.7 * g.h));
    EXPECT_EQ(picture_diff(shown_screen(), want), "");
}

TEST(MenuHighlight, BlinksHiddenATenthShownThreeTenths) {
    struct blink_case {
        int second, hundredths;
        unsigned settle;
        bool shown;
    };
    const blink_case cases[] = {
        {30, 0, 50, false},  {30, 0, 150, true},  {30, 0, 390, true},   {30, 0, 450, false},
        {30, 0, 600, true},  {59, 80, 150, true}, {59, 80, 250, false}, // the wrap 59 -> 0
        {59, 80, 400, true},
    };
    geometry g = menu_geometry();
    for (const auto& c : cases) {
        picture p = run_select("", c.second, c.hundredths, c.settle);
        std::string name = std::to_string(c.second) + "." + std::to_string(c.hundredths) + " + " +
                           std::to_string(c.settle) + " ms";
        EXPECT_EQ(highlight_colour(p, g, 0, 0), c.shown ? 1 : 4) << name;
        EXPECT_EQ(stray_blue(p, g, 0, 0), 0) << name;
        EXPECT_EQ(picture_diff(p, status_bar_with(hints[0][0]), 0, 425, 639, 451), "") << name;
    }
}

TEST(MenuKeys, MovesBeepsAndHints) {
    struct key_case {
        const char* keys;
        int status;
        int col, row; // the cell selected at the end
        int beeps;
    };
    const key_case cases[] = {
        {"<Down>", 100, 0, 1, 1},
        {"<Right>", 100, 1, 0, 1},
        {"<Down><Down><Right>", 100, 1, 2, 3}, // Clear Graph, then Right: Values
        {"<Right><Down>", 100, 1, 1, 2},       // Roots, then Down: Zoom
        {"<Up>", 100, 0, 0, 0},                // off the table: nothing at all
        {"<Left>", 100, 0, 0, 0},
        {"<Down><Down><Down>", 100, 0, 2, 2},
        {"<Right><Right>", 100, 1, 0, 1},
        {"<Right><Down><Down><Down><Right>", 100, 1, 2, 3},
        {"<PgUp>", 100, 0, 0, 1}, // unhandled extended keys beep and stay
        {"<Right><F2>", 100, 1, 0, 2},
        {"aZ7 0<Bksp><Tab>", 100, 0, 0, 0}, // other keys are ignored
        {"<Down><Esc>", 0, 0, 1, 1},
    };
    geometry g = menu_geometry();
    for (const auto& c : cases) {
        replay_run r = run_replay(c.keys);
        EXPECT_EQ(r.status, c.status) << c.keys << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.keys;
        EXPECT_EQ(r.tones, std::vector<tone>(size_t(c.beeps), tone{750, 50})) << c.keys;
        ASSERT_EQ(r.screen.size(), size_t(640 * 480)) << c.keys;
        EXPECT_EQ(picture_diff(r.screen, status_bar_with(hints[c.col][c.row]), 0, 425, 639, 451),
                  "")
            << c.keys;
        int shown = highlight_colour(r.screen, g, c.col, c.row);
        EXPECT_TRUE(shown == 1 || shown == 4) << c.keys;
        EXPECT_EQ(stray_blue(r.screen, g, c.col, c.row), 0) << c.keys;
    }
}

// The menu's pixels from a picture, the rest black.
picture menu_part(const picture& p, const geometry& g) {
    picture m(640 * 480, 0);
    for (int y = 250; y <= g.bottom + 1; ++y) {
        for (int x = 10; x <= g.right + 1; ++x) {
            m[size_t(y) * 640 + x] = p[size_t(y) * 640 + x];
        }
    }
    return m;
}

TEST(MenuKeys, TheHighlightLeavesEveryLabelWhole) {
    geometry g = menu_geometry();
    picture panel = menu_part(expected_panel(g), g);
    // Each walk visits every cell and ends on the one given.
    struct {
        const char* keys;
        int col, row;
    } walks[] = {{"<Down><Down><Right><Up><Up><Left>", 0, 0},
                 {"<Right><Down><Down><Left><Up>", 0, 1},
                 {"<Down><Down><Right><Up><Up><Left><Right><Down><Down>", 1, 2}};
    for (const auto& w : walks) {
        replay_run r = run_replay(w.keys);
        ASSERT_EQ(r.screen.size(), size_t(640 * 480)) << w.keys;
        // only the selected cell's highlight, shown or hidden, differs
        EXPECT_EQ(differences_but_blink(menu_part(r.screen, g), panel), 0u) << w.keys;
        EXPECT_EQ(stray_blue(r.screen, g, w.col, w.row), 0) << w.keys;
    }
}

TEST(MenuPanel, LabelsKeepClearOfTheHighlight) {
    // Inside the highlight's inner rectangle, the ring of pixels next to it
    // is red: no layer of a label touches the highlight.
    geometry g = menu_geometry();
    picture panel = expected_panel(g);
    for (int col = 0; col < 2; ++col) {
        for (int row = 0; row < 3; ++row) {
            rect in = highlight_rects(g, col, row)[1];
            int touching = 0;
            for (int y = in.t + 1; y <= in.b - 1; ++y) {
                for (int x = in.l + 1; x <= in.r - 1; ++x) {
                    touching += on_rect(x, y, in.l + 1, in.t + 1, in.r - 1, in.b - 1) &&
                                at(panel, x, y) != 4;
                }
            }
            EXPECT_EQ(touching, 0) << opt[col][row];
        }
    }
}

TEST(MenuKeys, RebuildKeepsTheSelectedCell) {
    geometry g = menu_geometry();
    picture panel = expected_panel(g);
    int l = g.col_x[0] + 1, t = g.row_y[0] + 1, r = g.col_x[1] - 1, b = g.row_y[1] - 1;
    // A rebuild (F5, or leaving the help) draws the whole screen afresh,
    // black background and panel included, with the same cell.
    for (const char* keys : {"<Down><F5>", "<Down><F1><Esc>"}) {
        replay_run rebuilt = run_replay(keys);
        EXPECT_EQ(rebuilt.status, 100) << keys;
        ASSERT_FALSE(rebuilt.tones.empty()) << keys;
        EXPECT_EQ(rebuilt.tones[0], (tone{750, 50})) << keys;
        EXPECT_EQ(picture_diff(rebuilt.screen, panel, l, t, r, b), "") << keys;
        EXPECT_EQ(picture_diff(rebuilt.screen, status_bar_with(hints[0][1]), 0, 425, 639, 451), "")
            << keys;
        EXPECT_EQ(count_colour(rebuilt.screen, 0, 400, 8, 479, 0), 9 * 80) << keys;
        EXPECT_EQ(at(rebuilt.screen, 260, 100), 7) << keys;
    }
}

TEST(MenuCommands, ClearGraphBlanksThePlotAreaAndRedrawsTheGrid) {
    open_screen();
    draw_grid(coord{440.0f, 210.0f}, 20.0f);
    picture grid = shown_screen();

    open_screen();
    quick_help_draw();
    setfillstyle(1, 13);
    bar(250, 20, 630, 400);
    headless_set_settle(100);
    char err[128];
    // Up, Up afterwards: the selection, and so the hint, end on New Graph.
    ASSERT_TRUE(headless_load_script("<Down><Down><Enter><Up><Up>", err, sizeof err)) << err;
    headless_throw_at_end(true);
    EXPECT_THROW(options(20, coord{440.0f, 210.0f}), headless_script_end);
    headless_throw_at_end(false);
    picture p = shown_screen();

    EXPECT_EQ(picture_diff(p, grid, 255, 25, 625, 395), "");
    EXPECT_EQ(at(p, 254, 30), 13);
    EXPECT_EQ(at(p, 626, 390), 13);
    EXPECT_EQ(at(p, 440, 396), 13);
    EXPECT_EQ(picture_diff(p, status_bar_with(hints[0][0]), 0, 425, 639, 451), "");
}
