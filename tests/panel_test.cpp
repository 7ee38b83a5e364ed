// The equation list panel and the slot chooser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "equations/entry.h"
#include "equations/panel.h"
#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"
#include "support/panel.h"

namespace {

// Labels and texts drawn by hand on a black screen: "^" marks the next
// character as small (size 1); every other character is at size 3.
picture reference(const char* const (&marked)[SLOT_COUNT]) {
    // This replaces the screen, so a caller must take its picture of the real panel before
    // calling. No fill or frames are drawn here, which is why the tests compare one row colour at
    // a time.
    open_screen();
    for (int k = 0; k < SLOT_COUNT; ++k) {
        // Each row has its own colour, 14 for row 0 down to 9 for row 5, so a mask of one colour
        // picks out one row.
        setcolor(14 - k);
        settextstyle(7, 0, 3);
        outtextxy(5, panel_row_y(k), "y = ");
        draw_marked_text(k, marked[k]);
    }
    return shown_screen();
}

bool on_frame(int x, int y, int k) {
    // The bottom edge of a row is the top edge of the next, so neighbouring frames share a line.
    // For row 5 this asks for the top of row 6, which stands for the end of the list.
    bool across = x >= 3 && x <= 250 && (y == panel_row_top(k) || y == panel_row_top(k + 1));
    bool down = (x == 3 || x == 250) && y >= panel_row_top(k) && y <= panel_row_top(k + 1);
    return across || down;
}

class Panel : public ::testing::Test {
  protected:
    void SetUp() override {
        clear_slots();
        build_panel(status_bar::absent);
    }
};

TEST_F(Panel, RowsFitTheOutline) {
    int h = panel_text_h();
    EXPECT_LE(h, 23);
    EXPECT_EQ(panel_row_top(0), 3);
    // There is no row 6; its top is the bottom edge of row 5, which must stay above the outline's
    // lower line at y = 185.
    EXPECT_LT(panel_row_top(6), 185);
    // Google Test writes these two measured values into its report.
    RecordProperty("h", h);
    RecordProperty("top6", panel_row_top(6));
}

TEST_F(Panel, OutlineFillFramesAndLabels) {
    picture p = shown_screen();
    for (int x = 0; x <= 253; ++x) {
        ASSERT_EQ(at(p, x, 0), 7) << x;
        ASSERT_EQ(at(p, x, 185), 7) << x;
    }
    for (int y = 0; y <= 185; ++y) {
        ASSERT_EQ(at(p, 0, y), 7) << y;
        ASSERT_EQ(at(p, 253, y), 7) << y;
    }
    // One pixel beyond the outline, to the right and below, the screen is still black.
    EXPECT_EQ(at(p, 254, 100), 0);
    EXPECT_EQ(at(p, 100, 186), 0);

    for (int k = 0; k < SLOT_COUNT; ++k) {
        SCOPED_TRACE(k);
        // Frame edges are black except where the row's label crosses them.
        for (int y = 0; y <= 185; ++y) {
            for (int x = 0; x <= 253; ++x) {
                if (on_frame(x, y, k)) {
                    int c = at(p, x, y);
                    // An edge shared by two rows is tested once with each row's colour, so only
                    // black passes there. Label pixels can show only on the top edge of row 0 and
                    // the bottom edge of row 5.
                    ASSERT_TRUE(c == 0 || c == 14 - k) << x << "," << y << " is " << c;
                }
            }
        }
        for (int y = panel_row_top(k); y <= panel_row_top(k + 1); ++y) {
            // The sides allow no label colour at all: the labels start at x = 5, to the right of
            // the left side.
            ASSERT_EQ(at(p, 3, y), 0);
            ASSERT_EQ(at(p, 250, y), 0);
        }
        // Inside the frame, away from the label: the dark grey fill.
        int mid = (panel_row_top(k) + panel_row_top(k + 1)) / 2;
        EXPECT_EQ(at(p, 4, mid), 8);
        EXPECT_EQ(at(p, 249, mid), 8);
        // x = 1 and x = 252 lie between the outline and the frames, where the fill must reach as
        // well.
        EXPECT_EQ(at(p, 1, mid), 8);
        EXPECT_EQ(at(p, 252, mid), 8);
    }
    EXPECT_EQ(at(p, 100, 184), 8);

    const char* const none[SLOT_COUNT] = {"", "", "", "", "", ""};
    picture want = reference(none);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        EXPECT_EQ(panel_mask(p, 14 - k), panel_mask(want, 14 - k)) << "label of row " << k;
    }
}

