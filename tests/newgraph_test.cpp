// The New Graph command: pick a slot, type its equation, see it plotted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "equations/coefficients.h"
#include "equations/entry.h"
#include "equations/panel.h"
#include "equations/slots.h"
#include "platform/screen/geometry.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"
#include "support/panel.h"

namespace {

// The pixel where x = 0 and y = 0 meet. At 20 pixels to a unit a point (x, y) lands on (440 + 20x,
// 210 - 20y), so (2, 4) is at (480, 130).
constexpr coord mid{440.0f, 210.0f};
constexpr int red = 4;

// The panel that the screen build draws for these slot texts.
picture panel_with(const char* const (&texts)[SLOT_COUNT]) {
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::strcpy(equations(k), texts[k]);
    }
    build_panel(status_bar::drawn);
    picture p = shown_screen();
    // The slots outlive this call, so they are emptied again once the picture is taken.
    clear_slots();
    return p;
}

// A red dot: a solid disc 5 pixels across centred on (cx, cy).
void expect_dot(const picture& p, int cx, int cy) {
    SCOPED_TRACE("dot at " + std::to_string(cx) + "," + std::to_string(cy));
    // Reads the middle row and column, then the pixels 3 to the left and right, so a wider disc
    // fails. The corners are left to the pixel counts in expect_parabola.
    for (int d = -2; d <= 2; ++d) {
        EXPECT_EQ(at(p, cx + d, cy), red);
        EXPECT_EQ(at(p, cx, cy + d), red);
    }
    EXPECT_NE(at(p, cx - 3, cy), red);
    EXPECT_NE(at(p, cx + 3, cy), red);
}

// y = x2 at zoom 20 around (440, 210): the parabola in `colour` from
// (380, 30) to (500, 30) and red dots at x = -3 to 3, nothing else red.
void expect_parabola(const picture& p, int colour) {
    // The dot at x = 0 sets the pixel count the other dots must match, so the disc's exact shape
    // need not be spelled out.
    int dot_pixels = count_colour(p, 435, 205, 445, 215, red);
    for (int v = -3; v <= 3; ++v) {
        expect_dot(p, 440 + 20 * v, 210 - 20 * v * v);
        int cx = 440 + 20 * v, cy = 210 - 20 * v * v;
        EXPECT_EQ(count_colour(p, cx - 5, cy - 5, cx + 5, cy + 5, red), dot_pixels);
    }
    // Seven dots' worth of red in the whole plot leaves none for anywhere else. The centres are at
    // least 20 pixels apart, so no two dots overlap.
    EXPECT_EQ(count_colour(p, 255, 25, 625, 395, red), 7 * dot_pixels);
    for (int x = 382; x <= 498; ++x) {
        double u = (x - 440) / 20.0;
        int y = static_cast<int>(210 - 20 * u * u);
        bool near = false;
        // Near its ends the curve climbs almost 6 rows per column, so a pixel within 3 rows is
        // enough. Red counts too, because the dots cover the curve.
        for (int dy = -3; dy <= 3; ++dy) {
            int c = at(p, x, y + dy);
            near = near || c == colour || c == red;
        }
        EXPECT_TRUE(near) << "no curve near " << x << "," << y;
    }
}

class NewGraph : public ::testing::Test {
  protected:
    void SetUp() override {
        clear_slots();
        build_panel(status_bar::drawn);
    }
};

// The row the chooser opens on, left as it was.
int current_row() {
    // The chooser keeps its row from one run to the next, so the tests ask for it instead of
    // assuming row 0.
    load_keys("<Enter>");
    return select_equations();
}

std::string moves_to(int from, int to) {
    std::string keys;
    // Moving down wraps from the last row to the first: from 4 to 1 takes three keys, through 5
    // and 0. Equal rows give no keys.
    for (int r = from; r != to; r = (r + 1) % SLOT_COUNT) {
        keys += "<Down>";
    }
    return keys;
}

