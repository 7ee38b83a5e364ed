// Trace: the marker's place and the status line's reading for a table of
// equations and keys, the screen put back exactly when Trace ends, the pitch
// of each step's tone, the sweep of Space, an empty slot, Esc in the chooser,
// the keys of the main menu that start it, and running out of memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "equations/slots.h"
#include "platform/devices/device.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "plot/trace.h"
#include "plot/trace_help.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/leaks.h"
#include "support/screens.h"

namespace {

constexpr coord mid{440.0f, 210.0f};
constexpr int zoom = 20;
// The status bar with its outline, and the marker's reach from its centre.
constexpr int status_top = 428, status_bottom = 451;
constexpr int reach = 13;
// The arms run from arm_from to arm_to pixels off the centre.
constexpr int arm_from = 4, arm_to = 12;
const char* const menu_hint =
    "Press here to Enter and Graph a New equation or Edit an existing one.";
const char* const empty_slot = "You selected a field that has no equation entered.";

// One run of Trace over the main screen built with the given slots.
struct traced {
    picture before; // the main screen with the menu's hint, before Trace
    picture screen; // when the keys ran out, or when Trace returned
    std::vector<tone> tones;
    bool ended = false; // Trace returned (Esc, Enter, an empty slot)
};

traced trace_with(const std::vector<const char*>& slots, const std::string& keys) {
    for (size_t k = 0; k < slots.size(); ++k) {
        std::strcpy(equations(static_cast<int>(k)), slots[k]);
    }
    build_main_screen(mid, static_cast<float>(zoom));
    quick_help(menu_hint);
    traced t;
    t.before = shown_screen();
    headless_clear_tones();
    headless_set_settle(5000); // time for a whole sweep after the last key
    load_keys_to_end(keys);
    // Keys that run out while Trace is open leave its marker buffer behind.
    leak_check_pause();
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

// The status bar must read exactly `text`.
std::string status_diff(const picture& shown, const char* text) {
    const picture bar = status_bar_with(text);
    return picture_diff(shown, bar, 0, status_top, 639, status_bottom);
}

double contrast_at(const picture& a, const picture& b, int x, int y) {
    return contrast_ratio(palette_rgb(at(a, x, y)), palette_rgb(at(b, x, y)));
}

// The marker stands at (x, y): each pixel of its four arms, from arm_from to
// arm_to pixels off the centre and three wide, stands 3 : 1 or more against
// what was under it, and its edges beside it are the other of black and
// white; where y is undefined the arms run on the diagonals instead, a
// pixel wide with an edge left and right, and the cross-hair's place is
// left as it was. The centre is left as it was, and nothing but the
// marker's square and the status bar differs from the screen before Trace.
void expect_marker(const traced& t, int x, int y, bool undefined) {
    auto expect_pixel = [&](int cx, int cy, std::vector<std::pair<int, int>> edges) {
        EXPECT_GE(contrast_at(t.screen, t.before, cx, cy), 3.0) << cx << "," << cy;
        const int core = at(t.screen, cx, cy);
        EXPECT_TRUE(core == BLACK || core == WHITE) << core;
        for (auto [ex, ey] : edges) {
            EXPECT_EQ(at(t.screen, ex, ey), BLACK + WHITE - core) << "edge " << ex << "," << ey;
        }
    };
    for (int d = arm_from; d <= arm_to; ++d) {
        SCOPED_TRACE(std::string("at ") + std::to_string(d));
        for (int s : {-1, 1}) {
            if (undefined) {
                for (int sy : {-1, 1}) {
                    const int cx = x + s * d, cy = y + sy * d;
                    expect_pixel(cx, cy, {{cx - 1, cy}, {cx + 1, cy}});
                }
                EXPECT_EQ(at(t.screen, x + s * d, y), at(t.before, x + s * d, y));
                EXPECT_EQ(at(t.screen, x, y + s * d), at(t.before, x, y + s * d));
                continue;
            }
            const int hx = x + s * d, vy = y + s * d;
            expect_pixel(hx, y, {});
            expect_pixel(hx, y - 1, {{hx, y - 2}});
            expect_pixel(hx, y + 1, {{hx, y + 2}});
            expect_pixel(x, vy, {});
            expect_pixel(x - 1, vy, {{x - 2, vy}});
            expect_pixel(x + 1, vy, {{x + 2, vy}});
        }
    }
    for (int d = 1 - arm_from; d < arm_from; ++d) {
        EXPECT_EQ(at(t.screen, x + d, y), at(t.before, x + d, y)) << "the centre is left free";
        EXPECT_EQ(at(t.screen, x, y + d), at(t.before, x, y + d)) << "the centre is left free";
    }
    int elsewhere = 0;
    for (int py = 0; py < 480; ++py) {
        for (int px_ = 0; px_ < 640; ++px_) {
            const bool marker =
                px_ >= x - reach && px_ <= x + reach && py >= y - reach && py <= y + reach;
            const bool bar = py >= status_top && py <= status_bottom;
            elsewhere += !marker && !bar && at(t.screen, px_, py) != at(t.before, px_, py);
        }
    }
    EXPECT_EQ(elsewhere, 0) << "pixels changed away from the marker";
}

// The status line's reading for slot k: its name, then x and y.
std::string reading_of(int k, const char* status) {
    std::string text = "y";
    text += std::to_string(k + 1);
    text += "   ";
    text += status;
    return text;
}

std::string times(int n, const std::string& key) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += key;
    }
    return s;
}