TEST_F(Panel, TextsInTheirRowsWithSmallPowers) {
    const char* const texts[SLOT_COUNT] = {"x2", "2x2+3x-5", "", "-.5x", "x10-x3", "1234567890123"};
    const char* const marked[SLOT_COUNT] = {"x^2",  "2x^2+3x-5", "",
                                            "-.5x", "x^1^0-x^3", "1234567890123"};
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::strcpy(equations(k), texts[k]);
    }
    build_panel(status_bar::absent);
    picture p = shown_screen();
    picture want = reference(marked);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        EXPECT_EQ(panel_mask(p, 14 - k), panel_mask(want, 14 - k)) << "row " << k;
        // Drawing must leave the stored text as it was, without marks for the small characters.
        EXPECT_STREQ(equations(k), texts[k]);
    }
}

TEST_F(Panel, EveryCharacterOfAPowerIsSmall) {
    // A power runs on through digits and points until a sign ends it: in "2x10+3x" the 1 and the 0
    // are small, while the 2 and the 3 in front of an "x" stay large.
    const char* const texts[SLOT_COUNT] = {"x12", "x1.5", "x0.5", "2x10+3x", "x2.25-1", "x"};
    const char* const marked[SLOT_COUNT] = {"x^1^2",     "x^1^.^5",     "x^0^.^5",
                                            "2x^1^0+3x", "x^2^.^2^5-1", "x"};
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::strcpy(equations(k), texts[k]);
    }
    build_panel(status_bar::absent);
    picture p = shown_screen();
    picture want = reference(marked);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        SCOPED_TRACE(texts[k]);
        EXPECT_EQ(panel_mask(p, 14 - k), panel_mask(want, 14 - k));
        EXPECT_STREQ(equations(k), texts[k]);
    }
}

