// Text keeps inside its lines: the equation panel's texts, small powers and
// entry cursor leave the row frames and the outline alone, the axis numbers
// leave the axes and grid lines whole, and the banner clears the status bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "equations/entry.h"
#include "equations/panel.h"
#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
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

// The rows where two pictures of the panel differ.
rows changed_rows(const picture& a, const picture& b) {
    rows r;
    for (int y = 0; y <= panel_bottom; ++y) {
        for (int x = 0; x <= panel_right; ++x) {
            if (at(a, x, y) != at(b, x, y)) {
                r.top = std::min(r.top, y);
                r.bottom = std::max(r.bottom, y);
            }
        }
    }
    return r;
}

// What is wrong with the power digit after the x of slot k: "" when it is
// at least 6 rows tall, below the row's frame line with a blank row between,
// its top no lower than the x's and its foot well above the x's.
std::string power_fault(int k, char digit, const picture& alone) {
    rows x = ink_rows(alone, panel_text_x(), panel_right, 14 - k); // past "y = "
    std::vector<std::string> texts(SLOT_COUNT);
    texts[k] = std::string("x") + digit;
    rows power = changed_rows(panel_with(texts), alone); // what the digit adds
    std::string where = "rows " + std::to_string(power.top) + ".." + std::to_string(power.bottom) +
                        ", x " + std::to_string(x.top) + ".." + std::to_string(x.bottom) +
                        ", frame " + std::to_string(panel_row_top(k));
    bool tall = power.bottom - power.top + 1 >= 6;
    bool below_frame = power.top > panel_row_top(k) + 1;
    bool raised = power.top <= x.top && power.bottom < x.bottom - 2;
    return tall && below_frame && raised ? "" : where;
}

TEST(PanelText, SmallPowersAreTallRaisedAndBelowTheFrameLine) {
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::vector<std::string> texts(SLOT_COUNT);
        texts[k] = 'x';
        picture alone = panel_with(texts);
        for (char digit = '0'; digit <= '9'; ++digit) {
            EXPECT_EQ(power_fault(k, digit, alone), "") << "x" << digit << " in row " << k;
        }
    }
}

TEST(PanelText, DigitsAreTallAndCentredBetweenTheFrameLines) {
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::vector<std::string> texts(SLOT_COUNT);
        texts[k] = "0123456789";
        rows digits = ink_rows(panel_with(texts), panel_text_x(), panel_right, 14 - k);
        int top_line = panel_row_top(k), bottom_line = panel_row_top(k + 1);
        std::string where = "rows " + std::to_string(digits.top) + ".." +
                            std::to_string(digits.bottom) + " between lines " +
                            std::to_string(top_line) + " and " + std::to_string(bottom_line);
        EXPECT_GE(digits.bottom - digits.top + 1, 16) << where;
        // the middle of the ink within a pixel of the middle between the lines
        EXPECT_LE(std::abs(digits.top + digits.bottom - top_line - bottom_line), 2) << where;
    }
}

TEST(PanelText, ThePointIsASmallDotOnTheBaseline) {
    open_screen();
    setcolor(15);
    settextstyle(7, 0, 3);
    outtextxy(100, 100, "8");
    outtextxy(200, 100, ".");
    picture p = shown_screen();
    rows digit = ink_rows(p, 90, 150, 15), dot = ink_rows(p, 190, 250, 15);
    int left = 250, right = 0;
    for (int x = 190; x <= 250; ++x) {
        if (count_colour(p, x, 0, x, 479, 15) > 0) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_LE(right - left + 1, 2);
    EXPECT_LE(dot.bottom - dot.top + 1, 2);
    EXPECT_EQ(dot.bottom, digit.bottom); // on the baseline
    // a dot, not a tick: every pixel of its box is ink
    EXPECT_EQ(count_colour(p, left, dot.top, right, dot.bottom, 15),
              (right - left + 1) * (dot.bottom - dot.top + 1));
}

// The columns of slot k's row holding ink of its colour, as runs.
std::vector<std::pair<int, int>> ink_runs(const picture& p, int k) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x <= panel_right; ++x) {
        bool ink =
            count_colour(p, x, panel_row_top(k) + 1, x, panel_row_top(k + 1) - 1, 14 - k) > 0;
        if (ink && (runs.empty() || runs.back().second != x - 1)) {
            runs.emplace_back(x, x);
        } else if (ink) {
            runs.back().second = x;
        }
    }
    return runs;
}

