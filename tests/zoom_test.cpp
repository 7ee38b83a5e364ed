// The zoom dialog: its label and preview square, the key loop's steps, the
// screen under it, applying a new zoom, and running out of memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialogs/zoom.h"
#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "plot/graph.h"
#include "plot/grid.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/leaks.h"
#include "support/screens.h"

namespace {

constexpr coord mid{440.0f, 210.0f};
constexpr box preview{{250.0f, 210.0f}, {300.0f, 260.0f}};
const char* const hint =
    "Use Up/Down Arrow Keys to zoom In/Out. ESC to cancel, ENTER to apply change.";

// A busy screen: a colour pattern everywhere, the status bar, and slot 0's
// curve on the grid at zoom 20.
void busy_screen() {
    busy_screen_with_status_bar();
    std::strcpy(equations(0), "x2-4");
    draw_grid(mid, 20.0f);
    graph_all(mid, 20);
}

// Runs the dialog's key loop until the script runs out and returns the
// screen with the dialog still open. The save buffer of the abandoned dialog
// is never freed, so it is kept out of the leak report.
picture open_dialog_after(const char* keys, short zoom) {
    load_keys_to_end(keys);
    leak_check_pause();
    EXPECT_THROW(zoom_graph(zoom), headless_script_end);
    leak_check_resume();
    return shown_screen();
}

// The label text in blue at (x, 275) on the dialog's green.
picture label_reference(const char* label, int x) {
    open_screen();
    setfillstyle(1, 2);
    bar(200, 200, 350, 300);
    setcolor(1);
    settextstyle(0, 0, 1);
    outtextxy(x, 275, label);
    return shown_screen();
}

// The rows of the dialog below the preview square hold only the label.
constexpr int label_left = 201, label_top = 262, label_right = 349, label_bottom = 299;

struct label_case {
    short zoom;
    const char* label;
    int x;
};
const label_case label_cases[] = {
    {20, "GRID 18x18 UNITS", 214}, {1, "GRID 360x360 UNITS", 206}, {180, "GRID 2x2 UNITS", 222}};

TEST(Zoom, LabelNamesTheUnitsAcrossTheGridAndMovesByTheNumbersWidth) {
    for (const auto& c : label_cases) {
        open_screen();
        void* saved = draw_zoom();
        zoom_number(c.zoom);
        picture got = shown_screen();
        image_free(saved);
        picture want = label_reference(c.label, c.x);
        ASSERT_GT(count_colour(want, label_left, label_top, label_right, label_bottom, 1), 0);
        EXPECT_EQ(picture_diff(got, want, label_left, label_top, label_right, label_bottom), "")
            << c.label;
    }
}

TEST(Zoom, EachLabelPaintsOutTheOneBefore) {
    open_screen();
    void* saved = draw_zoom();
    // From the widest label to the narrowest and back to a middle one.
    for (short z : {short(1), short(180), short(2), short(20)}) {
        zoom_number(z);
    }
    picture got = shown_screen();
    image_free(saved);
    EXPECT_EQ(picture_diff(got, label_reference("GRID 18x18 UNITS", 214), label_left, label_top,
                           label_right, label_bottom),
              "");
}

TEST(Zoom, DialogIsGreenWithARedFrameAndPreviewLinesEveryZoomPixels) {
    for (short z : {short(20), short(1), short(45), short(180)}) {
        open_screen();
        void* saved = draw_zoom();
        zoom_sample(z, preview);
        picture p = shown_screen();
        image_free(saved);
        EXPECT_EQ(at(p, 200, 250), 4);
        EXPECT_EQ(at(p, 350, 250), 4);
        EXPECT_EQ(at(p, 275, 200), 4);
        EXPECT_EQ(at(p, 275, 300), 4);
        EXPECT_EQ(at(p, 220, 230), 2);
        EXPECT_EQ(at(p, 320, 270), 2);
        int wrong = 0;
        for (int y = 210; y <= 260; ++y) {
            for (int x = 250; x <= 300; ++x) {
                bool on_line = (x - 250) % z == 0 || (y - 210) % z == 0 || x == 300 || y == 260;
                wrong += at(p, x, y) != (on_line ? 7 : 0);
            }
        }
        EXPECT_EQ(wrong, 0) << "zoom " << z;
    }
}

TEST(Zoom, ArrowsStepThroughTheDivisorsOf180AndStopAtTheEnds) {
    const short ups[] = {20, 30, 36, 45, 60, 90, 180, 180};
    const short downs[] = {20, 18, 15, 12, 10, 9, 6, 5, 4, 3, 2, 1, 1};
    for (int k = 0; k < int(std::size(ups)); ++k) {
        std::string keys;
        for (int i = 0; i < k; ++i) {
            keys += "<Up>";
        }
        open_screen();
        load_keys_to_end(keys + "<Enter>");
        EXPECT_EQ(zoom_graph(20), ups[k]) << keys;
    }
    for (int k = 0; k < int(std::size(downs)); ++k) {
        std::string keys;
        for (int i = 0; i < k; ++i) {
            keys += "<Down>";
        }
        open_screen();
        load_keys_to_end(keys + "<Enter>");
        EXPECT_EQ(zoom_graph(20), downs[k]) << keys;
    }
}

TEST(Zoom, AfterSteppingTheDialogShowsOnlyTheNewLabelAndPreview) {
    struct {
        const char* keys;
        short zoom;
        const char* label;
        int x;
    } cases[] = {
        {"<Up><Up><Up><Up><Up><Up><Up>", 180, "GRID 2x2 UNITS", 222},
        {"<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>", 1,
         "GRID 360x360 UNITS", 206},
        {"<Up><Down>", 20, "GRID 18x18 UNITS", 214},
    };
    for (const auto& c : cases) {
        open_screen();
        picture got = open_dialog_after(c.keys, 20);
        EXPECT_EQ(picture_diff(got, label_reference(c.label, c.x), label_left, label_top,
                               label_right, label_bottom),
                  "")
            << c.keys;
        open_screen();
        void* saved = draw_zoom();
        zoom_sample(c.zoom, preview);
        picture want = shown_screen();
        image_free(saved);
        EXPECT_EQ(picture_diff(got, want, 250, 210, 300, 260), "") << c.keys;
    }
}

// Every way out of the dialog: the zoom it returns, and the screen after it
// is either the old one or the old one replotted at the new zoom, with the
// dialog's hint or the plot's last message on the status line.
TEST(Zoom, ClosingRestoresTheScreenAndANewZoomReplotsTheGraph) {
    struct {
        const char* keys;
        short zoom;
    } cases[] = {
        {"<Esc>", 20},
        {"<Up><Up><Esc>", 20},
        {"<Up><Down><Enter>", 20},
        {"<Enter>", 20},
        {"a<Bksp><Left><Enter>", 20},
        {"<Up><Enter>", 30},
        {"H<Enter>", 30},
        {"+<Enter>", 30},
        {"<Down><Enter>", 18},
        {"P<Enter>", 18},
        {"-<Enter>", 18},
        {"<Up><Up><Down><Enter>", 30},
        {"<Down><Down><Esc>", 20},
    };
    for (const auto& c : cases) {
        busy_screen();
        load_keys_to_end(c.keys);
        EXPECT_EQ(zoom_procedure(20, mid), c.zoom) << c.keys;
        picture got = shown_screen();

        busy_screen();
        quick_help(hint);
        if (c.zoom != 20) {
            clear_graph(mid);
            draw_grid(mid, float(c.zoom));
            graph_all(mid, c.zoom);
        }
        EXPECT_EQ(picture_diff(got, shown_screen()), "") << c.keys;
    }
}

TEST(Zoom, WithoutMemoryForTheSaveTheProgramEndsWithStatus1) {
    EXPECT_EXIT(
        {
            open_screen();
            headless_set_fail_alloc(true);
            load_keys_to_end("<Enter>");
            zoom_procedure(20, mid);
        },
        testing::ExitedWithCode(1), "");
    replay_options fail;
    fail.fail_alloc = true;
    replay_run r = run_replay("<Right><Down><Enter>", fail);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

// Through the whole program: the menu keeps the zoom that the dialog
// returned, for the next opening of the dialog and for Graph All.
TEST(Zoom, TheMenuKeepsTheAppliedZoom) {
    const std::string enter_x2_4 = "<Enter><Enter>x2-4<Enter>";
    const std::string zoom_in = "<Right><Down><Enter><Up><Enter>";

    replay_run applied = run_replay(enter_x2_4 + zoom_in);
    replay_run graphed = run_replay(enter_x2_4 + zoom_in + "<Left><Enter>");
    replay_run unzoomed = run_replay(enter_x2_4 + "<Down><Enter>");
    replay_run reopened = run_replay(enter_x2_4 + zoom_in + "<Enter>");
    for (const auto* r : {&applied, &graphed, &unzoomed, &reopened}) {
        ASSERT_EQ(r->status, 100) << r->err;
    }
    // Graph All after the zoom draws the curve again where it already is.
    EXPECT_EQ(picture_diff(applied.screen, graphed.screen, 255, 25, 625, 395), "");
    EXPECT_NE(picture_diff(applied.screen, unzoomed.screen, 255, 25, 625, 395), "");
    // Opened again, the dialog starts at 30.
    EXPECT_EQ(picture_diff(reopened.screen, label_reference("GRID 12x12 UNITS", 214), label_left,
                           label_top, label_right, label_bottom),
              "");
}

} // namespace
