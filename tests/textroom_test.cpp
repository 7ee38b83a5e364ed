// Text keeps inside its lines: the equation panel's texts, small powers and
// entry cursor leave the row frames and the outline alone, the axis numbers
// leave the axes and grid lines whole, and the banner clears the status bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "equations/entry.h"
#include "equations/panel.h"
#include "equations/slots.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "plot/grid.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/panel.h"
#include "support/screens.h"

namespace {

constexpr int panel_right = 253, panel_bottom = 185;

// The outline and every row frame line.
bool on_lines(int x, int y) {
    if (on_rect(x, y, 0, 0, panel_right, panel_bottom)) {
        return true;
    }
    for (int k = 0; k < SLOT_COUNT; ++k) {
        if (on_rect(x, y, 3, panel_row_top(k), 250, panel_row_top(k + 1))) {
            return true;
        }
    }
    return false;
}

// Pixels on the panel's lines that differ between a and b, and pixels
// outside the panel above the status bar that differ.
struct damage {
    int lines = 0, outside = 0;
};
damage damage_between(const picture& a, const picture& b) {
    damage d;
    for (int y = 0; y < 425; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (at(a, x, y) == at(b, x, y)) {
                continue;
            }
            if (x > panel_right || y > panel_bottom) {
                ++d.outside;
            } else if (on_lines(x, y)) {
                ++d.lines;
            }
        }
    }
    return d;
}

// The panel with these slot texts, as the screen build draws it.
picture panel_with(const std::vector<std::string>& texts) {
    clear_slots();
    for (size_t k = 0; k < texts.size(); ++k) {
        std::strcpy(equations(static_cast<int>(k)), texts[k].c_str());
    }
    build_panel(status_bar::absent);
    return shown_screen();
}

// Texts that fill the panel: every power, the widest characters, 13 of them.
const std::vector<std::string> full_texts = {"x2+x3+x4+x5",   "x6+x7+x8+x9",   "+++++++++++++",
                                             "-------------", "8888888888888", "x0.5x1-2x2.3"};

// 13 copies of every admitted character, and texts ending in a small power.
std::vector<std::string> widest_texts() {
    std::vector<std::string> texts;
    for (char c : std::string("0123456789x-+.")) {
        texts.emplace_back(EQUATION_MAX, c);
    }
    texts.emplace_back("+++++++++++x8");
    texts.emplace_back("x2x3x4x5x6x7x");
    return texts;
}

TEST(PanelText, SixEquationsLeaveTheFramesAndOutlineWhole) {
    picture empty = panel_with({});
    picture full = panel_with(full_texts);
    damage d = damage_between(full, empty);
    EXPECT_EQ(d.lines, 0);
    EXPECT_EQ(d.outside, 0);
}

TEST(PanelText, ClosingTheChooserLeavesTextAndLinesAsTheyWere) {
    picture before = panel_with(full_texts);
    for (const char* keys : {"<Enter>", "<Down><Down><Enter>", "<Up><Esc>", "<Down><Down><Esc>"}) {
        load_keys(keys);
        select_equations();
        EXPECT_EQ(picture_diff(shown_screen(), before, 0, 0, 639, 424), "") << keys;
    }
}

TEST(PanelText, BackspaceErasesAWholeTextCleanly) {
    picture empty = panel_with({});
    for (const std::string& text : widest_texts()) {
        panel_with({text});
        load_keys(std::string(text.size(), '\b') + "<Enter>");
        get_draw_equations(0, equations(0));
        EXPECT_STREQ(equations(0), "");
        EXPECT_EQ(picture_diff(shown_screen(), empty, 0, 0, 639, 424), "") << text;
    }
}

TEST(PanelText, TheCursorAfterThirteenCharactersStaysInItsFrame) {
    for (int k : {0, 5}) {
        for (const std::string& text : widest_texts()) {
            std::vector<std::string> texts(SLOT_COUNT);
            texts[k] = text;
            picture before = panel_with(texts);
            // shown, then hidden by the key, then shown and hidden by Enter
            load_keys("<wait 50>1<wait 300><Enter>");
            get_draw_equations(k, equations(k));
            damage d = damage_between(shown_screen(), before);
            EXPECT_EQ(d.lines, 0) << text << " in row " << k;
            EXPECT_EQ(d.outside, 0) << text << " in row " << k;
        }
    }
}