TEST_F(NewGraph, PlotsTheTypedEquationInTheSlotColour) {
    struct {
        int slot;
        const char* keys;
    } cases[] = {{0, "x2"}, {3, "x2"}, {5, "x3<Bksp>2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        clear_slots();
        build_panel(status_bar::drawn);
        std::string to_slot = moves_to(current_row(), c.slot);
        // The chooser run by current_row has blackened the frame it lit, so the panel is drawn
        // afresh.
        build_panel(status_bar::drawn);
        load_keys(to_slot + "<Enter>" + c.keys + "<Enter>");
        graphing_procedure(20, mid);
        EXPECT_STREQ(equations(c.slot), "x2");
        expect_parabola(shown_screen(), 14 - c.slot);
    }
}

TEST_F(NewGraph, EscOrAnEmptyTextPlotsNothing) {
    // Esc leaves the chooser; the other two pick a slot but end on an empty text, one never typed
    // and one erased.
    const char* cases[] = {"<Esc>", "<Enter><Enter>", "<Enter>x2<Bksp><Bksp><Enter>"};
    for (const char* keys : cases) {
        SCOPED_TRACE(keys);
        clear_slots();
        build_panel(status_bar::drawn);
        picture before = shown_screen();
        load_keys(keys);
        graphing_procedure(20, mid);
        picture after = shown_screen();
        for (int k = 0; k < SLOT_COUNT; ++k) {
            EXPECT_STREQ(equations(k), "");
        }
        // Both 255 to 625 and 25 to 395 span 371 pixels, so every pixel of the plot must be black.
        EXPECT_EQ(count_colour(after, 255, 25, 625, 395, 0), 371 * 371);
        EXPECT_TRUE(recorded_tones().empty());
        EXPECT_EQ(panel_mask(after, 8, false), panel_mask(before, 8, false));
    }
}

TEST(NewGraphReplay, EnterEnterX2EnterDrawsTheParabolaAndKeepsItOverF5) {
    const char* const texts[SLOT_COUNT] = {"x2", "", "", "", "", ""};
    picture want = panel_with(texts);
    for (const char* tail : {"", "<F5>"}) {
        SCOPED_TRACE(tail);
        replay_run run = run_replay(std::string("<Enter><Enter>x2<Enter>") + tail);
        ASSERT_EQ(run.status, 100) << run.err;
        ASSERT_EQ(run.screen.size(), 640u * 480u);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.tones.empty());
        expect_parabola(run.screen, 14);
        bool rebuilt = tail[0] != '\0';
        for (int c : {14, 8}) {
            EXPECT_EQ(panel_mask(run.screen, c, rebuilt), panel_mask(want, c, rebuilt))
                << "colour " << c;
        }
    }
}

TEST(NewGraphReplay, NextChooserOpensWhereEscLeftIt) {
    const char* const texts[SLOT_COUNT] = {"", "", "5", "", "", ""};
    picture want = panel_with(texts);
    // The two Downs light row 2 before Esc. The second chooser opens there, so the 5 goes into
    // slot 2 without another move.
    replay_run run = run_replay("<Enter><Down><Down><Esc><Enter><Enter>5<Enter>");
    ASSERT_EQ(run.status, 100) << run.err;
    ASSERT_EQ(run.screen.size(), 640u * 480u);
    EXPECT_EQ(run.tones, std::vector<tone>(2, tone{800, 10}));
    for (int c : {14, 12, 8}) {
        EXPECT_EQ(panel_mask(run.screen, c, false), panel_mask(want, c, false)) << "colour " << c;
    }
    // y = 5: a line in colour 12 at y = 110 with 19 dots from x = -9 to 9.
    for (int v = -9; v <= 9; ++v) {
        expect_dot(run.screen, 440 + 20 * v, 110);
    }
    EXPECT_GT(count_colour(run.screen, 262, 108, 618, 112, 12), 300);
    // Colour 14 is row 0's, so a curve plotted from the wrong slot would show here.
    EXPECT_EQ(count_colour(run.screen, 255, 25, 625, 395, 14), 0);
}

} // namespace
