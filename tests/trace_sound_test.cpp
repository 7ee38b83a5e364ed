// Trace by ear: the earcons of a sweep in order at their steps (roots,
// turning points, meetings, leaving and entering the grid), the halves of a
// step below the axis, the pan from the left edge to the right through the
// replay tool's tones file, the sweep's length at its speeds, the speed keys'
// status line, and F1's help topic over Trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "plot/trace.h"
#include "plot/trace_help.h"
#include "plot/trace_sound.h"
#include "shell/shell.h"
#include "support/harness.h"
#include "support/leaks.h"
#include "support/screens.h"

namespace {

constexpr coord mid{440.0f, 210.0f};
constexpr int zoom = 20;
constexpr int status_top = 428, status_bottom = 451;

struct heard {
    picture before; // the main screen before Trace
    picture screen; // when the keys ran out
    std::vector<tone> tones;
};

// Trace over the main screen with the given slots, from the chooser's Enter
// on slot 0; the program runs on for `settle_ms` after the last key.
heard trace_keys(const std::vector<const char*>& slots, const std::string& keys,
                 unsigned settle_ms = 5000) {
    for (size_t k = 0; k < slots.size(); ++k) {
        std::strcpy(equations(static_cast<int>(k)), slots[k]);
    }
    build_main_screen(mid, static_cast<float>(zoom));
    heard h;
    h.before = shown_screen();
    headless_clear_tones();
    headless_set_settle(settle_ms);
    load_keys_to_end("<Enter>" + keys);
    leak_check_pause();
    try {
        trace_procedure(zoom, mid);
    } catch (const headless_script_end&) {
    }
    leak_check_resume();
    h.screen = shown_screen();
    h.tones = recorded_tones();
    return h;
}

std::string repeat(int n, const std::string& key) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += key;
    }
    return s;
}

bool in_band(const tone& t) {
    return t.hz >= 220 && t.hz <= 1760;
}

// What a run of earcon tones is: "root", "minimum", "maximum", "meets",
// "leaves", "enters"; "" for anything else.
std::string earcon_at(const std::vector<tone>& t, size_t& i) {
    const tone& a = t[i];
    const tone* b = i + 1 < t.size() ? &t[i + 1] : nullptr;
    auto pair = [&](unsigned first, unsigned second) {
        return a.hz == first && b != nullptr && b->hz == second;
    };
    std::string name;
    if (pair(earcon_turn_low_hz, earcon_turn_high_hz)) {
        name = "minimum";
    } else if (pair(earcon_turn_high_hz, earcon_turn_low_hz)) {
        name = "maximum";
    } else if (pair(earcon_meets_hz, earcon_meets_hz)) {
        name = "meets";
    } else if (pair(earcon_out_high_hz, earcon_out_low_hz)) {
        name = "leaves";
    } else if (pair(earcon_out_low_hz, earcon_out_high_hz)) {
        name = "enters";
    } else if (a.hz == earcon_root_hz) {
        name = "root";
    }
    i += name.empty() ? 0 : name == "root" ? 1 : 2;
    return name;
}

// The earcons of a list of tones, each as "name pan>step pan": its own pan,
// and the pan of the step's own sound that follows it.
std::vector<std::string> earcons_of(const std::vector<tone>& t) {
    std::vector<std::string> out;
    for (size_t i = 0; i < t.size();) {
        const int pan = t[i].pan;
        const std::string name = earcon_at(t, i);
        if (name.empty()) {
            ++i;
            continue;
        }
        size_t next = i;
        while (next < t.size() && !in_band(t[next]) && t[next].hz != trace_click_hz) {
            ++next;
        }
        const std::string step = next < t.size() ? std::to_string(t[next].pan) : "none";
        out.push_back(name + " " + std::to_string(pan) + ">" + step);
    }
    return out;
}

// The sweep's tones: those after the ones sounded on entry.
std::vector<tone> sweep_of(const heard& h, size_t entry) {
    return std::vector<tone>(h.tones.begin() + static_cast<long>(std::min(entry, h.tones.size())),
                             h.tones.end());
}

struct earcon_case {
    std::vector<const char*> slots;
    size_t entry; // tones sounded on entry, before Space
    std::vector<std::string> earcons;
};

