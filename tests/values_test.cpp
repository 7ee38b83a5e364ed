// The values dialog and its scrolling list, judged by the pixels they leave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/values.h"
#include "equations/coefficients.h"
#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/console.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/geometry.h"
#include "platform/screen/graphics.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/leaks.h"
#include "support/screens.h"

namespace {

// Checks the values dialog by drawing it on a headless screen and comparing pixels with a second
// picture built from plain text calls. Most list tests go through run_list, which draws the
// dialog, queues the keys, runs the list until a key closes it and takes the screen; expected_list
// paints the rows that should then stand there. Both work on the one shared screen, so each
// reopens it first, and a picture must be taken before the next one is begun. The last tests run
// the whole program through the replay tool and compare the same rectangle of its final screen.
constexpr box dialog{{200.0f, 200.0f}, {400.0f, 350.0f}};
// The four numbers are a, b, c and d of y = a*x^b + c*x + d, as the expected rows bear out: here
// x^2, so x = 6 gives 36.
constexpr values x2{1.0f, 2.0f, 0.0f, 0.0f};
// The power term has coefficient 0, so only 2x + 0.5 is left; x = 6 gives 12.5.
constexpr values line_2x{0.0f, 1.0f, 2.0f, 0.5f};
// The exponent 0.5 makes this a square root, which has no real value for negative x.
constexpr values root{1.0f, 0.5f, 0.0f, 0.0f};
// All terms vanish, so every row shows 0 whatever x is.
constexpr values empty{0.0f, 1.0f, 0.0f, 0.0f};

const char* const scroll_hint = "Use Up/Down Arrow Keys to scroll through all the values.";
const char* const chooser_hint =
    "Use Arrow Keys to select an equation. Press ENTER to see its values.";

using rows = std::vector<std::pair<std::string, std::string>>;

// The dialog of slot k drawn, then the list run with the keys (which must end
// with a key that closes it).
picture run_list(values v, int k, const std::string& keys) {
    // The order matters: the list needs the area that drawing returns, and the keys must be queued
    // before print_values, which reads them itself and comes back only on a closing key. If the
    // script runs out first, it throws headless_script_end instead.
    open_screen();
    const box area = print_values_draw(dialog, k);
    load_keys_to_end(keys);
    print_values(area, v, k);
    return shown_screen();
}

// The dialog of slot k with the given texts written in black where the rows
// stand: the look the list must have.
picture expected_list(int k, const rows& r) {
    // The frame comes from the code under test, so this picture judges only the rows; the frame
    // has a test of its own. The status line is not drawn here, which is why callers compare just
    // the dialog's rectangle.
    open_screen();
    print_values_draw(dialog, k);
    settextstyle(0, 0, 1);
    setcolor(0);
    for (size_t i = 0; i < r.size(); ++i) {
        // Rows are 8 pixels apart, the height of the font at size 1. The twelfth starts at 233 + 8
        // * 11 = 321 and ends at 328, still inside the panel, whose last line is 330.
        const int top = 233 + 8 * static_cast<int>(i);
        outtextxy(215, top, r[i].first.c_str());
        outtextxy(305, top, r[i].second.c_str());
    }
    return shown_screen();
}

// The dialog's rectangle compared.
std::string dialog_diff(const picture& a, const picture& b) {
    // An empty string means that the two pictures agree there, so tests compare the result with
    // "".
    return picture_diff(a, b, 200, 200, 400, 350);
}

// Four significant digits, with the exponent form once the rounded value reaches 10000: 9801 stays
// "9801", 10000 becomes "1e+04" and 10816 becomes "1.082e+04".
std::string g4(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.4g", v);
    return s;
}

// Twelve rows from x = first down, y from a formula in plain double.
template <class F> rows rows_from(int first, F y) {
    // A first x of 6 gives the rows 6 down to -5, the range the list opens with.
    rows r;
    for (int x = first; x > first - 12; --x) {
        r.emplace_back(std::to_string(x), y(x));
    }
    return r;
}

std::string repeat(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += key;
    }
    return s;
}