TEST(PanelText, TheEqualsSignStandsMidwayBetweenTheYAndTheEquation) {
    for (const char* text : {"2x", "x3", "-1", ".5", "+7"}) {
        for (int k : {0, 3}) {
            std::vector<std::string> texts(SLOT_COUNT);
            texts[k] = text;
            std::vector<std::pair<int, int>> runs = ink_runs(panel_with(texts), k);
            ASSERT_GE(runs.size(), 3u) << text;
            // the y, the = and the first character of the text
            int before = runs[1].first - runs[0].second - 1;
            int after = runs[2].first - runs[1].second - 1;
            EXPECT_LE(std::abs(before - after), 1)
                << text << " in row " << k << ": " << before << " and " << after;
        }
    }
}

TEST(PanelText, TheCursorAfterASmallPowerSitsAtItsBaseline) {
    for (const std::string text : {"x2", "3x7", "-x0"}) {
        for (int k : {0, 5}) {
            std::vector<std::string> texts(SLOT_COUNT);
            texts[k] = text.substr(0, text.size() - 1);
            picture without_power = panel_with(texts);
            texts[k] = text + "-";
            picture with_minus = panel_with(texts);
            texts[k] = text;
            picture with_power = panel_with(texts);
            rows power = changed_rows(with_power, without_power);
            rows minus = changed_rows(with_minus, with_power);
            // the cursor at its first showing
            headless_set_settle(50);
            load_keys("");
            EXPECT_THROW(get_draw_equations(k, equations(k)), headless_script_end);
            headless_set_settle(500);
            rows cursor = changed_rows(shown_screen(), with_power);
            std::string where = text + " in row " + std::to_string(k) + ": power " +
                                std::to_string(power.top) + ".." + std::to_string(power.bottom) +
                                ", cursor " + std::to_string(cursor.top) + ".." +
                                std::to_string(cursor.bottom) + ", minus " +
                                std::to_string(minus.top) + ".." + std::to_string(minus.bottom);
            EXPECT_EQ(cursor.top, cursor.bottom) << where;
            EXPECT_EQ(cursor.top, power.bottom + 1) << where;
            EXPECT_LT(cursor.bottom, minus.top - 1) << where;
        }
    }
}

// The grid alone at a zoom, centred as on the main screen.
picture grid_at(int zoom) {
    open_screen();
    draw_grid({440.0f, 210.0f}, static_cast<float>(zoom));
    return shown_screen();
}

// Pixels of the grid's lines and axes that numbers have changed, and
// number pixels in the blank row under a horizontal line.
struct grid_damage {
    int axis = 0, lines = 0, touching = 0, numbers = 0;
};
grid_damage grid_damage_at(int zoom) {
    picture p = grid_at(zoom);
    grid_damage d;
    for (int i = 260; i <= 620; ++i) {
        d.axis += at(p, i, 210) != 15; // the x axis
        d.axis += at(p, 440, i - 230) != 15;
    }
    for (int y = 30; y <= 390; ++y) {
        for (int x = 260; x <= 620; ++x) {
            bool row_line = (y - 30) % zoom == 0, column_line = (x - 260) % zoom == 0;
            bool on_line = (row_line || column_line) && x != 440 && y != 210;
            d.numbers += at(p, x, y) == 10;
            d.touching += (y - 31) % zoom == 0 && at(p, x, y) == 10;
            d.lines += on_line && at(p, x, y) != 7;
        }
    }
    return d;
}

TEST(AxisNumbers, HangBelowTheirLinesAndLeaveThemWhole) {
    for (int zoom : {10, 12, 15, 18, 20, 30, 36, 45, 60, 90, 180}) {
        grid_damage d = grid_damage_at(zoom);
        EXPECT_EQ(d.axis, 0) << "zoom " << zoom;
        EXPECT_EQ(d.lines, 0) << "zoom " << zoom;
        EXPECT_EQ(d.touching, 0) << "zoom " << zoom;
        EXPECT_GT(d.numbers, 0) << "zoom " << zoom;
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
