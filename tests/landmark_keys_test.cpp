// Trace's landmark keys, typed x and Describe on the headless screen: the
// status line and the marker at each landmark Tab and Shift+Tab reach for a
// table of equations, the refused step past the last one, the tenths after a
// landmark, an x typed and taken, stopped at the grid's edge or given up,
// and the Describe box, drawn, read aloud and put back exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "plot/trace.h"
#include "shell/shell.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/leaks.h"
#include "support/screens.h"

namespace {

constexpr coord mid{440.0f, 210.0f};
constexpr int zoom = 20;
constexpr int status_top = 428, status_bottom = 451;
const char* const menu_hint =
    "Press here to Enter and Graph a New equation or Edit an existing one.";

struct traced {
    picture screen;
    std::vector<tone> tones;
    bool ended = false;
};

// Trace of slot 0 over the main screen built with the slots, the chooser's
// Enter and then keys.
traced trace_with(const std::vector<const char*>& slots, const std::string& keys) {
    for (size_t k = 0; k < slots.size(); ++k) {
        std::strcpy(equations(static_cast<int>(k)), slots[k]);
    }
    build_main_screen(mid, static_cast<float>(zoom));
    quick_help(menu_hint);
    headless_clear_tones();
    load_keys_to_end("<Enter>" + keys);
    leak_check_pause();
    traced t;
    try {
        trace_procedure(zoom, mid);
        t.ended = true;
    } catch (const headless_script_end&) {
    }
    leak_check_resume();
    t.screen = shown_screen();
    t.tones = recorded_tones();
    return t;
}

std::string status_diff(const picture& shown, const char* text) {
    return picture_diff(shown, status_bar_with(text), 0, status_top, 639, status_bottom);
}

// The marker's four arms stand around (x, y), from 4 to 12 pixels off it:
// three pixels wide in black or white, each outer pixel with an edge of the
// other of the two beside it.
void expect_arms(const picture& p, int x, int y) {
    const int ways[4][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 1, 0}, {0, 1, 1, 0}};
    for (int d = 4; d <= 12; ++d) {
        for (const auto& w : ways) {
            const int cx = x + w[0] * d, cy = y + w[1] * d;
            const int middle = at(p, cx, cy);
            EXPECT_TRUE(middle == BLACK || middle == WHITE) << cx << "," << cy;
            for (int s : {-1, 1}) {
                const int side = at(p, cx + s * w[2], cy + s * w[3]);
                EXPECT_TRUE(side == BLACK || side == WHITE) << cx << "," << cy;
                EXPECT_EQ(at(p, cx + 2 * s * w[2], cy + 2 * s * w[3]), BLACK + WHITE - side)
                    << "edge beside " << cx << "," << cy;
            }
        }
    }
}

// The reading of slot 0 on the status line, after its name.
std::string reading(const char* text) {
    return std::string("y1   ") + text;
}

std::string times(int n, const std::string& key) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += key;
    }
    return s;
}

const std::string tab = "<Tab>", back = "<Shift+Tab>";

struct place_case {
    std::vector<const char*> slots;
    std::string keys;
    const char* status;
    int x, y; // the marker's centre
};