struct place_case {
    std::vector<const char*> slots;
    std::string keys; // after the chooser's Enter on slot 0
    const char* status;
    int x, y; // the marker's centre
    int slot; // the slot traced at the end
};

TEST(Trace, TheMarkerAndTheReadingForATableOfEquationsAndKeys) {
    const place_case cases[] = {
        // At the start the status line says the keys.
        {{"x2"}, "", trace_keys_text, 440, 210, 0},
        {{"x2"}, "<Right><Left>", "x = 0   y = 0", 440, 210, 0},
        {{"x2"}, times(5, "<Right>"), "x = 0.5   y = 0.25", 450, 205, 0},
        {{"x2"}, times(5, "<Left>"), "x = -0.5   y = 0.25", 430, 205, 0},
        {{"2x2+3x-5"}, times(15, "<Right>"), "x = 1.5   y = 4", 470, 130, 0},
        {{"2x2+3x-5"}, "<PgDn>", "x = -1   y = -6", 420, 330, 0},
        {{"2x2+3x-5"}, "<PgUp><PgUp><Left>", "x = 1.9   y = 7.92", 478, 51, 0},
        // x^0.5 has no real value left of 0: the marker waits on the x axis,
        // hollow.
        {{"x0.5"}, "", trace_keys_text, 440, 210, 0},
        {{"x0.5"}, "<Left>", "x = -0.1   y is not a real number", 438, 210, 0},
        {{"x0.5"}, "<PgDn><PgDn>", "x = -2   y is not a real number", 400, 210, 0},
        {{"x0.5"}, "<PgDn>" + times(5, "<PgUp>"), "x = 4   y = 2", 520, 170, 0},
        {{"-x3"}, "<PgUp><PgUp>", "x = 2   y = -8", 480, 370, 0},
        {{"-x3"}, "<PgDn><Left><Left><Left><Left><Left>", "x = -1.5   y = 3.375", 410, 142, 0},
        // Off the grid the marker waits at the grid's edge.
        {{"-x3"}, "<PgUp><PgUp><PgUp>", "x = 3   y = -27, off the grid", 500, 390, 0},
        {{"x2"}, times(4, "<PgUp>"), "x = 4   y = 16, off the grid", 520, 30, 0},
        {{"x2+100"}, "<Left><Right>", "x = 0   y = 100, off the grid", 440, 30, 0},
        // x stays within the grid; the edges themselves are on it.
        {{"x"}, times(12, "<PgUp>"), "x = 9   y = 9", 620, 30, 0},
        {{"x"}, times(12, "<PgDn>"), "x = -9   y = -9", 260, 390, 0},
        {{"x"}, times(9, "<PgUp>") + "<Right><Right>", "x = 9   y = 9", 620, 30, 0},
        {{"x"}, times(9, "<PgDn>") + "<Left>", "x = -9   y = -9", 260, 390, 0},
        {{"x"}, times(8, "<PgUp>") + times(9, "<Right>"), "x = 8.9   y = 8.9", 618, 32, 0},
        {{"x"}, "<PgUp><PgUp><Left><Home>", "x = 0   y = 0", 440, 210, 0},
        // Up and Down go to the previous and next stored equation, around
        // the list, past empty slots, at the same x.
        {{"x2", "", "-x3"}, "<PgUp><Down>", "x = 1   y = -1", 460, 230, 2},
        {{"x2", "", "-x3"}, "<PgUp><Up>", "x = 1   y = -1", 460, 230, 2},
        {{"x2", "", "-x3"}, "<PgUp><Down><Down>", "x = 1   y = 1", 460, 190, 0},
        {{"x2"}, "<PgUp><Down>", "x = 1   y = 1", 460, 190, 0},
        // Other keys do nothing.
        {{"x2"}, "<Right>a<F5><End><Ins><Bksp>", "x = 0.1   y = 0.01", 442, 209, 0},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(std::string(c.slots[0]) + " with " + c.keys);
        reset_program_state();
        const traced t = trace_with(c.slots, "<Enter>" + c.keys);
        EXPECT_FALSE(t.ended);
        expect_marker(t, c.x, c.y, std::strstr(c.status, "not a real number") != nullptr);
        // The keys at the start come without the slot's name.
        const bool keys = std::strcmp(c.status, trace_keys_text) == 0;
        const std::string reading = keys ? c.status : reading_of(c.slot, c.status);
        EXPECT_EQ(status_diff(t.screen, reading.c_str()), "");
    }
}

