// The blinking loops' hints that nothing changes without a key: the window
// and the page sleep on them, so a hint that promises too much would hold
// back a blink. The headless device counts every change that comes before
// the hinted hundredth.
#include <gtest/gtest.h>

#include <cstring>

#include "equations/panel.h"
#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "shell/menu.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/panel.h"

namespace {

// Starting times that put the blink's cycles across the end of a second
// and of a minute.
struct start_time {
    int second;
    int hundredths;
};
const start_time starts[] = {{0, 0}, {0, 95}, {59, 70}, {59, 99}, {30, 37}};

} // namespace

TEST(QuietHints, TheMenuBlinkNeverChangesBeforeItsHint) {
    for (const start_time& t : starts) {
        SCOPED_TRACE(testing::Message() << t.second << "." << t.hundredths);
        reset_program_state();
        quick_help_draw();
        settextstyle(2, 0, 6);
        menu_table opt = {{"New Graph", "Graph All", "Clear Graph"}, {"Roots", "Zoom", "Values"}};
        box cell00 = draw_options(opt);
        headless_set_clock(12, 0, t.second, t.hundredths);
        headless_set_settle(3000);
        // A key now and then, so the hints start afresh after keys too.
        load_keys("<wait 700><Right><wait 900><Down><wait 400><Left>");
        headless_throw_at_end(true);
        EXPECT_THROW(options_select(cell00, opt), headless_script_end);
        headless_throw_at_end(false);
        EXPECT_EQ(headless_quiet_breaks(), 0);
        // The hints let the window sleep for most of a blink step.
        EXPECT_GE(headless_longest_quiet(), 20u);
    }
}

TEST(QuietHints, TheEntryCursorNeverChangesBeforeItsHint) {
    for (const start_time& t : starts) {
        SCOPED_TRACE(testing::Message() << t.second << "." << t.hundredths);
        reset_program_state();
        build_panel(status_bar::drawn);
        headless_set_clock(12, 0, t.second, t.hundredths);
        headless_set_settle(3000);
        load_keys("<wait 500>2<wait 730>x<wait 260>");
        headless_throw_at_end(true);
        EXPECT_THROW(get_draw_equations(0, equations(0)), headless_script_end);
        headless_throw_at_end(false);
        EXPECT_EQ(headless_quiet_breaks(), 0);
        EXPECT_GE(headless_longest_quiet(), 8u);
    }
}