// A sweep at zoom 20 (steps of about 0.24 apart, pan 100 at x = 9) sounds
// each earcon before the step's tone on or after its place.
TEST(TraceSound, ASweepSoundsEachPlaceOfTheCurveBeforeItsStep) {
    const earcon_case cases[] = {
        // Roots at -1.732, 0 and 1.732, a maximum at -1, a minimum at 1; off
        // the grid beyond x = +-2.5.
        {{"x3-3x"},
         2,
         {"enters -27>-27", "root -19>-19", "maximum -11>-11", "root 0>0", "minimum 11>11",
          "root 19>21", "leaves 30>30"}},
        // A minimum at (0, 1), no root; on the grid from x = -2.83 to 2.83,
        // where the steps nearest are -2.7 and 2.9 (pans -30 and 32).
        {{"x2+1"}, 2, {"enters -30>-30", "minimum 0>0", "leaves 32>32"}},
        // Touching the axis at 0: one root, which is the minimum too; on the
        // grid from x = -3 to 3, the steps -2.9 in and 3.2 out.
        {{"x2"}, 4, {"enters -32>-32", "root 0>0", "minimum 0>0", "leaves 36>36"}},
        // Meeting 2x at 0 and at 2, told at the step after it, x = 2.2.
        {{"x2", "2x"},
         6,
         {"enters -32>-32", "root 0>0", "minimum 0>0", "meets 0>0", "meets 22>24", "leaves 36>36"}},
        // Where x0.5 begins to have a value, and its root there.
        {{"x0.5"}, 2, {"enters 0>0", "root 0>0"}},
    };
    for (const earcon_case& c : cases) {
        SCOPED_TRACE(c.slots.back());
        reset_program_state();
        const heard h = trace_keys(c.slots, "<Space>");
        EXPECT_EQ(earcons_of(sweep_of(h, c.entry)), c.earcons);
    }
}

// Every earcon lies outside the steps' band and well apart from the click.
TEST(TraceSound, EarconsAreNeverHeardAsAPointOfTheCurve) {
    const heard h = trace_keys({"x2", "2x"}, "<Space>");
    for (const tone& t : h.tones) {
        if (!in_band(t) && t.hz != trace_click_hz) {
            EXPECT_TRUE(t.hz < 220 || t.hz > 1760) << t.hz;
            EXPECT_GT(t.hz, trace_click_hz * 14 / 10) << t.hz;
            EXPECT_LE(t.ms, 12u) << t.hz;
        }
    }
}

struct step_case {
    const char* slot;
    std::string keys;
    std::vector<tone> tones;    // the last ones sounded
    std::vector<unsigned> gaps; // ms from each of them to the next
};

// A step's earcons come before its own tone; below the axis the tone comes
// in two halves with a silence between them, above it whole.
TEST(TraceSound, AStepsEarconsComeFirstAndBelowTheAxisItsToneIsHalved) {
    const step_case cases[] = {
        // y = x - 0.05: from x = 0 (below) to 0.1, over the root at 0.05.
        {"x-.05", "<Right>", {{2637, 12, 1}, {626, 40, 1}}, {18}},
        {"x-.05", "<Left>", {{612, 15, -1}, {612, 15, -1}}, {25}},
        // Home from x = 1 to 0 is a jump: nothing between is told.
        {"x-.05", "<PgUp><Home>", {{619, 15, 0}, {619, 15, 0}}, {25}},
        // Off the grid and back: y = 9 - x2 is on it for x from -4.24 on.
        {"9-x2",
         "<PgDn><PgDn><PgDn><PgDn><Left><Left><Left>",
         {{196, 12, -48}, {147, 12, -48}, {100, 10, -48}},
         {12, 18}},
        {"9-x2",
         "<PgDn><PgDn><PgDn><PgDn><Left><Left><Left><Right>",
         {{147, 12, -47}, {196, 12, -47}, {229, 15, -47}, {229, 15, -47}},
         {12, 18, 25}},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " " + c.keys);
        reset_program_state();
        const heard h = trace_keys({c.slot}, c.keys);
        ASSERT_GE(h.tones.size(), c.tones.size());
        const std::vector<tone> last(h.tones.end() - static_cast<long>(c.tones.size()),
                                     h.tones.end());
        EXPECT_EQ(last, c.tones);
        for (size_t i = 0; i + 1 < last.size() && i < c.gaps.size(); ++i) {
            EXPECT_EQ(last[i + 1].start - last[i].start, c.gaps[i]) << i;
        }
    }
}

