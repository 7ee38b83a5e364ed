// The graphics core's record of changes, which the devices present from:
// after every kind of drawing it holds exactly the blocks of columns (and so
// the rows) whose shown pixels differ from before, so a redraw in the
// colours already there changes nothing and a present never misses a pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices/device.h"
#include "platform/screen/graphics.h"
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

// Each row's changed blocks, as the record holds them now, and a fresh
// record started.
std::vector<screen_blocks> take_blocks() {
    std::vector<screen_blocks> blocks(SCREEN_HEIGHT, 0);
    screen_take_changed_blocks(blocks.data());
    return blocks;
}

// Each row's blocks where two pictures differ.
std::vector<screen_blocks> differing_blocks(const picture& a, const picture& b) {
    std::vector<screen_blocks> blocks(SCREEN_HEIGHT, 0);
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            blocks[i / SCREEN_WIDTH] |= screen_blocks{1} << (i % SCREEN_WIDTH / SCREEN_BLOCK);
        }
    }
    return blocks;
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
    // A new background colour marks every block: finding the pixels of
    // colour 0 would mean looking at the whole screen.
    bool marks_every_block = false;
};

// Drawing of every kind, over the busy screen.
const std::vector<drawing>& drawings() {
    static std::vector<unsigned char> saved;
    static const std::vector<drawing> all = {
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
        {"a bar over part of a run already in its colour",
         [] {
             setfillstyle(1, 0);
             bar(20, 210, 630, 212);
         }},
        {"a new background colour", [] { setbkcolor(2); }, true},
    };
    return all;
}

TEST(ChangedRows, HoldExactlyTheRowsWhoseShownPixelsChanged) {
    for (const drawing& d : drawings()) {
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

TEST(ChangedRows, HoldExactlyTheBlocksWhoseShownPixelsChanged) {
    for (const drawing& d : drawings()) {
        SCOPED_TRACE(d.what);
        busy_screen();
        picture before = shown_screen();
        d.draw();
        std::vector<screen_blocks> expected = differing_blocks(before, shown_screen());
        if (d.marks_every_block) {
            expected.assign(SCREEN_HEIGHT, screen_all_blocks);
        }
        EXPECT_EQ(take_blocks(), expected);
        d.draw();
        EXPECT_EQ(take_blocks(), std::vector<screen_blocks>(SCREEN_HEIGHT, 0));
    }
}

// A frame changes only the blocks its lines cross: its top and bottom
// across, and one block at each side between.
TEST(ChangedRows, AFrameChangesOnlyTheBlocksItsLinesCross) {
    open_screen();
    take_blocks();
    setcolor(1);
    rectangle(70, 252, 300, 290); // columns 70 and 300: blocks 2 and 9
    std::vector<screen_blocks> blocks = take_blocks();
    const screen_blocks across = 0b11'1111'1100;
    const screen_blocks sides = 0b10'0000'0100;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        screen_blocks expected = 0;
        if (y == 252 || y == 290) {
            expected = across;
        } else if (y > 252 && y < 290) {
            expected = sides;
        }
        EXPECT_EQ(blocks[y], expected) << "row " << y;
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
