// The root finder and its dialog: the result texts for a table of
// equations, the dialog's colours and place, the screen under it, and
// running out of memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "dialogs/roots.h"
#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/leaks.h"
#include "support/screens.h"

namespace {

// Inside the dotted frame the dialog holds only its fill and its text.
constexpr int inner_left = 204, inner_top = 204, inner_right = 446, inner_bottom = 226;
// The status bar with its outline.
constexpr int status_top = 428, status_bottom = 451;

// The dialog's inside as it should be: the text in the bright colour, 8
// pixels a character, centred on x = 325, at y = 211, on the dark fill.
picture inside_reference(const char* text, int bright, int dark) {
    open_screen();
    setfillstyle(1, dark);
    bar(200, 200, 450, 230);
    setcolor(bright);
    settextstyle(0, 0, 1);
    outtextxy(325 - 4 * int(std::strlen(text)), 211, text);
    return shown_screen();
}

// Runs draw_roots until the script runs out, so the dialog is still open.
// Its save buffer is then never freed and is kept out of the leak report.
picture dialog_of(root_result root, int eqnum) {
    load_keys_to_end("");
    leak_check_pause();
    EXPECT_THROW(draw_roots(root, eqnum), headless_script_end);
    leak_check_resume();
    return shown_screen();
}

struct roots_case {
    const char* text;
    const char* dialog;
    const char* status;
};
const char* const one = "This equation has one root.";
const char* const two = "This equation has two roots.";
const char* const imaginary = "This equation has no roots. The root is imaginary.";
const char* const refused =
    "Cannot find the root(s) because this equation is not quadratic or linear.";
const roots_case roots_cases[] = {
    {"x2-4", "x = 2 or x = -2", two},
    {"x2", "x = 0", one},
    {"2x", "x = 0", one},
    {"-x2", "x = 0", one},
    {"2x+4", "x = -2", one},
    {"x-5", "x = 5", one},
    {"x2-2x+1", "x = 1", one},
    {"x2+1", "There is no root.", imaginary},
    {"x3-x", "Can't find root.", refused},
    {"0x3+x", "Can't find root.", refused},
    {"x2.5-1", "Can't find root.", refused},
    {"", "ERROR: no equation entered", "You selected a field that has no equation entered."},
    {"x-12345", "x = 12345", one},
    {"x1-4", "x = 4", one},
    {"2x0+x-5", "x = 3", one},
    {"-.5x2+x+4", "x = -2 or x = 4", two},
    {"x2-1000000", "x = 1000 or x = -1000", two},
    {"x-1000000", "x = 1e+06", one},
    {".00001x+1", "x = -100000", one},
    {"x+.00001", "x = -1e-05", one},
    {"5", "There is no root.", "This equation has no roots. Its line never meets the x axis."},
    {"0", "Every x is a root.", "Every x is a root of this equation: its line is the x axis."},
};

TEST(Roots, EachEquationShowsItsRootsOrWhyThereAreNone) {
    for (const auto& c : roots_cases) {
        std::strcpy(equations(0), c.text);
        open_screen();
        quick_help_draw();
        // The chooser starts on slot 0; Enter takes it.
        load_keys_to_end("<Enter>");
        leak_check_pause();
        EXPECT_THROW(root_procedure(), headless_script_end) << c.text;
        leak_check_resume();
        // A screen reader has the dialog's text and the status sentence.
        EXPECT_STREQ(headless_dialog_text(), c.dialog) << c.text;
        EXPECT_STREQ(headless_announced(0), c.status) << c.text;
        picture got = shown_screen();
        EXPECT_EQ(picture_diff(got, inside_reference(c.dialog, 14, 6), inner_left, inner_top,
                               inner_right, inner_bottom),
                  "")
            << '"' << c.text << '"';
        EXPECT_EQ(picture_diff(got, status_bar_with(c.status), 0, status_top, 639, status_bottom),
                  "")
            << '"' << c.text << '"';
    }
    equations(0)[0] = '\0';
}

TEST(Roots, ZeroRootsAreNeverNegative) {
    for (const char* text : {"x2", "2x", "-x2", "-3x2+0x"}) {
        root_result r = get_roots(get_values(text));
        ASSERT_EQ(r.status, roots_found) << text;
        EXPECT_FALSE(std::signbit(r.first)) << text;
        EXPECT_FALSE(std::signbit(r.second)) << text;
    }
}

TEST(Roots, EscInTheChooserEndsTheCommandWithoutADialog) {
    std::strcpy(equations(0), "x2-4");
    open_screen();
    quick_help_draw();
    load_keys_to_end("<Esc>");
    root_procedure();
    picture got = shown_screen();
    EXPECT_EQ(count_colour(got, 200, 200, 450, 230, 0), 251 * 31);
    EXPECT_EQ(picture_diff(
                  got, status_bar_with("Select an equation, then press ENTER to see its Root(s)"),
                  0, status_top, 639, status_bottom),
              "");
    equations(0)[0] = '\0';
}

TEST(Roots, DialogTakesTheSlotsColoursAndCentresItsText) {
    struct {
        int slot, bright, dark;
    } cases[] = {{0, 14, 6}, {5, 9, 1}};
    for (const auto& c : cases) {
        open_screen();
        picture got = dialog_of({roots_found, 5.0f, 5.0f}, c.slot);
        // Dark fill out to the box's edges, outside the frame.
        EXPECT_EQ(at(got, 200, 200), c.dark);
        EXPECT_EQ(at(got, 450, 230), c.dark);
        EXPECT_EQ(at(got, 200, 215), c.dark);
        EXPECT_EQ(at(got, 201, 230), c.dark);
        // A thick dotted frame inset by 2: three strands, each half on.
        EXPECT_EQ(count_colour(got, 210, 201, 441, 203, c.bright), 3 * 116);
        EXPECT_EQ(count_colour(got, 210, 227, 441, 229, c.bright), 3 * 116);
        EXPECT_EQ(count_colour(got, 201, 208, 203, 223, c.bright), 3 * 8);
        EXPECT_EQ(count_colour(got, 447, 208, 449, 223, c.bright), 3 * 8);
        EXPECT_EQ(count_colour(got, 210, 200, 441, 200, c.bright), 0);
        EXPECT_EQ(count_colour(got, 210, 204, 441, 204, c.bright), 0);
        // "x = 5" is 40 pixels wide: it starts at 325 - 20 = 305.
        EXPECT_EQ(picture_diff(got, inside_reference("x = 5", c.bright, c.dark), inner_left,
                               inner_top, inner_right, inner_bottom),
                  "");
    }
}

// Two roots in exponent form: a text wider than the dialog.
const char* const wide = "x2+1234567x+3";

TEST(Roots, AWideTextRunsPastTheBox) {
    busy_screen_with_status_bar();
    picture got = dialog_of(get_roots(get_values(wide)), 0);
    EXPECT_GT(count_colour(got, 150, 211, 199, 218, 14), 0);
    EXPECT_GT(count_colour(got, 451, 211, 500, 218, 14), 0);
}

TEST(Roots, AnyKeyClosesTheDialogAndLeavesNoPixelOfIt) {
    struct {
        const char* text;
        const char* key;
        int slot;
        const char* status;
    } cases[] = {
        {"x2-4", "k", 0, two},         {wide, "<Esc>", 0, two}, {wide, "<Up>", 3, two},
        {"x3", "<Enter>", 5, refused}, {"x-1", "<F1>", 2, one},
    };
    for (const auto& c : cases) {
        busy_screen_with_status_bar();
        quick_help(c.status);
        picture want = shown_screen();
        busy_screen_with_status_bar();
        load_keys_to_end(c.key);
        draw_roots(get_roots(get_values(c.text)), c.slot);
        EXPECT_EQ(picture_diff(shown_screen(), want), "") << c.text << c.key;
        EXPECT_STREQ(headless_dialog_text(), "") << "closed, nothing is read";
    }
}

// Through the whole program: an equation entered with New Graph, then Roots.
TEST(Roots, TheMenusRootsShowsTheChosenSlotsRoots) {
    replay_run r = run_replay("<Enter><Down><Enter>x2-4<Enter><Right><Enter><Enter>");
    ASSERT_EQ(r.status, 100) << r.err;
    EXPECT_EQ(picture_diff(r.screen, inside_reference("x = 2 or x = -2", 13, 5), inner_left,
                           inner_top, inner_right, inner_bottom),
              "");
    picture status = status_bar_with(two);
    EXPECT_EQ(picture_diff(r.screen, status, 0, status_top, 639, status_bottom), "");
}

} // namespace
