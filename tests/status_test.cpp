// The status line: its raised bar, one message at a time, the caller's style
// left alone; and the about banner under it.
#include <gtest/gtest.h>

#include <string>

#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/screens.h"

namespace {

// Draws the status bar, its messages and the about banner on the in-process headless screen and
// compares the pixels with exact coordinates. The usual order is open_screen, quick_help_draw,
// then quick_help, with shown_screen taking a copy of the result at the end. What a picture cannot
// show is asked of the device or the graphics state instead: the announced messages, the current
// colour and the text style.
const char* const longest =
    "Use Up/Down Arrow Keys to zoom In/Out. ESC to cancel, ENTER to apply change.";

} // namespace

TEST(StatusBar, RaisedBarOfExactGeometry) {
    open_screen();
    quick_help_draw();
    picture p = shown_screen();
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            int want = 0;
            // The order of the cases matters where the outlines cross: (629,431) lies on the right
            // edge of the first and the top edge of the second, and 15 must win there. The fill
            // comes last because it overlaps both.
            if (on_rect(x, y, 9, 429, 629, 449)) {
                want = 15;
            } else if (on_rect(x, y, 11, 431, 631, 451)) {
                want = 8;
            } else if (x >= 10 && x <= 630 && y >= 430 && y <= 450) {
                want = 7;
            }
            ASSERT_EQ(at(p, x, y), want) << "at " << x << "," << y;
        }
    }
}

TEST(StatusBar, MessageIsBlackTextInsideTheBar) {
    picture p = status_bar_with(longest);
    // 76 characters of 8 pixels from x = 15: the text ends by x = 622.
    EXPECT_GT(count_colour(p, 15, 437, 22, 444, 0), 0);
    EXPECT_GT(count_colour(p, 615, 437, 622, 444, 0), 0);
    int black_in_bar = count_colour(p, 10, 430, 630, 450, 0);
    // The text box lies inside the bar, so equal counts mean that no black pixel of the bar falls
    // outside the text.
    EXPECT_EQ(count_colour(p, 15, 437, 622, 444, 0), black_in_bar);
}

TEST(StatusBar, ShowsOnlyTheLatestMessage) {
    struct step_case {
        const char* name;
        const char* first;
        bool rebuild_between; // a fresh bar drawn between the two messages
        const char* second;
    };
    const step_case cases[] = {
        {"long then short", longest, false, "Graphing..."},
        {"short then long", "Graphing...", false, longest},
        {"same twice", "Plotting points...", false, "Plotting points..."},
        {"after a fresh bar", longest, true, "Clearing Graph..."},
    };
    for (const auto& c : cases) {
        picture want = status_bar_with(c.second);

        open_screen();
        quick_help_draw();
        quick_help(c.first);
        if (c.rebuild_between) {
            // open_screen does not call quick_help_forget, so the second message arrives on a bar
            // that no longer shows the first, without the program having been told to forget it.
            open_screen();
            quick_help_draw();
        }
        quick_help(c.second);
        // Comparing from row 400 down takes in the whole bar, whose shadow ends at row 451.
        // Leftovers of a longer first message would show up as differing pixels.
        EXPECT_EQ(picture_diff(shown_screen(), want, 0, 400), "") << c.name;
    }
}

TEST(StatusBar, EveryMessageShownIsHandedToAScreenReader) {
    const char* const longest =
        "Use Up/Down Arrow Keys to zoom In/Out. ESC to cancel, ENTER to apply change.";
    // The repeated text is deliberate: showing the same message again must count as a new
    // announcement.
    const char* const shown[] = {"Graphing...", "Plotting points...", "Plotting points...",
                                 longest};
    open_screen();
    quick_help_draw();
    const long long before = headless_announce_count();
    for (const char* m : shown) {
        quick_help(m);
    }
    ASSERT_EQ(headless_announce_count() - before, 4);
    for (int back = 0; back < 4; ++back) {
        // Index 0 is the newest announcement, so back = 0 is matched with shown[3] and back = 3
        // with shown[0].
        EXPECT_STREQ(headless_announced(back), shown[3 - back]);
    }
}

TEST(StatusBar, LeavesTheCallersColourAndTextStyle) {
    struct style_case {
        int color, font, direction, size;
    };
    const style_case cases[] = {{14, 2, 0, 6}, {3, 7, 1, 3}, {0, 5, 0, 2}, {15, 0, 0, 0}};
    open_screen();
    quick_help_draw();
    for (const auto& c : cases) {
        setcolor(c.color);
        settextstyle(c.font, c.direction, c.size);
        quick_help("Press here to Clear the Graph.");
        textsettingstype t;
        gettextsettings(&t);
        EXPECT_EQ(getcolor(), c.color);
        EXPECT_EQ(t.font, c.font);
        EXPECT_EQ(t.direction, c.direction);
        EXPECT_EQ(t.charsize, c.size);
    }
}

TEST(AboutBanner, TwoDarkGreyLinesCentredBelowTheBar) {
    open_screen();
    settextstyle(2, 0, 4);
    int h = textheight("X");
    // With h = 9 the first line starts at row 452, just below the shadow's last row 451; a height
    // of 10 would start it at 450, inside the bar.
    ASSERT_LE(h, 9);
    about();
    picture p = shown_screen();

    // Line 1 lies in rows 470 - 2h to 470 - h - 1, line 2 under it.
    const int rows[2][2] = {{470 - 2 * h, 470 - h - 1}, {470 - h, 469}};
    int total = 0;
    for (const auto& r : rows) {
        int left = 640, right = -1, count = 0;
        for (int y = r[0]; y <= r[1]; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (at(p, x, y) == 8) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    ++count;
                }
            }
        }
        // Must stop here when no ink was found: the starting values 640 and -1 average to 319.5,
        // which would pass the centring check.
        ASSERT_GT(count, 0);
        total += count;
        // The ink is centred on x = 320 to within a glyph's side bearing.
        EXPECT_NEAR((left + right) / 2.0, 320.0, 3.0) << left << ".." << right;
        EXPECT_GE(left, 10);
        EXPECT_LE(right, 629);
    }
    // Nothing else is drawn, and nothing reaches up to the bar's shadow.
    EXPECT_EQ(count_colour(p, 0, 0, 639, 479, 8), total);
    EXPECT_EQ(count_colour(p, 0, 0, 639, 451, 8), 0);
    // Every pixel that is not banner ink must still be black, so a stray pixel of any other colour
    // fails here.
    EXPECT_EQ(count_colour(p, 0, 0, 639, 479, 0), 640 * 480 - total);
}