TEST_F(Panel, EditingContinuesTheTextInTheSlotColour) {
    struct {
        int slot;
        const char* start;
        const char* keys;
        const char* text;
        const char* shown;
    } cases[] = {
        {0, "x2", "+1", "x2+1", "x^2+1"},
        {1, "x", "2", "x2", "x^2"},
        {3, "", "5x", "5x", "5x"},
        {5, "-x3", "<Bksp>4", "-x4", "-x^4"},
        {2, "4x2", "<Bksp><Bksp>", "4", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        clear_slots();
        // The starting text goes in before the build, so it is already on screen when editing
        // begins and the typed keys carry on from its end.
        std::strcpy(equations(c.slot), c.start);
        build_panel(status_bar::absent);
        load_keys(std::string(c.keys) + "<Enter>");
        // The slot's own array is passed in and edited in place, so the result is read back from
        // the slot.
        get_draw_equations(c.slot, equations(c.slot));
        EXPECT_STREQ(equations(c.slot), c.text);
        picture typed = shown_screen();

        const char* marked[SLOT_COUNT] = {"", "", "", "", "", ""};
        marked[c.slot] = c.shown;
        picture want = reference(marked);
        // A leftover pixel of an erased character in the row's colour would also make the masks
        // differ.
        EXPECT_EQ(panel_mask(typed, 14 - c.slot), panel_mask(want, 14 - c.slot));

        // The screen build draws the edited text the same way.
        build_panel(status_bar::absent);
        EXPECT_EQ(panel_mask(shown_screen(), 14 - c.slot), panel_mask(want, 14 - c.slot));
    }
}

// Runs one chooser with `keys`; checks that it leaves every frame it lit
// black, the frame of `closes_on` (the row lit at the end) all black, and
// changes nothing else.
int choose(const std::string& keys, int closes_on) {
    picture before = shown_screen();
    load_keys(keys);
    int got = select_equations();
    picture after = shown_screen();
    // After Esc the result is 27 and not a row, so the caller names the row lit at the end. With
    // -1, for a caller that does not know it yet, the all-black check is skipped.
    int last = closes_on;
    for (int y = 0; y <= 185; ++y) {
        for (int x = 0; x <= 253; ++x) {
            int b = at(before, x, y);
            int a = at(after, x, y);
            if (a != b) {
                bool frame = false;
                for (int k = 0; k < SLOT_COUNT; ++k) {
                    frame = frame || on_frame(x, y, k);
                }
                // A changed pixel must lie on some row's frame and have turned black. Frames
                // blackened by an earlier chooser show no change and pass.
                EXPECT_TRUE(frame && a == 0) << x << "," << y << " " << b << " -> " << a;
            }
        }
    }
    if (last >= 0) {
        for (int y = 0; y <= 185; ++y) {
            for (int x = 0; x <= 253; ++x) {
                if (on_frame(x, y, last)) {
                    EXPECT_EQ(at(after, x, y), 0) << x << "," << y;
                }
            }
        }
    }
    return got;
}

TEST_F(Panel, ChooserMovesWrapsAndRemembers) {
    constexpr tone move{800, 10};
    // The selected slot outlives every chooser of the run; start from it.
    int start = choose("<Enter>", -1);
    // The result is used below as a count of keys and tones, so 27 from an Esc must stop the test
    // here.
    ASSERT_GE(start, 0);
    ASSERT_LT(start, SLOT_COUNT);
    std::string up;
    // As many Ups as the row's number reach row 0 without wrapping: from row 3, three keys and
    // three tones.
    for (int i = 0; i < start; ++i) {
        up += "<Up>";
    }
    headless_clear_tones();
    EXPECT_EQ(choose(up + "<Enter>", 0), 0);
    EXPECT_EQ(recorded_tones(), std::vector<tone>(start, move));

    // The steps form a chain, each starting on the row where the one before ended, so their order
    // matters. The four Downs from row 2 pass 3, 4 and 5 and wrap to 0; two Ups from there pass 5
    // and stop on 4.
    struct {
        const char* keys;
        int result;
        int closes_on;
        int moves;
    } steps[] = {
        {"<Up><Enter>", 5, 5, 1},                // wraps from the top row to the bottom
        {"<Down><Enter>", 0, 0, 1},              // and from the bottom row to the top
        {"<Down><Down><Esc>", 27, 2, 2},         // Esc returns 27 ...
        {"<Enter>", 2, 2, 0},                    // ... and the next chooser opens there
        {"a<Left><Right><F1>5<Enter>", 2, 2, 0}, // other keys do nothing
        {"<Down><Down><Down><Down><Enter>", 0, 0, 4},
        {"<Up><Up><Esc>", 27, 4, 2},
        {"<Enter>", 4, 4, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.keys);
        headless_clear_tones();
        EXPECT_EQ(choose(s.keys, s.closes_on), s.result);
        // The tones are cleared before each step, so the count covers that step alone, and keys
        // that do nothing must also be silent.
        EXPECT_EQ(recorded_tones(), std::vector<tone>(s.moves, move));
    }
}

TEST_F(Panel, ChooserBlinksBrightThenDark) {
    int row = choose("<Enter>", -1);
    struct {
        // How long the chooser runs before the screen is looked at. For row 2 the frame must be 12
        // at 50 ms, 4 at 150 ms and 12 again at 250 ms.
        unsigned at_ms;
        int colour;
    } cases[] = {{50, 14 - row}, {150, 6 - row}, {250, 14 - row}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at_ms);
        build_panel(status_bar::absent);
        headless_set_settle(c.at_ms);
        load_keys("");
        // With no keys loaded nothing closes the chooser, so it is left through the exception
        // while its frame is still lit.
        EXPECT_THROW(select_equations(), headless_script_end);
        // The settle time belongs to the device and outlives this test. It is set back before the
        // pixel checks, since a failing ASSERT returns at once.
        headless_set_settle(500);
        picture p = shown_screen();
        for (int y = 0; y <= 185; ++y) {
            for (int x = 0; x <= 253; ++x) {
                if (on_frame(x, y, row)) {
                    // The lit frame covers the label too, so no pixel of it may keep another
                    // colour.
                    ASSERT_EQ(at(p, x, y), c.colour) << x << "," << y;
                }
            }
        }
    }
}

} // namespace
