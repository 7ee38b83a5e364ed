// The graphics core's record of changed rows, which the window device
// presents from: after every kind of drawing it holds exactly the rows whose
// shown pixels differ from before, so a redraw in the colours already there
// changes nothing and a present never misses a row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/graphics.h"
#include "support/harness.h"

namespace {

// The rows the record holds now, and a fresh record started.
std::vector<int> take_rows() {
    unsigned char changed[SCREEN_HEIGHT];
    std::memset(changed, 2, sizeof changed);
    std::vector<int> rows;
    if (!screen_take_changed_rows(changed)) {
        return rows;
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        EXPECT_LE(changed[y], 1) << "row " << y;
        if (changed[y]) {
            rows.push_back(y);
        }
    }
    return rows;
}

// The rows where two pictures differ.
std::vector<int> differing_rows(const picture& a, const picture& b) {
    std::vector<int> rows;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        if (std::memcmp(&a[static_cast<size_t>(y) * SCREEN_WIDTH],
                        &b[static_cast<size_t>(y) * SCREEN_WIDTH], SCREEN_WIDTH) != 0) {
            rows.push_back(y);
        }
    }
    return rows;
}

// A screen with something on every kind of pixel: bars, lines and text.
void busy_screen() {
    open_screen();
    for (int i = 0; i < 16; ++i) {
        setfillstyle(1, i);
        bar(i * 40, 0, i * 40 + 39, 200);
        setcolor(15 - i);
        line(0, i * 30, 639, 479 - i * 30);
    }
    setcolor(14);
    outtextxy(20, 300, "Curvana");
    take_rows();
}

struct drawing {
    const char* what;
    std::function<void()> draw;
};

TEST(ChangedRows, HoldExactlyTheRowsWhoseShownPixelsChanged) {
    static std::vector<unsigned char> saved;
    const std::vector<drawing> drawings = {
        {"a pixel", [] { putpixel(5, 250, 9); }},
        {"a thin line",
         [] {
             setcolor(12);
             line(10, 220, 300, 260);
         }},
        {"a thick dotted line",
         [] {
             setcolor(3);
             setlinestyle(1, 0, 3);
             line(0, 400, 639, 402);
         }},
        {"a rectangle",
         [] {
             setcolor(1);
             rectangle(12, 252, 125, 290);
         }},
        {"a bar",
         [] {
             setfillstyle(1, 6);
             bar(100, 230, 200, 240);
         }},
        {"a circle",
         [] {
             setcolor(10);
             circle(320, 240, 50);
         }},
        {"a thick circle",
         [] {
             setcolor(11);
             setlinestyle(0, 0, 3);
             circle(400, 350, 20);
         }},
        {"a flood fill", [] { floodfill(630, 470, 15); }},
        {"text",
         [] {
             setcolor(13);
             settextstyle(2, 0, 6);
             outtextxy(300, 420, "y = x2");
         }},
        {"a put image over other pixels",
         [] {
             saved.resize(imagesize(0, 0, 99, 49));
             getimage(0, 0, 99, 49, saved.data());
             putimage(300, 250, saved.data(), 0);
         }},
        {"a cleared screen", [] { cleardevice(); }},
        {"a new background colour", [] { setbkcolor(2); }},
    };
    for (const drawing& d : drawings) {
        SCOPED_TRACE(d.what);
        busy_screen();
        picture before = shown_screen();
        d.draw();
        picture after = shown_screen();
        std::vector<int> expected = differing_rows(before, after);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(take_rows(), expected);
        // The same drawing again puts the colours already there: no row.
        d.draw();
        EXPECT_EQ(take_rows(), std::vector<int>{});
    }
}

TEST(ChangedRows, ABlinkStepInTheShownColoursChangesNothing) {
    busy_screen();
    setcolor(1);
    rectangle(12, 252, 125, 290);
    rectangle(13, 253, 124, 289);
    EXPECT_EQ(take_rows().size(), 39u);
    for (int pass = 0; pass < 3; ++pass) {
        rectangle(12, 252, 125, 290);
        rectangle(13, 253, 124, 289);
        EXPECT_EQ(take_rows(), std::vector<int>{});
    }
    // The background colour set again as it is changes nothing either.
    setbkcolor(0);
    EXPECT_EQ(take_rows(), std::vector<int>{});
}

} // namespace