TEST(LandmarkKeys, TabAndShiftTabReachEachLandmarkAndNameIt) {
    const place_case cases[] = {
        // x2-4: roots at -2 and 2, the vertex (0, -4) on the y axis.
        {{"x2-4"}, tab, "minimum   x = 0   y = -4", 440, 290},
        {{"x2-4"}, times(2, tab), "y-intercept   x = 0   y = -4", 440, 290},
        {{"x2-4"}, times(3, tab), "root   x = 2   y = 0", 480, 210},
        {{"x2-4"}, back + back, "minimum   x = 0   y = -4", 440, 290},
        {{"x2-4"}, times(3, back), "root   x = -2   y = 0", 400, 210},
        {{"x2-4"}, times(3, tab) + back, "y-intercept   x = 0   y = -4", 440, 290},
        // x3-3x: roots -1.732, 0 and 1.732, a maximum and a minimum.
        {{"x3-3x"}, back + back, "root   x = 0   y = 0", 440, 210},
        {{"x3-3x"}, times(3, back), "maximum   x = -1   y = 2", 420, 170},
        {{"x3-3x"}, times(4, back), "root   x = -1.732   y = 0", 405, 210},
        {{"x3-3x"}, tab, "root   x = 0   y = 0", 440, 210},
        {{"x3-3x"}, times(3, tab), "minimum   x = 1   y = -2", 460, 250},
        {{"x3-3x"}, times(4, tab), "root   x = 1.732   y = 0", 474, 210},
        // 2x2+3x-5: roots -2.5 and 1, the vertex off the tenths.
        {{"2x2+3x-5"}, back, "y-intercept   x = 0   y = -5", 440, 310},
        {{"2x2+3x-5"}, back + back, "minimum   x = -0.75   y = -6.125", 425, 332},
        {{"2x2+3x-5"}, times(3, back), "root   x = -2.5   y = 0", 390, 210},
        {{"2x2+3x-5"}, times(2, tab), "root   x = 1   y = 0", 460, 210},
        // x0.5 begins at 0, where it has its root and y-intercept too.
        {{"x0.5"}, times(2, tab), "begins   x = 0   y = 0", 440, 210},
        {{"x0.5"}, times(3, tab), "y-intercept   x = 0   y = 0", 440, 210},
        // x2 meets 2x, stored in the second slot, at 0 and 2.
        {{"x2", "2x"}, times(4, tab), "meets y2   x = 0   y = 0", 440, 210},
        {{"x2", "2x"}, times(5, tab), "meets y2   x = 2   y = 4", 480, 130},
        // A line and a constant.
        {{"2x-3"}, times(2, tab), "root   x = 1.5   y = 0", 470, 210},
        {{"5"}, tab, "y-intercept   x = 0   y = 5", 440, 110},
        // Past the last landmark the marker stays.
        {{"5"}, times(3, tab), "y-intercept   x = 0   y = 5", 440, 110},
        {{"x2-4"}, times(4, back), "root   x = -2   y = 0", 400, 210},
        // Off the grid the marker waits at its edge.
        {{"x2+300"}, tab, "minimum   x = 0   y = 300, off the grid", 440, 30},
        // After a landmark, Left and Right go on to the neighbouring tenth.
        {{"x3-3x"}, times(4, tab) + "<Right>", "x = 1.8   y = 0.432", 476, 201},
        {{"x3-3x"}, times(4, tab) + "<Left>", "x = 1.7   y = -0.187", 474, 213},
        {{"2x2+3x-5"}, back + back + "<Right>", "x = -0.7   y = -6.12", 426, 332},
        {{"2x2+3x-5"}, back + back + "<Left>", "x = -0.8   y = -6.12", 424, 332},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(std::string(c.slots[0]) + " with " + c.keys);
        reset_program_state();
        const traced t = trace_with(c.slots, c.keys);
        EXPECT_FALSE(t.ended);
        EXPECT_EQ(status_diff(t.screen, reading(c.status).c_str()), "");
        expect_arms(t.screen, c.x, c.y);
    }
}

TEST(LandmarkKeys, AStepPastTheLastLandmarkSoundsThePointAgain) {
    const traced t = trace_with({"5"}, tab + tab);
    ASSERT_EQ(t.tones.size(), 3u);
    EXPECT_EQ(t.tones[1], t.tones[2]);
    EXPECT_EQ(t.tones[0], t.tones[1]); // the start is at x = 0 already
}

struct typed_case {
    const char* slot;
    std::string keys;
    const char* status;
};

