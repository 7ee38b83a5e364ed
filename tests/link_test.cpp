// The graph to start with and its link: the program started with equation
// texts and a zoom shows the screen the same keys give, a link is read for
// what it can give and the rest named in one line, and the link the program
// keeps follows every entry, clearing and zoom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "shell/link.h"
#include "shell/shell.h"
#include "support/harness.h"

namespace {

// The keys that put 2x2+3x-5 into slot 1 and x3-3x into slot 3, zoom to 10
// and take the menu back to New Graph.
const std::string two_equations_at_10 = "<Enter><Enter>2x2+3x-5<Enter>"
                                        "<Enter><Down><Down><Enter>x3-3x<Enter>"
                                        "<Right><Down><Enter><Down><Down><Down><Down><Enter>"
                                        "<Left><Up>";

// Runs the whole program in this process from the given graph (and the
// page's address the device gives, when not null) until the keys are used
// up.
void run_program(const std::string& keys, start_graph graph = blank_graph(),
                 const char* address = nullptr) {
    headless_set_start_link(address);
    load_keys(keys);
    headless_throw_at_end(true);
    EXPECT_THROW(curvana_main(graph), headless_script_end);
    headless_throw_at_end(false);
}

} // namespace

TEST(StartGraph, EquationsAndAZoomGiveTheScreenOfTheSameKeys) {
    replay_options given;
    given.extra = {"2x2+3x-5", "", "x3-3x", "--zoom", "10"};
    const replay_run from_arguments = run_replay("", given);
    ASSERT_EQ(from_arguments.status, 100) << from_arguments.err;
    const replay_run from_keys = run_replay(two_equations_at_10);
    ASSERT_EQ(from_keys.status, 100) << from_keys.err;
    EXPECT_EQ(differences_but_blink(from_arguments.screen, from_keys.screen), 0u);
    // Nothing beeps on the way.
    EXPECT_TRUE(from_arguments.tones.empty());

    replay_options linked;
    linked.extra = {"--link", "https://example.org/curvana/#y1=2x2%2B3x-5&y3=x3-3x&zoom=10"};
    const replay_run from_link = run_replay("", linked);
    ASSERT_EQ(from_link.status, 100) << from_link.err;
    EXPECT_EQ(picture_diff(from_link.screen, from_arguments.screen), "");
}

TEST(StartGraph, WithoutAGraphTheStartIsTheUsualOne) {
    const replay_run usual = run_replay("");
    ASSERT_EQ(usual.status, 100) << usual.err;
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{"--zoom", "20"}, {"", "", ""}, {"--link", "x#"}}) {
        replay_options o;
        o.extra = extra;
        const replay_run r = run_replay("", o);
        if (extra[0] == "--link") {
            // A link with nothing after its '#' names no graph.
            EXPECT_EQ(r.status, 2);
            continue;
        }
        ASSERT_EQ(r.status, 100) << r.err;
        EXPECT_EQ(picture_diff(r.screen, usual.screen), "") << extra[0];
    }
    run_program("");
    EXPECT_STREQ(headless_kept_link(), "");
    EXPECT_STREQ(headless_link_left_out(), "");
}

TEST(StartGraph, ARebuildGoesBackToTheStartZoomWithTheSameEquations) {
    replay_options o;
    o.extra = {"x2", "--zoom", "45"};
    const replay_run rebuilt = run_replay("<F5>", o);
    ASSERT_EQ(rebuilt.status, 100) << rebuilt.err;
    o.extra = {"x2"};
    const replay_run at_20 = run_replay("", o);
    EXPECT_EQ(differences_but_blink(rebuilt.screen, at_20.screen), 0u);

    start_graph g = blank_graph();
    std::snprintf(g.texts[0], SLOT_SIZE, "x2");
    g.zoom = 45;
    run_program("<F5>", g);
    EXPECT_STREQ(headless_kept_link(), "y1=x2&zoom=20");
}