TEST(PanelText, TheCursorIsDrawnInsideTheFrame) {
    // Where the entry draws the cursor after the widest 13 characters.
    settextstyle(7, 0, 3);
    int widest = 0;
    for (const char* c : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x", "-", "+", "."}) {
        widest = std::max(widest, textwidth(c));
    }
    for (int size : {3, 1}) {
        open_screen();
        settextstyle(7, 0, size);
        outtextxy(panel_text_x() + EQUATION_MAX * widest, panel_row_y(5), "_");
        picture p = shown_screen();
        int ink = count_colour(p, 0, 0, 639, 479, 15);
        EXPECT_GT(ink, 0);
        EXPECT_EQ(count_colour(p, 4, panel_row_top(5) + 1, 249, panel_row_top(6) - 1, 15), ink)
            << "size " << size;
    }
}

// The rows holding ink of colour c between columns left and right.
struct rows {
    int top = 480, bottom = -1;
};
rows ink_rows(const picture& p, int left, int right, int c) {
    rows r;
    for (int y = 0; y < 480; ++y) {
        for (int x = left; x <= right; ++x) {
            if (at(p, x, y) == c) {
                r.top = std::min(r.top, y);
                r.bottom = std::max(r.bottom, y);
            }
        }
    }
    return r;
}

TEST(PanelText, SmallPowersAreTallRaisedAndBelowTheFrameLine) {
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::vector<std::string> texts(SLOT_COUNT);
        texts[k] = "x";
        picture alone = panel_with(texts);
        rows x_only = ink_rows(alone, panel_text_x(), panel_right, 14 - k); // past "y = "
        for (char digit = '0'; digit <= '9'; ++digit) {
            texts[k] = std::string("x") + digit;
            picture p = panel_with(texts);
            // the power: what the digit adds to the x
            rows power;
            for (int y = 0; y <= panel_bottom; ++y) {
                for (int xx = 0; xx <= panel_right; ++xx) {
                    if (at(p, xx, y) != at(alone, xx, y)) {
                        power.top = std::min(power.top, y);
                        power.bottom = std::max(power.bottom, y);
                    }
                }
            }
            std::string what = texts[k] + " in row " + std::to_string(k);
            EXPECT_GE(power.bottom - power.top + 1, 6) << what;
            EXPECT_GT(power.top, panel_row_top(k) + 1) << what;
            EXPECT_LE(power.top, x_only.top) << what;
            EXPECT_LT(power.bottom, x_only.bottom - 2) << what; // raised: it ends above the x
        }
    }
}

// The grid alone at a zoom, centred as on the main screen.
picture grid_at(int zoom) {
    open_screen();
    draw_grid({440.0f, 210.0f}, static_cast<float>(zoom));
    return shown_screen();
}

TEST(AxisNumbers, HangBelowTheirLinesAndLeaveThemWhole) {
    for (int zoom : {10, 12, 15, 18, 20, 30, 36, 45, 60, 90, 180}) {
        picture p = grid_at(zoom);
        int broken_axis = 0, broken_lines = 0, touching = 0, green = 0;
        for (int i = 260; i <= 620; ++i) {
            broken_axis += at(p, i, 210) != 15; // the x axis
            broken_axis += at(p, 440, i - 230) != 15;
        }
        // Horizontal grid lines, with a blank row under each (the numbers
        // hang from them), and vertical ones where the cells are wide enough
        // for three glyphs of 4 pixels ("-18" at zoom 10 is not).
        for (int y = 30; y <= 390; ++y) {
            for (int x = 260; x <= 620; ++x) {
                bool row_line = (y - 30) % zoom == 0, column_line = (x - 260) % zoom == 0;
                green += at(p, x, y) == 10;
                touching += (y - 31) % zoom == 0 && at(p, x, y) == 10;
                if ((row_line || (column_line && zoom >= 15)) && x != 440 && y != 210) {
                    broken_lines += at(p, x, y) != 7;
                }
            }
        }
        EXPECT_EQ(broken_axis, 0) << "zoom " << zoom;
        EXPECT_EQ(broken_lines, 0) << "zoom " << zoom;
        EXPECT_EQ(touching, 0) << "zoom " << zoom;
        EXPECT_GT(green, 0) << "zoom " << zoom;
    }
}

TEST(AboutBanner, ClearsTheStatusBarsEdge) {
    open_screen();
    about();
    quick_help_draw();
    picture p = shown_screen();
    // the bar's dark edge is its lowest row, 451; one blank row under it
    rows banner = ink_rows(p, 0, 639, 8);
    rows below = {480, -1};
    for (int y = 452; y < 480; ++y) {
        if (count_colour(p, 0, y, 639, y, 8) > 0) {
            below.top = std::min(below.top, y);
            below.bottom = y;
        }
    }
    EXPECT_GE(below.top, 453);
    EXPECT_LE(below.bottom, 479);
    EXPECT_LE(banner.top, 431); // the bar's own edge is dark grey too
}

} // namespace