TEST(Trace, TheMarkerStandsOutOnTheCurveOfEverySlotColour) {
    struct {
        std::string keys; // after the chooser's Enter
        const char* status;
        int x, y;
    } places[] = {
        {"<PgUp>", "x = 1   y = 1", 460, 190},                     // over the dot, on grid lines
        {"<Right><Right><Right>", "x = 0.3   y = 0.09", 446, 208}, // on the curve between them
        {"<Left><Left><Left><Left><Left>", "x = -0.5   y = 0.25", 430, 205}, // on the y axis' side
    };
    // Each slot in both modes: the screen as it shows, in its palette.
    for (int k = 0; k < 2 * SLOT_COUNT; ++k) {
        const bool high = k >= SLOT_COUNT;
        const int slot = k % SLOT_COUNT;
        for (const auto& p : places) {
            SCOPED_TRACE(std::string("slot ") + std::to_string(slot) +
                         (high ? " in high contrast" : "") + " with " + p.keys);
            reset_program_state();
            set_high_contrast(high);
            std::vector<const char*> slots(SLOT_COUNT, "");
            slots[static_cast<size_t>(slot)] = "x2";
            const traced t = trace_with(slots, times(slot, "<Down>") + "<Enter>" + p.keys);
            EXPECT_FALSE(t.ended);
            expect_marker(t, p.x, p.y, false);
            const std::string reading = reading_of(slot, p.status);
            EXPECT_EQ(status_diff(t.screen, reading.c_str()), "");
        }
    }
}

TEST(Trace, EscOrEnterPutsTheScreenBackByteForByte) {
    for (const char* end : {"<Esc>", "<Enter>"}) {
        SCOPED_TRACE(end);
        reset_program_state();
        const traced t = trace_with({"x2", "2x+1", "", "-x3"},
                                    "<Enter><Right><Right><PgUp><Space><Down><PgDn><PgDn><PgDn>"
                                    "<Up><Up><Home><PgUp><PgUp><PgUp><PgUp>" +
                                        std::string(end));
        EXPECT_TRUE(t.ended);
        EXPECT_FALSE(t.tones.empty());
        quick_help(menu_hint); // what the menu shows again on return
        EXPECT_EQ(picture_diff(shown_screen(), t.before), "");
    }
}