TEST(StartGraph, TheKeptLinkFollowsEveryEntryClearingAndZoom) {
    struct kept_case {
        std::string keys;
        std::string link;
    };
    const kept_case cases[] = {
        {"", ""},
        {two_equations_at_10, "y1=2x2%2B3x-5&y3=x3-3x&zoom=10"},
        // Clearing slot 3's text (the chooser opens on it again) leaves
        // slot 1 and the zoom.
        {two_equations_at_10 + "<Enter><Enter><Bksp><Bksp><Bksp><Bksp><Bksp><Bksp><Bksp><Bksp>"
                               "<Enter>",
         "y1=2x2%2B3x-5&zoom=10"},
        // Esc in the zoom dialog and in the chooser change nothing.
        {"<Enter><Enter>x<Enter><Right><Down><Enter><Down><Esc><Left><Up><Enter><Esc>",
         "y1=x&zoom=20"},
        // F5 puts the zoom back to 20, and so does the end of the help: the
        // empty graph at the start zoom needs no link.
        {"<Right><Down><Enter><Up><Enter><F5>", ""},
        {"<Right><Down><Enter><Up><Enter>", "zoom=30"},
        {"<Right><Down><Enter><Up><Enter><F1><Esc>", ""},
    };
    for (const kept_case& c : cases) {
        reset_program_state();
        run_program(c.keys);
        EXPECT_EQ(headless_kept_link(), c.link) << c.keys;
    }
}

TEST(StartLink, TakesWhatItCanAndNamesTheRestInOneLine) {
    const std::string characters = "is not one of the characters of an equation (0 to 9, x, -, + "
                                   "and .)";
    struct link_case {
        const char* address;
        std::string kept; // the link the program writes back
        std::string line; // the line that names what was left out
    };
    const link_case cases[] = {
        {"y1=2x2%2B3x-5&y3=x3-3x&zoom=10", "y1=2x2%2B3x-5&y3=x3-3x&zoom=10", ""},
        {"", "", ""},
        {"zoom=45", "zoom=45", ""},
        // A plain '+' is a plus, as the entry would take it.
        {"y6=x2+1", "y6=x2%2B1&zoom=20", ""},
        {"y4&&y2=x", "y2=x&zoom=20", ""},
        {"y2=x%5E2&zoom=7&colour=red&y1=x", "y1=x&zoom=20",
         "Left out of the address: y2 'x^2': '^' " + characters +
             "; zoom '7' is not a zoom step; 'colour' is not a part of a graph (y1 to y6, "
             "zoom)."},
        {"y1=12345678901234&y2=x&y2=x2&zoom=0&zoom=10", "y2=x&zoom=20",
         "Left out of the address: y1 '12345678901234': it has 14 characters, and an equation "
         "has at most 13; y2 given twice: the first one is kept; zoom '0' is not a zoom step; "
         "zoom given twice: the first one is kept."},
        // Markup is text like any other, shown as it is (quoted up to 20
        // characters) and never taken.
        {"y1=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E&y2=x2", "y2=x2&zoom=20",
         "Left out of the address: y1 '<img src=x onerror=a...': '<' " + characters + "."},
        {"y3=%00x&y7=1", "",
         "Left out of the address: y3 '\\x00x': a zero byte is not one of the characters of an "
         "equation; 'y7' is not a part of a graph (y1 to y6, zoom)."},
        {"y1=x%0A2", "", "Left out of the address: y1 'x\\x0a2': '\\x0a' " + characters + "."},
    };
    for (const link_case& c : cases) {
        reset_program_state();
        run_program("", blank_graph(), c.address);
        EXPECT_EQ(headless_kept_link(), c.kept) << c.address;
        EXPECT_EQ(headless_link_left_out(), c.line) << c.address;
    }
}

TEST(StartLink, ALinkLongerThanTheDeviceReadsIsLeftOutWhole) {
    std::string address = "y1=x2";
    address.append(5000, '&');
    run_program("", blank_graph(), address.c_str());
    EXPECT_EQ(equations(0), std::string());
    EXPECT_EQ(std::string(headless_link_left_out()),
              "Left out of the address: its graph, longer than 2047 characters.");
}

TEST(StartLink, TheAddressGivesTheScreenOfTheSameArguments) {
    replay_options o;
    o.extra = {"x2", "", "-x3+4"};
    const replay_run expected = run_replay("", o);
    ASSERT_EQ(expected.status, 100) << expected.err;
    run_program("", blank_graph(), "y3=-x3%2B4&y1=x2&y9=5");
    EXPECT_EQ(differences_but_blink(shown_screen(), expected.screen), 0u);
}