// Multiplies in double, the type in which g4 formats.
std::string x2_text(int x) {
    return g4(static_cast<double>(x) * x);
}
std::string line_text(int x) {
    return g4(2.0 * x + 0.5);
}
// Ignores x; the parameter is there so that it fits the same function pointer as x2_text and
// line_text.
std::string zero_text(int) {
    return "0";
}

class Values : public ::testing::Test {
  protected:
    // Switches simulated image allocation failure off, so that the scroll buffer can be had unless
    // a test asks for the failure itself.
    void SetUp() override {
        open_screen();
        image_alloc_fail(false);
    }
};

// Covers both borders between plain and exponent form, the largest and smallest float magnitudes,
// and infinities and not-a-numbers of either sign. A float such as 9999.7 must be rounded to four
// digits before the form is chosen, or it would come out as "10000".
TEST(NumberText, GeneralFormWithFourDigitsAndSignedSpecials) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, const char*> cases[] = {
        {6.0f, "6"},
        {-5.0f, "-5"},
        {0.0f, "0"},
        {2.5f, "2.5"},
        {-0.125f, "-0.125"},
        {1234.0f, "1234"},
        {25000.0f, "2.5e+04"},
        {0.00001f, "1e-05"},
        {0.0001f, "0.0001"},     // exponent -4 after rounding: still plain
        {9999.7f, "1e+04"},      // rounds up into the exponent form
        {12346.0f, "1.235e+04"}, //
        {-1.234e-38f, "-1.234e-38"},
        {std::numeric_limits<float>::max(), "3.403e+38"},
        {-std::numeric_limits<float>::denorm_min(), "-1.401e-45"},
        {inf, "+INF"},
        {-inf, "-INF"},
        {nan, "+NAN"},
        {-nan, "-NAN"},
    };
    for (const auto& [v, text] : cases) {
        char buf[NUMBER_TEXT_SIZE];
        // Filling the buffer with 'z' means no leftover zero byte can end the text in place of the
        // terminator number_text has to write.
        std::memset(buf, 'z', sizeof buf);
        number_text(v, buf);
        EXPECT_STREQ(buf, text) << "value " << v;
    }
}