TEST(Trace, EscInTheChooserAndAnEmptySlotEndItWithoutATone) {
    const traced cancelled = trace_with({"x2"}, "<Down><Esc>");
    EXPECT_TRUE(cancelled.ended);
    EXPECT_EQ(cancelled.tones, (std::vector<tone>{{800, 10}}));
    EXPECT_EQ(status_diff(cancelled.screen,
                          "Use Arrow Keys to select an equation. Press ENTER to trace it."),
              "");

    reset_program_state();
    const traced empty = trace_with({"x2", ""}, "<Down><Enter>");
    EXPECT_TRUE(empty.ended);
    EXPECT_EQ(empty.tones, (std::vector<tone>{{800, 10}}));
    EXPECT_EQ(status_diff(empty.screen, empty_slot), "");
    EXPECT_EQ(picture_diff(empty.screen, empty.before, 0, 0, 639, status_top - 1), "");
}

struct pitch_case {
    std::string keys; // on y = x, after the chooser
    tone last;
};

// Three octaves over the grid's height: 220 Hz at the bottom edge, 1760 Hz
// at the top, from the left speaker at the grid's left edge to the right
// one at its right edge (the second half of a step below the axis, 15 ms);
// a short low click where y is undefined or off the grid.
TEST(Trace, EachStepsToneFollowsYOverTheGrid) {
    const pitch_case cases[] = {
        {"", {622, 40, 0}},
        {"<PgUp>", {698, 40, 11}},
        {times(4, "<PgUp>") + times(5, "<Right>"), {1047, 40, 50}},
        {times(9, "<PgUp>"), {1760, 40, 100}},
        {times(4, "<PgDn>") + times(5, "<Left>"), {370, 15, -50}},
        {times(9, "<PgDn>"), {220, 15, -100}},
    };
    for (const pitch_case& c : cases) {
        SCOPED_TRACE(c.keys);
        reset_program_state();
        const traced t = trace_with({"x"}, "<Enter>" + c.keys);
        ASSERT_FALSE(t.tones.empty());
        EXPECT_EQ(t.tones.back(), c.last);
    }
    // Undefined, and off the grid either way.
    const std::vector<std::pair<const char*, std::string>> clicks = {
        {"x0.5", "<Left>"}, {"x2", times(4, "<PgUp>")}, {"-x3", times(3, "<PgUp>")}};
    for (const auto& [text, keys] : clicks) {
        SCOPED_TRACE(text);
        reset_program_state();
        const traced t = trace_with({text}, "<Enter>" + keys);
        EXPECT_EQ(t.tones.back().hz, trace_click_hz);
        EXPECT_EQ(t.tones.back().ms, trace_click_ms);
    }
}

TEST(Trace, SpacePlaysTheWholeCurveLeftToRightInThreeSeconds) {
    const traced t = trace_with({"x"}, "<Enter><Space>");
    // On entry a root earcon and the tone at x = 0; then the sweep.
    ASSERT_GT(t.tones.size(), 2u);
    const std::vector<tone> sweep(t.tones.begin() + 2, t.tones.end());
    unsigned last_hz = 0;
    int steps = 0;
    for (const tone& s : sweep) {
        if (s.hz >= trace_low_hz && s.hz <= 8 * trace_low_hz) {
            EXPECT_GE(s.hz, last_hz) << "rising with y = x";
            last_hz = s.hz;
            ++steps;
        }
    }
    // 37 steps below the axis in two halves, 38 from the axis up in one.
    EXPECT_EQ(steps, 37 * 2 + 38);
    EXPECT_EQ(sweep.front(), (tone{220, 15, -100}));
    EXPECT_EQ(sweep.back(), (tone{1760, 40, 100}));
    const unsigned long long length = sweep.back().start + sweep.back().ms - sweep.front().start;
    EXPECT_NEAR(static_cast<double>(length), 3000.0, 40.0);
    // The marker ends on the right edge, with its reading.
    expect_marker(t, 620, 30, false);
    EXPECT_EQ(status_diff(t.screen, "y1   x = 9   y = 9"), "");

    // A parabola falls, then rises again: off the grid at the left edge, its
    // vertex at x = 0 half way.
    reset_program_state();
    const traced p = trace_with({"x2"}, "<Enter><Space>");
    ASSERT_GT(p.tones.size(), 4u);
    EXPECT_EQ(p.tones[4], (tone{trace_click_hz, trace_click_ms, -100})) << "x = -9";
    int vertex = 0;
    for (size_t i = 4; i < p.tones.size(); ++i) {
        vertex += p.tones[i].hz == 622 && p.tones[i].pan == 0;
    }
    EXPECT_EQ(vertex, 1);
}