TEST(LandmarkKeys, ATypedXMovesTheMarkerOrIsGivenUp) {
    const typed_case cases[] = {
        {"x2", "2.37<Enter>", "x = 2.37   y = 5.617"},
        {"x2", "2.37", "go to x = 2.37_"},
        {"x2", "1.25<Bksp>", "go to x = 1.2_"},
        {"x2", "-.5<Enter>", "x = -0.5   y = 0.25"},
        // At most 13 characters.
        {"x2", "1234567890123456", "go to x = 1234567890123_"},
        // Beyond the grid the marker stops at its edge.
        {"x", "20<Enter>", "x = 9   y = 9"},
        {"x", "-123<Enter>", "x = -9   y = -9"},
        // Esc gives up the typing and keeps Trace; Right then steps on.
        {"x2", "2.3<Esc>", "x = 0   y = 0"},
        {"x2", "2.3<Esc><Right>", "x = 0.1   y = 0.01"},
        // After a typed x the steps go on from the neighbouring tenth.
        {"x2", "2.37<Enter><Right>", "x = 2.4   y = 5.76"},
        // A text with no number is refused, and the typing goes on.
        {"x2", "-.<Enter>", "go to x = -._"},
    };
    for (const typed_case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " with " + c.keys);
        reset_program_state();
        const traced t = trace_with({c.slot}, c.keys);
        EXPECT_FALSE(t.ended);
        // The typing's prompt stands alone; a reading names the slot.
        const bool prompt = std::strncmp(c.status, "go to", 5) == 0;
        EXPECT_EQ(status_diff(t.screen, prompt ? c.status : reading(c.status).c_str()), "");
    }
    reset_program_state();
    const traced t = trace_with({"x2"}, "2.37<Enter>");
    expect_arms(t.screen, 487, 97);
    // Enter and Esc without typing end Trace as before.
    reset_program_state();
    EXPECT_TRUE(trace_with({"x2"}, "2<Enter><Esc>").ended);
}

struct describe_case {
    std::vector<const char*> slots;
    const char* said;
    int lines;
};

TEST(LandmarkKeys, DescribeShowsTheCurveInABoxAndSaysItWhole) {
    const describe_case cases[] = {
        {{"x2-4"},
         "y = x2-4 is a parabola opening up. Its roots are x = -2 and x = 2. It has a minimum "
         "at (0, -4). It crosses the y axis at y = -4. The grid shows x from -9 to 9 and y "
         "from -9 to 9.",
         6},
        {{"x3-3x"},
         "y = x3-3x is a cubic. Its roots are x = -1.732, x = 0 and x = 1.732. It has a "
         "maximum at (-1, 2) and a minimum at (1, -2). It crosses the y axis at y = 0. The "
         "grid shows x from -9 to 9 and y from -9 to 9.",
         8},
        {{"x2", "2x", "x2+50"},
         "y = x2 is a parabola opening up. Its root is x = 0. It has a minimum at (0, 0). It "
         "crosses the y axis at y = 0. It meets y2 at (0, 0) and (2, 4). The grid shows x "
         "from -9 to 9 and y from -9 to 9.",
         7},
        {{"5", "x2+1"},
         "y = 5 is a flat line. It has no root on the grid. It has no turning point on the "
         "grid. It crosses the y axis at y = 5. It meets y2 at (-2, 5) and (2, 5). The grid shows "
         "x "
         "from -9 to 9 and y from -9 to 9.",
         7},
    };
    for (const describe_case& c : cases) {
        SCOPED_TRACE(c.slots[0]);
        reset_program_state();
        const traced before = trace_with(c.slots, "");
        reset_program_state();
        const traced open = trace_with(c.slots, "d");
        EXPECT_STREQ(headless_announced(0), c.said);
        EXPECT_STREQ(headless_dialog_text(), c.said);
        // The box: the slot's dark colour with a frame in its bright one,
        // one text line each 10 pixels, the screen below it untouched.
        const int bottom = 40 + c.lines * 10 + 6;
        EXPECT_EQ(at(open.screen, 262, 32), 6);
        EXPECT_EQ(at(open.screen, 618, bottom), 6);
        EXPECT_EQ(at(open.screen, 264, 34), 14);
        EXPECT_EQ(at(open.screen, 616, bottom - 2), 14);
        for (int line = 0; line < c.lines; ++line) {
            int lit = 0;
            for (int y = 40 + line * 10; y < 48 + line * 10; ++y) {
                for (int x = 270; x < 610; ++x) {
                    lit += at(open.screen, x, y) == 14;
                }
            }
            EXPECT_GT(lit, 20) << "line " << line;
        }
        EXPECT_EQ(picture_diff(open.screen, before.screen, 0, bottom + 1, 639, 427), "");
        // Any key closes it, an extended one whole, and the screen is as it
        // was.
        for (const char* key : {"<Right>", "D", "<Esc>"}) {
            reset_program_state();
            const traced closed = trace_with(c.slots, std::string("D") + key);
            EXPECT_FALSE(closed.ended) << key;
            EXPECT_EQ(picture_diff(closed.screen, before.screen), "") << key;
        }
    }
}

} // namespace