TEST_F(Values, DialogFrameHeadingsAndListArea) {
    // Both colours go down by one per slot, frame 6 - slot and panel 14 - slot, so the panel is
    // always the frame's colour plus 8: slot 2 gives 4 and 12.
    const struct { int slot, frame, panel; } cases[] = {{0, 6, 14}, {2, 4, 12}, {5, 1, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        // The headings' glyph pixels, drawn alone.
        open_screen();
        settextstyle(0, 0, 1);
        setcolor(15);
        outtextxy(251, 221, "x");
        outtextxy(341, 221, "y");
        const picture glyphs = shown_screen();

        open_screen();
        // A background of colour 3 appears nowhere in the dialog's expected colours, so a pixel
        // drawn outside the frame, even a black one, is noticed.
        setfillstyle(1, 3);
        bar(0, 0, 639, 479);
        const box area = print_values_draw(dialog, c.slot);
        const picture p = shown_screen();

        EXPECT_EQ(area.top.x, 210.0f);
        EXPECT_EQ(area.top.y, 231.0f);
        EXPECT_EQ(area.bot.x, 390.0f);
        EXPECT_EQ(area.bot.y, 330.0f);

        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                int want;
                const bool outer = x >= 200 && x <= 400 && y >= 200 && y <= 350;
                const bool panel = x >= 210 && x <= 390 && y >= 220 && y <= 330;
                // The one-pixel ring just outside the panel, from 209 to 391 across and 219 to 331
                // down.
                const bool inner_edge = x >= 209 && x <= 391 && y >= 219 && y <= 331 && !panel;
                // The branches run from the outside in, and the order decides shared pixels: the
                // black edges are tested before the frame's fill, and the column divider at x =
                // 300, the rule at y = 230 and the heading glyphs before the panel's fill.
                if (!outer) {
                    want = 3;
                } else if (x == 200 || x == 400 || y == 200 || y == 350 || inner_edge) {
                    want = 0;
                } else if (!panel) {
                    want = c.frame;
                } else if (x == 300 || y == 230 || at(glyphs, x, y) == 15) {
                    want = 0;
                } else {
                    want = c.panel;
                }
                // The counter moves only on a mismatch, so the first five are reported one by one
                // while the total keeps counting for the check after the loop.
                if (at(p, x, y) != want && wrong++ < 5) {
                    ADD_FAILURE() << "(" << x << "," << y << ") is " << at(p, x, y) << ", expected "
                                  << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Values, OpeningRows) {
    // These rows are written out by hand, so they do not depend on rows_from or the formula
    // helpers.
    const rows x2_rows = {{"6", "36"}, {"5", "25"}, {"4", "16"},  {"3", "9"},
                          {"2", "4"},  {"1", "1"},  {"0", "0"},   {"-1", "1"},
                          {"-2", "4"}, {"-3", "9"}, {"-4", "16"}, {"-5", "25"}};
    const rows line_rows = {{"6", "12.5"},  {"5", "10.5"},  {"4", "8.5"},   {"3", "6.5"},
                            {"2", "4.5"},   {"1", "2.5"},   {"0", "0.5"},   {"-1", "-1.5"},
                            {"-2", "-3.5"}, {"-3", "-5.5"}, {"-4", "-7.5"}, {"-5", "-9.5"}};
    const struct {
        const char* name;
        values v;
        int slot;
        rows r;
    } cases[] = {
        {"x2", x2, 0, x2_rows},
        {"2x+0.5", line_2x, 3, line_rows},
        {"empty", empty, 5, rows_from(6, zero_text)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture got = run_list(c.v, c.slot, "q");
        EXPECT_EQ(dialog_diff(got, expected_list(c.slot, c.r)), "");
    }
}

TEST_F(Values, NegativeXUnderHalfPowerShowsNotANumber) {
    // The sign of the not-a-number that pow gives is the math library's;
    // every negative row shows the same text.
    const picture got = run_list(root, 1, "q");
    // Each candidate is a complete picture with one sign in all five negative rows, so a list that
    // mixed the two signs would match neither.
    bool matched = false;
    for (const char* nan_text : {"+NAN", "-NAN"}) {
        rows r = {{"6", "2.449"}, {"5", "2.236"}, {"4", "2"}, {"3", "1.732"},
                  {"2", "1.414"}, {"1", "1"},     {"0", "0"}};
        for (int x = -1; x >= -5; --x) {
            r.emplace_back(std::to_string(x), nan_text);
        }
        matched = matched || dialog_diff(got, expected_list(1, r)).empty();
    }
    EXPECT_TRUE(matched);
}

// The first row is 6 minus the Downs plus the Ups: 40 Down and 15 Up give 6 - 40 + 15 = -19. Since
// the expected rows are painted on a fresh dialog, remains of a row that scrolled away, or of a
// longer number, count as differences.
TEST_F(Values, ScrollingShowsExactlyTheRowsOfTheNewRange) {
    const std::string down = "<Down>", up = "<Up>";
    const struct {
        const char* name;
        values v;
        int slot;
        std::string keys;
        int first;
        std::string (*y)(int);
    } cases[] = {
        {"x2 one Down", x2, 0, down, 5, x2_text},
        {"x2 one Up", x2, 0, up, 7, x2_text},
        {"x2 40 Down 15 Up", x2, 0, repeat(down, 40) + repeat(up, 15), -19, x2_text},
        {"x2 up into exponent form", x2, 0, repeat(up, 94), 100, x2_text},
        {"x2 down into exponent form", x2, 2, repeat(down, 110), -104, x2_text},
        {"2x+0.5 30 Up 3 Down", line_2x, 3, repeat(up, 30) + repeat(down, 3), 33, line_text},
        {"2x+0.5 25 Down", line_2x, 4, repeat(down, 25), -19, line_text},
        {"empty 7 Down 20 Up", empty, 5, repeat(down, 7) + repeat(up, 20), 19, zero_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture got = run_list(c.v, c.slot, c.keys + "q");
        EXPECT_EQ(dialog_diff(got, expected_list(c.slot, rows_from(c.first, c.y))), "");
    }
}

// The keys hold no closing key, so the rows are read while the list is still open. Each row is x,
// a tab, y and a newline, from the top down. Left and F1 after 25 Downs must leave the first row
// at 6 - 25 = -19.
TEST_F(Values, AScreenReaderHasTheVisibleRowsAsTheyScrollAndNoneOnceClosed) {
    const std::string down = "<Down>", up = "<Up>";
    const struct {
        const char* name;
        values v;
        std::string keys;
        int first;
        std::string (*y)(int);
    } cases[] = {
        {"x2 at opening", x2, "", 6, x2_text},
        {"x2 three Down one Up", x2, repeat(down, 3) + up, 4, x2_text},
        {"x2 up into exponent form", x2, repeat(up, 94), 100, x2_text},
        {"2x+0.5 25 Down, Left and F1", line_2x, repeat(down, 25) + "<Left><F1>", -19, line_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_screen();
        const box area = print_values_draw(dialog, 0);
        load_keys_to_end(c.keys);
        // The list is still open when the keys run out; its scroll buffer
        // is never freed.
        leak_check_pause();
        EXPECT_THROW(print_values(area, c.v, 0), headless_script_end);
        leak_check_resume();
        std::string want;
        for (const auto& [x, y] : rows_from(c.first, c.y)) {
            want += x + "\t" + y + "\n";
        }
        EXPECT_EQ(headless_values_rows(), want);
    }
    // A list closed in the ordinary way must leave the reader's text empty, even after a scroll.
    run_list(x2, 0, "<Down>q");
    EXPECT_STREQ(headless_values_rows(), "");
}

TEST_F(Values, ScrollingBackToTheStartGivesTheOpeningPicture) {
    const std::string down = "<Down>", up = "<Up>";
    // Every run adds up to zero; the last goes up one net row ten times and then ten rows down.
    // Whole screens are compared, so the status line has to match too.
    const std::string runs[] = {
        down + up,
        up + down,
        repeat(down, 40) + repeat(up, 40),
        repeat(up, 25) + repeat(down, 25),
        repeat(down + up + up, 10) + repeat(down, 10),
    };
    // The square root adds not-a-number rows, which must scroll out and back like the others.
    for (const values v : {x2, root}) {
        const picture opening = run_list(v, 0, "q");
        for (const auto& keys : runs) {
            SCOPED_TRACE(keys);
            EXPECT_EQ(run_list(v, 0, keys + "q"), opening);
        }
    }
}

// An extended key arrives as two bytes, 0 and then a code, and the codes of Up and Down, 72 and
// 80, are also the letters H and P. The list may therefore scroll only on a code that follows a 0;
// a typed H or P has to close it.
TEST_F(Values, OrdinaryKeysCloseAndOnlyUpAndDownScroll) {
    const picture opening = run_list(x2, 0, "q");
    // Every key that is not an extended one closes at once, H and P too,
    // and the key after it is left unread.
    for (const char* key : {"H", "P", "<Esc>", "<Enter>", "<Space>", "7", "<Bksp>"}) {
        SCOPED_TRACE(key);
        const picture got = run_list(x2, 0, std::string(key) + "<Down>");
        EXPECT_EQ(got, opening);
        // The Down queued behind the closing key must still be there whole, its 0 first and then
        // 80.
        EXPECT_EQ(getch(), 0);
        EXPECT_EQ(getch(), 80);
    }
    // H and P after a scroll close the list where it stands.
    EXPECT_EQ(run_list(x2, 0, "<Down>H"), run_list(x2, 0, "<Down>q"));
    EXPECT_EQ(run_list(x2, 0, "<Up>P"), run_list(x2, 0, "<Up>q"));
    // Other extended keys change nothing and keep the list open.
    EXPECT_EQ(run_list(x2, 0, "<Left><Right><F1><F5><Home><PgDn>q"), opening);
    // Keys that are ignored between a Down and an Up must not disturb the position either.
    EXPECT_EQ(run_list(x2, 0, "<Down><Left><F1><Up>q"), opening);
}

TEST_F(Values, ListShowsTheScrollingHint) {
    // The status bar has to be on the screen before the list writes its hint there; the hint is
    // still shown after the list closes.
    quick_help_draw();
    const box area = print_values_draw(dialog, 0);
    load_keys_to_end("q");
    print_values(area, x2, 0);
    const picture got = shown_screen();
    EXPECT_EQ(picture_diff(got, status_bar_with(scroll_hint), 9, 429, 631, 451), "");
}

// A busy screen under and around the dialog, with the status bar.
void draw_busy_screen() {
    // Lines in all sixteen colours cross the dialog's place, and the circle below shares its
    // centre, (300, 275), so a background put back shifted or only in part shows up.
    for (int i = 0; i < 64; ++i) {
        setcolor(i % 16);
        line(150 + 5 * i, 150, 450 - 5 * i, 400);
        line(150, 150 + 4 * i, 450, 400 - 4 * i);
    }
    setcolor(10);
    circle(300, 275, 60);
    quick_help_draw();
}

TEST_F(Values, CommandRestoresTheScreenAndLeavesItsLastHint) {
    const struct {
        const char* keys;
        const char* slot_text;
        const char* hint; // left on the status line
    } cases[] = {
        {"<Enter><Down><Down><Up><Down>q", "x2", scroll_hint}, // the list, scrolled and closed
        {"<Esc>", "", chooser_hint},                           // the chooser cancelled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        open_screen();
        // Sets slot 0 for each case, since the text of the case before would otherwise remain in
        // it.
        std::strcpy(equations(0), c.slot_text);
        draw_busy_screen();
        const picture before = shown_screen();
        load_keys_to_end(c.keys);
        print_values_procedure();
        const picture after = shown_screen();
        // The status bar is left out of this comparison because its hint changes while the command
        // runs; the next check judges it by itself.
        EXPECT_EQ(dialog_diff(after, before), "");
        EXPECT_EQ(picture_diff(after, status_bar_with(c.hint), 9, 429, 631, 451), "");
    }
}

// The dialog is drawn before allocation starts to fail, so the failure meets the list alone. If
// print_values returned, the child would exit with 7 and the test would fail.
TEST_F(Values, NoMemoryForTheScrollBufferEndsWithStatusZero) {
    // This style runs the test binary afresh for the child process instead of going on from a fork
    // of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            open_screen();
            const box area = print_values_draw(dialog, 0);
            image_alloc_fail(true);
            load_keys_to_end("q");
            print_values(area, x2, 0);
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- the whole program through the replay tool ---

const std::string enter_x2 = "<Enter><Enter>x2<Enter>";
// Moves relative to the menu's starting item, one column right and two rows down, so it fits only
// where the highlight has not yet been moved.
const std::string to_values = "<Right><Down><Down>";

TEST(ValuesProgram, DialogOpensOverTheScreenForTheChosenSlot) {
    const struct {
        const char* name;
        std::string chooser_keys;
        int slot;
        rows r;
    } cases[] = {
        {"slot 0 x2", "<Enter>", 0, rows_from(6, x2_text)},
        {"slot 1 empty", "<Down><Enter>", 1, rows_from(6, zero_text)},
    };
    // No key closes the list, so the script ends with the dialog open and the last screen shows
    // it. Status 100 marks a run whose keys ended while the program was still going; a program
    // that ended by itself gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const replay_run run = run_replay(enter_x2 + to_values + "<Enter>" + c.chooser_keys);
        EXPECT_EQ(run.status, 100) << run.err;
        ASSERT_FALSE(run.screen.empty());
        EXPECT_EQ(dialog_diff(run.screen, expected_list(c.slot, c.r)), "");
    }
}

TEST(ValuesProgram, ClosingGivesBackTheScreenUnderTheDialog) {
    // The menu's blinking highlight reaches into the dialog's rectangle, so
    // both runs end the same time after a Values command: one left in the
    // chooser, one after the list was opened, scrolled and closed.
    const replay_run before = run_replay(enter_x2 + to_values + "<Enter><Esc>");
    // The Esc closes only the list, so the program is still running when the keys end and the
    // status is again 100.
    const replay_run after =
        run_replay(enter_x2 + to_values + "<Enter><Enter><Down><Up><Up><Down><Esc>");
    EXPECT_EQ(before.status, 100) << before.err;
    EXPECT_EQ(after.status, 100) << after.err;
    ASSERT_FALSE(before.screen.empty());
    EXPECT_EQ(dialog_diff(after.screen, before.screen), "");
}

} // namespace