TEST(Trace, AKeyStopsTheSweepAndDoesNothingElse) {
    // A key comes 60 ms after the one before it; the sweep looks for one
    // after every 100 ms of sound, so it has sounded three steps of 40 ms
    // (each below the axis in two halves) when it finds it. The stopping key
    // (Esc here) only stops it; the next key steps on from where the marker
    // stopped, at x = -8.5. (y = -8.4 as a float is a hair above it: 377.99...
    // truncates to 377.)
    const traced t = trace_with({"x"}, "<Enter><Space><Esc><Right>");
    EXPECT_FALSE(t.ended);
    ASSERT_EQ(t.tones.size(), 2u + 3u * 2u + 2u);
    EXPECT_EQ(t.tones[2], (tone{220, 15, -100}));
    EXPECT_EQ(t.tones[7].pan, -94) << "the third step, x = -8.5";
    EXPECT_EQ(t.tones[9].pan, -93) << "one step right, x = -8.4";
    expect_marker(t, 272, 377, false);
    EXPECT_EQ(status_diff(t.screen, "y1   x = -8.4   y = -8.4"), "");

    // A click is short, but its step lasts as long as a tone: off the grid
    // at the left edge the sweep has also taken three steps when the key
    // comes. (At x = 0 the parabola has a root and a minimum.)
    reset_program_state();
    const traced off = trace_with({"x2"}, "<Enter><Space>a");
    EXPECT_EQ(off.tones, (std::vector<tone>{{2637, 12},
                                            {2093, 10},
                                            {3136, 10},
                                            {622, 40},
                                            {trace_click_hz, trace_click_ms, -100},
                                            {trace_click_hz, trace_click_ms, -98},
                                            {trace_click_hz, trace_click_ms, -94}}));
}

// Through the program: T or t in the main menu starts Trace (other letters
// do nothing there), and Esc brings the menu back as it was.
TEST(TraceMenu, TOrTStartsTraceAndEscBringsTheMenuBack) {
    const std::string plotted = "<Enter><Enter>x2<Enter>";
    const replay_run menu = run_replay(plotted);
    ASSERT_EQ(menu.status, 100) << menu.err;
    for (const char* key : {"T", "t"}) {
        SCOPED_TRACE(key);
        const replay_run open = run_replay(plotted + key + "<Enter><Right>");
        ASSERT_EQ(open.status, 100) << open.err;
        EXPECT_EQ(status_diff(open.screen, "y1   x = 0.1   y = 0.01"), "");
        EXPECT_EQ(open.tones,
                  (std::vector<tone>{{2637, 12}, {2093, 10}, {3136, 10}, {622, 40}, {623, 40, 1}}));

        const replay_run back = run_replay(plotted + key + "<Enter><Right><Space>a<Esc>");
        ASSERT_EQ(back.status, 100) << back.err;
        EXPECT_EQ(differences_but_blink(back.screen, menu.screen), 0u);
    }
    const replay_run ignored = run_replay(plotted + "aSzq");
    EXPECT_EQ(differences_but_blink(ignored.screen, menu.screen), 0u);
    EXPECT_TRUE(ignored.tones.empty());
}

TEST(TraceMenu, NoMemoryForTheMarkerEndsTheProgramWithStatus1) {
    replay_options options;
    options.fail_alloc = true;
    const replay_run r = run_replay("<Enter><Enter>x2<Enter>t<Enter><Right>", options);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.tones.empty());
}

} // namespace
