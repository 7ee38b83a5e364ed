// High contrast: on every screen of the journey, as the replay tool's PNG
// shows it, every text stands 4.5 : 1 or more against its ground and every
// mark and frame 3 : 1; the texts, lines and boxes stand where the normal
// mode has them; Alt+C gives the same picture as --high-contrast, and twice
// gives the normal picture back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/devices/console.h"
#include "platform/devices/device.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"
#include "support/journey.h"
#include "support/panel.h"
#include "support/screens.h"

namespace {

// A PNG's 0xRRGGBB pixels, empty when it cannot be read.
std::vector<unsigned> png_rgb(const std::string& path) {
    int width = 0, height = 0;
    return read_png_rgb(path, width, height);
}

struct shown {
    picture dump;              // the colour numbers of the mode shown
    std::vector<unsigned> rgb; // the PNG
};

shown run(const std::string& script, bool high, int settle_ms = -1) {
    const std::string dir = make_temp_dir();
    replay_options o;
    o.settle_ms = settle_ms;
    o.extra = {"--png", dir + "/screen.png"};
    if (high) {
        o.extra.push_back("--high-contrast");
    }
    const replay_run r = run_replay(script, o);
    EXPECT_EQ(r.status, 100) << r.err;
    shown s{r.screen, png_rgb(dir + "/screen.png")};
    std::filesystem::remove_all(dir);
    EXPECT_EQ(s.rgb.size(), static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
    return s;
}

// A part of the screen with one ground: the colour most of it has.
struct area {
    const char* what;
    int left, top, right, bottom;
    double least; // what every other colour in it must stand against the ground
};

// The lowest contrast of any colour in the area against its ground, with the
// colours that reach it; 21 when the area has one colour only.
struct lowest {
    double ratio = 21.0;
    unsigned ground = 0;
    unsigned colour = 0;
};

lowest lowest_in(const std::vector<unsigned>& rgb, const area& a) {
    std::map<unsigned, int> count;
    for (int y = a.top; y <= a.bottom; ++y) {
        for (int x = a.left; x <= a.right; ++x) {
            ++count[rgb[static_cast<size_t>(y) * SCREEN_WIDTH + x]];
        }
    }
    lowest l;
    l.ground = std::max_element(count.begin(), count.end(), [](auto& p, auto& q) {
                   return p.second < q.second;
               })->first;
    for (const auto& [colour, n] : count) {
        const double r = contrast_ratio(colour, l.ground);
        if (colour != l.ground && r < l.ratio) {
            l.ratio = r;
            l.colour = colour;
        }
    }
    return l;
}

// The areas of the main screen: the panel inside its outline (its rows, the
// frames between them and the chooser's), the menu inside its outline (the
// labels, the cell frames and the highlight), the status bar, the about
// banner, the line above the grid and the grid square with its numbers,
// curves, dots and the trace marker.
std::vector<area> main_screen_areas() {
    settextstyle(2, 0, 6);
    const int w = textwidth("X"), h = textheight("X");
    return {
        {"panel", 1, 1, 252, 184, 4.5},
        {"menu", 11, 251, 10 + 24 * w - 1, 250 + static_cast<int>(5.1 * h) - 1, 4.5},
        {"status bar", 12, 432, 628, 448, 4.5},
        {"about banner", 0, 453, 639, 479, 4.5},
        {"the line above the grid", 256, 0, 639, 27, 4.5},
        {"grid", 258, 28, 622, 392, 4.5},
    };
}

std::vector<area> areas_of(const stop& s) {
    const std::string what = s.what;
    if (s.col < 0) {
        return {{"help screen", 0, 0, 639, 479, 4.5}}; // the help takes the whole screen
    }
    std::vector<area> areas = main_screen_areas();
    if (what.find("zoom dialog") != std::string::npos) {
        areas.push_back({"zoom dialog", 201, 201, 349, 299, 4.5});
    }
    if (what.find("roots") != std::string::npos && what.find("after") == std::string::npos) {
        areas.push_back({"roots dialog", 201, 201, 449, 229, 4.5});
    }
    if (what.find("values of") != std::string::npos) {
        areas.push_back({"values dialog", 201, 201, 399, 349, 4.5});
    }
    return areas;
}

// The journey's scripts from the start up to and including stop i.
std::string script_to(size_t i) {
    std::string script;
    for (size_t k = 0; k <= i; ++k) {
        script += journey[k].script;
    }
    return script;
}

// Colours the normal mode draws a ground or a shadow in and high contrast
// turns black: the panel's dark grey, the menu's red, the dialogs' dark
// slot colours and the zoom dialog's green, the shadows of the menu labels,
// the help texts and the help's stars.
bool ground_in_normal_mode(int c) {
    return (c > BLACK && c < LIGHT_GREY) || c == DARK_GREY;
}

// The pixels that may blink at a stop, whatever colours they show.
std::vector<bool> blink_mask(const stop& s) {
    std::vector<bool> blinks(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT, false);
    for (const blink_pixel& b : blinking(s)) {
        blinks[b.at] = true;
    }
    return blinks;
}

TEST(HighContrast, EveryTextAndMarkStandsOutOnEveryScreenOfTheJourney) {
    for (size_t i = 0; i < journey.size(); ++i) {
        const stop& s = journey[i];
        SCOPED_TRACE(s.what);
        const shown high = run(script_to(i), true);
        ASSERT_FALSE(high.rgb.empty());
        for (const area& a : areas_of(s)) {
            SCOPED_TRACE(a.what);
            const lowest l = lowest_in(high.rgb, a);
            char colours[64];
            std::snprintf(colours, sizeof colours, "%06X on %06X", l.colour, l.ground);
            EXPECT_GE(l.ratio, a.least) << colours;
        }
    }
}

TEST(HighContrast, TraceDescribesTheCurveInABoxThatStandsOut) {
    // The box of x2-4's six lines, its frame and its text on its ground.
    const shown high = run("<Enter><Enter>x2-4<Enter>T<Enter>d", true);
    ASSERT_FALSE(high.rgb.empty());
    const lowest l = lowest_in(high.rgb, {"describe box", 262, 32, 618, 106, 4.5});
    char colours[64];
    std::snprintf(colours, sizeof colours, "%06X on %06X", l.colour, l.ground);
    EXPECT_GE(l.ratio, 4.5) << colours;
    EXPECT_EQ(l.ground, 0x000000u);
}

TEST(HighContrast, TheChoosersFrameStandsOutInBothItsColours) {
    // The chooser draws slot 0's frame in its bright and its dark colour in
    // turn, a tenth of a second each.
    for (int settle : {50, 150}) {
        SCOPED_TRACE(settle);
        const shown high = run("<Enter>", true, settle);
        const int frame = at(high.dump, 100, panel_row_top(0));
        EXPECT_TRUE(frame == YELLOW || frame == BROWN) << frame;
        const lowest l = lowest_in(high.rgb, main_screen_areas()[0]);
        EXPECT_GE(l.ratio, 4.5);
    }
}

TEST(HighContrast, AltCSwitchesAndSaysSoAndTheProgramReadsNothingOfIt) {
    open_screen();
    load_keys("<Alt+C>x<Alt+C><Alt+C>y");
    EXPECT_EQ(getch(), 'x');
    EXPECT_TRUE(high_contrast());
    EXPECT_STREQ(headless_announced(0), "High contrast on");
    EXPECT_EQ(getch(), 'y');
    EXPECT_TRUE(high_contrast());
    EXPECT_STREQ(headless_announced(0), "High contrast on");
    EXPECT_STREQ(headless_announced(1), "High contrast off");
}

TEST(HighContrast, EveryColourOfItsPaletteStandsOutFromBlackAndTheSlotsStayApart) {
    for (int c = 1; c < 16; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(contrast_ratio(high_palette_rgb(c), high_palette_rgb(BLACK)), 4.5);
    }
    // The bright slot colours, and the dark ones, each unlike the others.
    for (int a = 0; a < 6; ++a) {
        for (int b = a + 1; b < 6; ++b) {
            EXPECT_NE(high_palette_rgb(14 - a), high_palette_rgb(14 - b));
            EXPECT_NE(high_palette_rgb(6 - a), high_palette_rgb(6 - b));
        }
    }
}

TEST(HighContrast, TheNormalModeFallsShortWhereHighContrastMendsIt) {
    // The panel's light blue on dark grey and the menu's blue frame on red.
    const shown normal = run("", false);
    const std::vector<area> areas = main_screen_areas();
    EXPECT_LT(lowest_in(normal.rgb, areas[0]).ratio, 3.0);
    EXPECT_LT(lowest_in(normal.rgb, areas[1]).ratio, 3.0);
}

TEST(HighContrast, TextsLinesAndBoxesStandWhereTheNormalModeHasThem) {
    for (size_t i = 0; i < journey.size(); ++i) {
        const stop& s = journey[i];
        SCOPED_TRACE(s.what);
        const std::string script = script_to(i);
        const shown normal = run(script, false);
        const shown high = run(script, true);
        ASSERT_EQ(normal.dump.size(), high.dump.size());
        const std::vector<bool> blinks = blink_mask(s);
        int moved = 0, lost = 0;
        for (size_t p = 0; p < normal.dump.size(); ++p) {
            const int n = normal.dump[p], h = high.dump[p];
            if (blinks[p] || n == h) {
                continue;
            }
            // The frames between the panel's rows: black on dark grey,
            // dark grey on black.
            const bool row_frame = n == BLACK && h == DARK_GREY;
            // A ground or a shadow gone black.
            const bool ground = h == BLACK && ground_in_normal_mode(n);
            moved += !row_frame && !ground && h != BLACK;
            // The help's stars (any colour, anywhere) go too.
            lost += !row_frame && !ground && h == BLACK && s.col >= 0;
        }
        EXPECT_EQ(moved, 0) << "pixels drawn in high contrast where the normal mode has others";
        EXPECT_EQ(lost, 0) << "texts or lines of the normal mode missing in high contrast";
    }
}

TEST(HighContrast, AltCShowsTheSamePictureAndAltCTwiceTheNormalOneExactly) {
    for (size_t i = 0; i < journey.size(); ++i) {
        const stop& s = journey[i];
        SCOPED_TRACE(s.what);
        const std::string script = script_to(i);
        // Each Alt+C takes a key's time; the runs without it wait as long.
        const shown normal = run(script + "<wait 120>", false);
        const shown twice = run(script + "<Alt+C><Alt+C>", false);
        const std::vector<int> back(twice.dump.begin(), twice.dump.end());
        EXPECT_EQ(differences(back, normal.dump, blinking(s)), 0u);

        const shown high = run(script + "<wait 60>", true);
        const shown once = run(script + "<Alt+C>", false);
        ASSERT_EQ(once.dump.size(), high.dump.size());
        int differ = 0;
        const std::vector<bool> blinks = blink_mask(s);
        for (size_t p = 0; p < once.dump.size(); ++p) {
            differ += !blinks[p] && once.dump[p] != high.dump[p];
        }
        EXPECT_EQ(differ, 0) << "pixels of the screen after Alt+C unlike the one started with it";
    }
}

} // namespace