// The pan, through the replay tool's tones file: full left at the grid's
// left edge, centred at x = 0, full right at its right edge; the menu's and
// the chooser's beeps centred.
TEST(TraceSound, ATonesPanGoesFromTheLeftEdgeToTheRight) {
    const replay_run r = run_replay("<Enter><Enter>x<Enter><Down><Up>t<Enter>" +
                                    repeat(9, "<PgDn>") + "<Home>" + repeat(9, "<PgUp>"));
    ASSERT_EQ(r.status, 100) << r.err;
    ASSERT_GE(r.tones.size(), 3u);
    EXPECT_EQ(r.tones[0], (tone{750, 50, 0}));
    EXPECT_EQ(r.tones[1], (tone{750, 50, 0}));
    std::vector<int> at_ends;
    for (const tone& t : r.tones) {
        if (t.hz == 220 && t.ms == 15) {
            at_ends.push_back(t.pan);
        }
        if (t.hz == 622 && t.ms == 40) {
            at_ends.push_back(t.pan);
        }
        if (t.hz == 1760) {
            at_ends.push_back(t.pan);
        }
    }
    // x = 0 on entry; the left edge's two halves; x = 0 after Home; the right edge.
    EXPECT_EQ(at_ends, (std::vector<int>{0, -100, -100, 0, 100}));
}

struct length_case {
    std::string speed_keys;
    unsigned ms;
};

// The sweep keeps its length at every speed, earcons and all, within one
// step's share of it.
TEST(TraceSound, TheSweepLastsItsSetLengthAtEachSpeed) {
    const length_case cases[] = {{"++", 1500}, {"", 3000}, {"----", 12000}};
    for (const length_case& c : cases) {
        for (const char* slot : {"x", "-.1x2+5"}) {
            SCOPED_TRACE(std::string(slot) + " in " + std::to_string(c.ms) + " ms");
            reset_program_state();
            const heard h = trace_keys({slot}, c.speed_keys + "<Space>", c.ms + 1000);
            // The sweep begins at the left edge, full left.
            size_t first = 0;
            while (first < h.tones.size() && h.tones[first].pan != -100) {
                ++first;
            }
            ASSERT_LT(first, h.tones.size());
            const tone& last = h.tones.back();
            EXPECT_EQ(last.pan, 100);
            const double length = static_cast<double>(last.start + last.ms - h.tones[first].start);
            EXPECT_NEAR(length, c.ms, c.ms / 75.0);
        }
    }
}

struct speed_case {
    std::string keys;
    const char* status;
};

TEST(TraceSound, PlusAndMinusSetTheSweepsSpeedOnTheStatusLine) {
    const speed_case cases[] = {
        {"+", "sweep 2 seconds"},      {"++", "sweep 1.5 seconds"},  {"+++", "sweep 1.5 seconds"},
        {"-", "sweep 4 seconds"},      {"--", "sweep 6 seconds"},    {"----", "sweep 12 seconds"},
        {"-----", "sweep 12 seconds"}, {"----+", "sweep 8 seconds"},
    };
    for (const speed_case& c : cases) {
        SCOPED_TRACE(c.keys);
        reset_program_state();
        const heard h = trace_keys({"x2"}, c.keys, 500);
        EXPECT_EQ(
            picture_diff(h.screen, status_bar_with(c.status), 0, status_top, 639, status_bottom),
            "");
    }
}

// The first line names the keys and fits the status bar; F1 shows the
// Trace help topic over the whole screen, and any key brings Trace back
// exactly where it was.
TEST(TraceSound, F1ShowsTheTraceHelpAndReturnsToTraceAsItWas) {
    EXPECT_LE(std::strlen(trace_keys_text), 76u);
    const std::string traced = "<Enter><Enter>x2<Enter>t<Enter><Right>";
    const replay_run at = run_replay(traced);
    const replay_run help = run_replay(traced + "<F1>");
    const replay_run back = run_replay(traced + "<F1><Down>");
    const replay_run on = run_replay(traced + "<F1>a<Right>");
    for (const replay_run* r : {&at, &help, &back, &on}) {
        ASSERT_EQ(r->status, 100) << r->err;
    }
    EXPECT_EQ(help.out, "");
    EXPECT_GT(count_colour(help.screen, 0, 0, 639, 479, 6), 200000) << "the topic's brown";
    EXPECT_GT(count_colour(help.screen, 100, 0, 639, 479, 14), 2000) << "its yellow text";
    // Below its last line only a few yellow stars.
    EXPECT_LT(count_colour(help.screen, 100, 360, 639, 479, 14), 40) << "text near the bottom";
    EXPECT_EQ(picture_diff(back.screen, at.screen), "");
    EXPECT_EQ(back.tones, at.tones);
    EXPECT_EQ(on.tones.back(), (tone{625, 40, 2})) << "on to x = 0.2";
}

} // namespace
