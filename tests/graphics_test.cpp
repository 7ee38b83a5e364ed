// The drawing primitives of the graphics layer on the headless screen.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <unistd.h>
#include <vector>

#include "platform/devices/device.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"

namespace {

// Draws with each primitive and compares the result with hand-worked pixel counts and positions.
// Results are read two ways: getpixel gives the stored colour number, while shown_screen gives the
// picture as displayed, with colour 0 replaced by the background colour. Colour, line style and
// fill style carry over from call to call, so every test opens the screen before it draws. Between
// cases, cleardevice wipes the pixels but leaves those styles in force, which is why several tests
// set a style once and then clear repeatedly.
constexpr int WX = SCREEN_WIDTH - 1;
constexpr int WY = SCREEN_HEIGHT - 1;

// Counts over the whole screen, so a stray pixel far from the shape fails a test too. The default
// 15 is the drawing colour open_screen leaves. As it reads the shown picture, lit(0) counts
// cleared pixels only while the background is 0.
int lit(int c = 15) {
    return count_colour(shown_screen(), 0, 0, WX, WY, c);
}

TEST(Graphics, StartsCleanWithTheDefaultState) {
    open_screen();
    // Every setting is moved off its default first, so the second open_screen has something to
    // undo.
    putpixel(3, 3, 4);
    setcolor(2);
    setlinestyle(1, 0, 3);
    setbkcolor(5);
    moveto(7, 8);
    open_screen();
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    EXPECT_EQ(getmaxcolor(), 15);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_EQ(screen_background(), 0);
    EXPECT_EQ(lit(0), SCREEN_WIDTH * SCREEN_HEIGHT);
    // A dotted or thick style left over would not give exactly 10 pixels.
    line(0, 0, 9, 0); // solid and thin again
    EXPECT_EQ(lit(), 10);
    bar(0, 5, 1, 5); // solid fill in colour 15
    EXPECT_EQ(lit(), 12);
    textsettingstype t{};
    gettextsettings(&t);
    EXPECT_EQ(t.font, 0);
    EXPECT_EQ(t.direction, 0);
    EXPECT_EQ(t.charsize, 1);
    EXPECT_EQ(t.horiz, 0);
    EXPECT_EQ(t.vert, 2);
}

TEST(Graphics, ColourNumbersAreTakenModulo16) {
    open_screen();
    struct {
        int given, kept;
    } cases[] = {{0, 0}, {15, 15}, {16, 0}, {17, 1}, {31, 15}, {99, 3}, {-1, 15}, {-16, 0}};
    // Negative numbers wrap by their low four bits: -1 keeps 15 and -16 keeps 0, where a bare % in
    // C++ would give -1 for the first. For 99, 6 * 16 = 96 leaves 3.
    for (auto c : cases) {
        setcolor(c.given);
        EXPECT_EQ(getcolor(), c.kept) << c.given;
        putpixel(1, 1, c.given);
        EXPECT_EQ(getpixel(1, 1), c.kept) << c.given;
        setbkcolor(c.given);
        EXPECT_EQ(screen_background(), c.kept) << c.given;
    }
    EXPECT_EQ(palette_rgb(6), 0xAA5500u);
    EXPECT_EQ(palette_rgb(9), 0x5555FFu);
    EXPECT_EQ(palette_rgb(15 + 16), 0xFFFFFFu);
}

TEST(Graphics, LinesIncludeBothEnds) {
    open_screen();
    struct {
        // A thin line has one pixel per step of its longer axis, plus one: 20 rows down and 3
        // columns across give 21. The second case swaps the ends of the first and must count the
        // same, and equal ends give a single pixel.
        int x1, y1, x2, y2, pixels;
    } cases[] = {
        {10, 10, 20, 13, 11}, {20, 13, 10, 10, 11}, {5, 5, 5, 5, 1},
        {30, 30, 30, 40, 11}, {50, 50, 40, 60, 11}, {100, 100, 103, 120, 21},
    };
    for (auto c : cases) {
        cleardevice();
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(getpixel(c.x1, c.y1), 15);
        EXPECT_EQ(getpixel(c.x2, c.y2), 15);
        EXPECT_EQ(lit(), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(Graphics, LinesClipAtEveryEdgeWhateverTheirEnds) {
    open_screen();
    struct {
        // The differences between these ends exceed an int: from INT_MIN to INT_MAX is 4294967295.
        // The fifth case has x + y = 479 all along, so it crosses from (479, 0) to (0, 479) in 480
        // pixels, while the sixth has x + y = -1 and misses the screen.
        int x1, y1, x2, y2, pixels;
    } cases[] = {
        {-100, 5, 1000, 5, 640},                                 // across, both ends off
        {7, -50, 7, 9999, 480},                                  // down, both ends off
        {INT_MIN, 3, INT_MAX, 3, 640},                           // the extreme ends
        {-1000000000, -1000000000, 1000000000, 1000000000, 480}, // the diagonal
        {2000000479, -2000000000, -1999999521, 2000000000, 480},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX, 0}, // the far diagonal, no overflow
        {-10, -1, 700, -1, 0},                   // just above
        {-10, 480, 700, 480, 0},                 // just below
        {-1, -10, -1, 500, 0},                   // just left
        {640, -10, 640, 500, 0},                 // just right
        {630, 470, 650, 490, 10},                // running out at the corner
    };
    for (auto c : cases) {
        for (int width : {1, 3}) {
            cleardevice();
            setlinestyle(0, 0, width);
            line(c.x1, c.y1, c.x2, c.y2);
            // Only the thin line is counted, since the outer strands of a thick one add pixels and
            // can show even when its centre is off the screen. The thick pass only has to return.
            if (width == 1) {
                EXPECT_EQ(lit(), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
            }
        }
    }
    // The far diagonal passes through (0, 0)...(479, 479) exactly.
    setlinestyle(0, 0, 1);
    cleardevice();
    line(-1000000000, -1000000000, 1000000000, 1000000000);
    for (int i = 0; i < SCREEN_HEIGHT; ++i) {
        ASSERT_EQ(getpixel(i, i), 15) << i;
    }
    // A thick line just off the screen shows its outer strand.
    cleardevice();
    setlinestyle(0, 0, 3);
    // The strands lie on rows -2, -1 and 0, so just the last one is visible.
    line(-10, -1, 700, -1);
    EXPECT_EQ(lit(), 640);
    EXPECT_EQ(count_colour(shown_screen(), 0, 0, WX, 0, 15), 640);
}

TEST(Graphics, ThickLinesAddThePixelsAcrossTheirDirection) {
    open_screen();
    setlinestyle(0, 0, 3);
    line(10, 20, 20, 20); // flat: above and below
    EXPECT_EQ(count_colour(shown_screen(), 10, 19, 20, 21, 15), 33);
    EXPECT_EQ(lit(), 33);
    cleardevice();
    line(50, 10, 50, 30); // steep: left and right
    EXPECT_EQ(count_colour(shown_screen(), 49, 10, 51, 30, 15), 63);
    EXPECT_EQ(lit(), 63);
    cleardevice();
    // On the exact diagonal either direction would be possible, and the choice is vertical.
    // Strands to the left and right would have lit (99, 100), which is checked to be dark below.
    line(100, 100, 110, 110); // |dx| == |dy|: above and below
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(getpixel(100 + i, 99 + i), 15);
        EXPECT_EQ(getpixel(100 + i, 101 + i), 15);
    }
    EXPECT_EQ(getpixel(99, 100), 0);
    EXPECT_EQ(lit(), 33);
}

TEST(Graphics, DottedLinesAreTwoOnTwoOffFromTheFirstPixel) {
    open_screen();
    setlinestyle(1, 0, 1);
    line(0, 0, 15, 0);
    line(15, 5, 0, 5); // the pattern starts at the first end given
    line(3, 10, 3, 25);
    for (int i = 0; i <= 15; ++i) {
        // Pixels 0 and 1 are on, 2 and 3 off, 4 and 5 on again, counted from the start of the line
        // and not from its screen position.
        int on = (i % 4) < 2 ? 15 : 0;
        EXPECT_EQ(getpixel(i, 0), on) << i;
        EXPECT_EQ(getpixel(15 - i, 5), on) << i;
        EXPECT_EQ(getpixel(3, 10 + i), on) << i;
    }
    cleardevice();
    setlinestyle(1, 0, 3);
    line(0, 30, 15, 30);
    line(40, 0, 40, 15);
    for (int i = 0; i <= 15; ++i) {
        int on = (i % 4) < 2 ? 15 : 0;
        // All three strands share one phase, so a gap is open across the full thickness.
        for (int s = -1; s <= 1; ++s) {
            EXPECT_EQ(getpixel(i, 30 + s), on) << i << " strand " << s;
            EXPECT_EQ(getpixel(40 + s, i), on) << i << " strand " << s;
        }
    }
}

TEST(Graphics, RectangleIsFourLinesInTheLineStyle) {
    open_screen();
    rectangle(10, 10, 20, 15);
    // The corners belong to the horizontal sides, 11 pixels each; the vertical sides add only the
    // 4 rows between them, making 30.
    EXPECT_EQ(lit(), 2 * 11 + 2 * 4);
    EXPECT_EQ(count_colour(shown_screen(), 11, 11, 19, 14, 15), 0);
    cleardevice();
    setlinestyle(0, 0, 3);
    rectangle(10, 10, 30, 30);
    // The strands fill 9 to 31 around a hole from 12 to 28, or 529 - 289 = 240 pixels. Strands
    // extend sideways but not past a line's ends, so the four outermost corners are never reached
    // and 236 remain.
    EXPECT_EQ(count_colour(shown_screen(), 9, 9, 31, 31, 15),
              23 * 23 - 17 * 17 - 4); // the outer corners stay open
    cleardevice();
    setlinestyle(0, 0, 1);
    rectangle(-5, -5, WX + 5, WY + 5); // entirely outside
    EXPECT_EQ(lit(), 0);
    rectangle(0, 0, WX, WY);
    EXPECT_EQ(lit(), 2 * 640 + 2 * 478);
}

TEST(Graphics, BarFillsBothCornersWithoutOutline) {
    open_screen();
    // The drawing colour differs from the fill colour so that an outline, if one were drawn, would
    // be counted by lit(2).
    setcolor(2);
    setfillstyle(1, 4);
    bar(10, 10, 20, 15);
    EXPECT_EQ(lit(4), 66);
    EXPECT_EQ(lit(2), 0);
    EXPECT_EQ(getpixel(10, 10), 4);
    EXPECT_EQ(getpixel(20, 15), 4);
    struct {
        int l, t, r, b, pixels;
    } clipped[] = {
        {-10, -10, 5, 5, 36},          {630, 470, 700, 900, 100},
        {INT_MIN, 0, INT_MAX, 0, 640}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 640 * 480},
        {-100, -100, -1, 50, 0},       {640, 0, 700, 10, 0},
    };
    for (auto c : clipped) {
        cleardevice();
        bar(c.l, c.t, c.r, c.b);
        EXPECT_EQ(lit(4), c.pixels) << c.l << "," << c.t << " " << c.r << "," << c.b;
    }
}

TEST(Graphics, ThinCircleLiesAtItsRadius) {
    open_screen();
    for (int r : {0, 1, 5, 10, 37, 100}) {
        cleardevice();
        circle(320, 240, r);
        picture p = shown_screen();
        // At radius 0 these four points are all the centre, and the distance limit below then
        // allows no other pixel.
        EXPECT_EQ(at(p, 320 + r, 240), 15) << r;
        EXPECT_EQ(at(p, 320 - r, 240), 15) << r;
        EXPECT_EQ(at(p, 320, 240 + r), 15) << r;
        EXPECT_EQ(at(p, 320, 240 - r), 15) << r;
        int n = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                if (at(p, x, y) == 15) {
                    ++n;
                    double d = std::hypot(x - 320, y - 240);
                    EXPECT_LE(std::fabs(d - r), 0.75) << r << " at " << x << "," << y;
                    // four-fold symmetric
                    EXPECT_EQ(at(p, 640 - x, y), 15);
                    EXPECT_EQ(at(p, x, 480 - y), 15);
                }
            }
        }
        if (r >= 5) {
            // about one pixel per unit of the outline: no holes, no clumps
            EXPECT_GE(n, 5.5 * r) << r;
            EXPECT_LE(n, 8.0 * r + 4) << r;
        }
    }
}

TEST(Graphics, ThickRadiusOneCircleIsASolidDotFivePixelsAcross) {
    open_screen();
    setlinestyle(0, 0, 3);
    circle(100, 100, 1);
    picture p = shown_screen();
    const int widths[] = {3, 5, 5, 5, 3};
    for (int row = 0; row < 5; ++row) {
        int y = 98 + row;
        EXPECT_EQ(count_colour(p, 97, y, 103, y, 15), widths[row]) << row;
        int half = widths[row] / 2;
        // The wide count rules out extra pixels beside the dot and this narrow one shows the row
        // is centred: a row of 3 must fill columns 99 to 101.
        EXPECT_EQ(count_colour(p, 100 - half, y, 100 + half, y, 15), widths[row]) << row;
    }
    EXPECT_EQ(lit(), 21);
    // a bigger thick circle is a ring from r - 1 to r + 1 with no holes
    cleardevice();
    circle(300, 300, 20);
    p = shown_screen();
    for (int a = 0; a < 360; ++a) {
        double t = a * M_PI / 180;
        // Sampling 0.4 to either side of the radius at every degree finds pinholes between the
        // strands that the axis checks below would miss.
        for (double d : {19.6, 20.0, 20.4}) {
            int x = static_cast<int>(std::lround(300 + d * std::cos(t)));
            int y = static_cast<int>(std::lround(300 + d * std::sin(t)));
            ASSERT_EQ(at(p, x, y), 15) << a << " " << d;
        }
    }
    for (int d = 17; d <= 23; ++d) {
        int on = d >= 19 && d <= 21 ? 15 : 0;
        EXPECT_EQ(at(p, 300 + d, 300), on) << d;
        EXPECT_EQ(at(p, 300, 300 - d), on) << d;
    }
}

TEST(Graphics, CirclesClipAtEveryEdge) {
    open_screen();
    struct {
        int x, y, r;
    } cases[] = {{0, 0, 50},       {WX, WY, 50},          {-30, 240, 40},        {320, 500, 30},
                 {320, 240, 1000}, {INT_MAX, INT_MAX, 5}, {INT_MIN, 0, INT_MAX}, {0, 0, INT_MAX},
                 {320, 240, 400}};
    for (int width : {1, 3}) {
        setlinestyle(0, 0, width);
        for (auto c : cases) {
            cleardevice();
            circle(c.x, c.y, c.r);
        }
    }
    // A circle around the corner keeps its on-screen quarter.
    setlinestyle(0, 0, 1);
    cleardevice();
    circle(0, 0, 50);
    EXPECT_EQ(getpixel(50, 0), 15);
    EXPECT_EQ(getpixel(0, 50), 15);
    // Near the diagonal, 36 * 36 + 35 * 35 = 2521, whose root is about 50.2, so both this point
    // and its mirror lie on the outline.
    EXPECT_EQ(getpixel(36, 35), 15);
    EXPECT_EQ(getpixel(35, 36), 15);
    // A circle that surrounds the screen draws nothing on it.
    cleardevice();
    // The farthest corner is 400 from the centre, well short of the radius.
    circle(320, 240, 1000);
    EXPECT_EQ(lit(), 0);
}

TEST(Graphics, FloodfillStopsAtTheBorderColour) {
    open_screen();
    setcolor(4);
    rectangle(100, 100, 200, 150);
    setcolor(2);
    line(150, 101, 150, 149); // a wall of another colour does not bound the fill
    setfillstyle(1, 14);
    floodfill(120, 120, 4);
    picture p = shown_screen();
    // The inside spans 101 to 199 by 101 to 149. The wall's own 49 pixels are part of that count,
    // so they were recoloured as well.
    EXPECT_EQ(count_colour(p, 101, 101, 199, 149, 14), 99 * 49);
    EXPECT_EQ(count_colour(p, 100, 100, 200, 150, 4), 2 * 101 + 2 * 49);
    EXPECT_EQ(lit(14), 99 * 49);
    // a diagonal gap does not let a 4-connected fill out
    cleardevice();
    setcolor(4);
    line(0, 10, 10, 0);
    floodfill(0, 0, 4);
    // The corner holds the pixels with x + y below 10: 10 + 9 + ... + 1 = 55.
    EXPECT_EQ(lit(14), 55);
}

TEST(Graphics, FloodfillOfTheOpenScreenFillsItAll) {
    open_screen();
    setfillstyle(1, 3);
    // No pixel has the border colour 15, so only the screen's edges bound the fill.
    floodfill(320, 240, 15);
    EXPECT_EQ(lit(3), SCREEN_WIDTH * SCREEN_HEIGHT);
    // filling again with the colour already there changes nothing and ends
    floodfill(0, 0, 15);
    EXPECT_EQ(lit(3), SCREEN_WIDTH * SCREEN_HEIGHT);
}

TEST(Graphics, FloodfillSeedOnTheBorderOrOffScreenChangesNothing) {
    open_screen();
    setcolor(4);
    rectangle(10, 10, 50, 50);
    setfillstyle(1, 1);
    floodfill(10, 30, 4);
    floodfill(-1, 30, 4);
    floodfill(30, 480, 4);
    EXPECT_EQ(lit(1), 0);
    // A 41 by 41 outline has 4 * 41 - 4 = 160 pixels; the full count shows that the seed on the
    // border was not recoloured.
    EXPECT_EQ(lit(4), 160);
}

TEST(Graphics, FloodfillMatchesAPlainSearchOnAnyContent) {
    open_screen();
    // A fixed seed repeats the same content on each run with a given C library.
    std::srand(7);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // About a third of the pixels are border; the rest take 5 to 8, which includes the
            // fill colour 6.
            putpixel(x, y, std::rand() % 3 == 0 ? 4 : std::rand() % 4 + 5);
        }
    }
    picture before = shown_screen();
    setfillstyle(1, 6); // a colour already present inside the region
    // The random content may have put border colour at the seed, which would stop the fill at
    // once. The copy taken earlier needs the same change.
    putpixel(320, 240, 6);
    before[240 * SCREEN_WIDTH + 320] = 6;
    floodfill(320, 240, 4);
    picture after = shown_screen();
    // the same region found pixel by pixel
    std::vector<char> seen(before.size(), 0);
    std::deque<int> todo{240 * SCREEN_WIDTH + 320};
    seen[todo.front()] = 1;
    while (!todo.empty()) {
        int i = todo.front();
        todo.pop_front();
        before[i] = 6;
        int x = i % SCREEN_WIDTH, y = i / SCREEN_WIDTH;
        int nx[] = {x - 1, x + 1, x, x}, ny[] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
            int j = ny[k] * SCREEN_WIDTH + nx[k];
            // The check through at comes first because j means nothing for a neighbour off the
            // screen: x = -1 would index the last pixel of the row above.
            if (at(before, nx[k], ny[k]) >= 0 && !seen[j] && before[j] != 4) {
                // Marking on queueing, not on removal, keeps a pixel reached from several
                // neighbours from being queued twice.
                seen[j] = 1;
                todo.push_back(j);
            }
        }
    }
    EXPECT_TRUE(before == after);
}

TEST(Graphics, BackgroundColourChangesOnlyHowColourZeroIsShown) {
    open_screen();
    putpixel(5, 5, 2);
    unsigned g = screen_generation();
    setbkcolor(6);
    // The generation changes although no stored pixel did, because the picture shown is different.
    EXPECT_NE(screen_generation(), g);
    EXPECT_EQ(screen_background(), 6);
    EXPECT_EQ(getpixel(0, 0), 0);
    picture p = shown_screen();
    EXPECT_EQ(at(p, 0, 0), 6);
    EXPECT_EQ(at(p, 5, 5), 2);
    cleardevice(); // clearing stores 0, shown in the background colour
    EXPECT_EQ(getpixel(5, 5), 0);
    EXPECT_EQ(at(shown_screen(), 5, 5), 6);
}

TEST(Graphics, EveryChangeOfThePixelsCounts) {
    open_screen();
    unsigned g = screen_generation();
    putpixel(1, 1, 3);
    EXPECT_NE(screen_generation(), g);
    // The number is read again before each step, so every call has to change it by itself. Only a
    // difference is required, not a step of one.
    g = screen_generation();
    line(0, 0, 5, 5);
    EXPECT_NE(screen_generation(), g);
    g = screen_generation();
    outtextxy(0, 0, "A");
    EXPECT_NE(screen_generation(), g);
    g = screen_generation();
    cleardevice();
    EXPECT_NE(screen_generation(), g);
}

TEST(Graphics, ClearingStoresZeroAndHomesThePen) {
    open_screen();
    bar(0, 0, WX, WY);
    moveto(100, 200);
    cleardevice();
    EXPECT_EQ(lit(0), SCREEN_WIDTH * SCREEN_HEIGHT);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
}

TEST(Graphics, SavedRectangleRoundTrips) {
    open_screen();
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            // The pattern runs through all 16 colours, including 0 and the 9 used for the bar
            // below.
            putpixel(100 + x, 50 + y, (x * 7 + y * 3) % 16);
        }
    }
    unsigned size = imagesize(100, 50, 159, 89);
    // At least one byte for each pixel.
    EXPECT_GE(size, 60u * 40u);
    void* buf = image_alloc(size);
    ASSERT_NE(buf, nullptr);
    getimage(100, 50, 159, 89, buf);
    picture saved = shown_screen();
    setfillstyle(1, 9);
    bar(90, 40, 170, 100);
    putimage(100, 50, buf, 0);
    // The bar covers 4941 pixels and the image puts back 2400 of them, leaving 2541. Those of the
    // image's own pixels that are 9 are then added.
    EXPECT_EQ(count_colour(shown_screen(), 90, 40, 170, 100, 9),
              81 * 61 - 60 * 40 + count_colour(saved, 100, 50, 159, 89, 9));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            ASSERT_EQ(getpixel(100 + x, 50 + y), at(saved, 100 + x, 50 + y));
        }
    }
    // put elsewhere, partly off every edge and far away: only what is on the screen
    struct {
        int x, y;
    } places[] = {{-30, 10},  {600, 10},    {10, -20},    {10, 460},          {-59, -39},
                  {639, 479}, {-5000, 100}, {100, 99999}, {INT_MIN, INT_MIN}, {INT_MAX, 0}};
    for (auto p : places) {
        cleardevice();
        putimage(p.x, p.y, buf, 0);
        picture now = shown_screen();
        long long nonzero = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                // The sums are taken in long long because INT_MAX + 1 would overflow an int.
                long long sx = static_cast<long long>(p.x) + x,
                          sy = static_cast<long long>(p.y) + y;
                bool on = sx >= 0 && sx < SCREEN_WIDTH && sy >= 0 && sy < SCREEN_HEIGHT;
                int c = (x * 7 + y * 3) % 16;
                if (on) {
                    EXPECT_EQ(at(now, static_cast<int>(sx), static_cast<int>(sy)), c);
                }
                // Image pixels of colour 0 look the same as the cleared screen, so only the others
                // are counted. At (-59, -39) just the last image pixel shows, with colour 530 % 16
                // = 2, giving 1; at (639, 479) just the first shows, with colour 0, giving 0.
                nonzero += on && c != 0;
            }
        }
        EXPECT_EQ(SCREEN_WIDTH * SCREEN_HEIGHT - lit(0), nonzero) << p.x << "," << p.y;
    }
    image_free(buf);
}

TEST(Graphics, SavingARectangleOffTheScreenIsSafe) {
    open_screen();
    unsigned size = imagesize(-10, -10, 9, 9);
    void* buf = image_alloc(size);
    ASSERT_NE(buf, nullptr);
    bar(0, 0, 9, 9);
    getimage(-10, -10, 9, 9, buf);
    cleardevice();
    putimage(0, 0, buf, 0);
    // Only the lower right quarter of the saved 20 by 20 square was on the screen. It keeps its
    // place within the image, so it comes back at 10 to 19, and the total below shows that the
    // off-screen part brought no white pixels.
    EXPECT_EQ(count_colour(shown_screen(), 10, 10, 19, 19, 15), 100);
    EXPECT_EQ(lit(), 100);
    image_free(buf);
}

TEST(Graphics, ImageAllocationFailsWhenTheDeviceSaysSo) {
    open_screen();
    headless_set_fail_alloc(true);
    EXPECT_EQ(image_alloc(1000), nullptr);
    // Turning the failure off and asking for the same size again shows that the setting, not the
    // size, caused the null.
    headless_set_fail_alloc(false);
    void* buf = image_alloc(1000);
    EXPECT_NE(buf, nullptr);
    image_free(buf);
}

TEST(Graphics, ClosingKeepsThePictureAndReopeningStartsAfresh) {
    open_screen();
    putpixel(10, 10, 12);
    closegraph();
    // Reading a pixel still works after closing, unlike the drawing calls, which end the program.
    EXPECT_EQ(getpixel(10, 10), 12);
    int driver = 9, mode = 2;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(getpixel(10, 10), 0);
}

// The error goes to standard output; the death test sees standard error, so
// standard output is sent there first.
void draw_after_close(void (*draw)()) {
    closegraph();
    // This runs in the death test's child process, so the test program's own standard output is
    // not redirected.
    dup2(2, 1);
    // If the call came back, the child would not exit with 255 and the expectation would fail.
    draw();
}

TEST(GraphicsDeathTest, DrawingWithoutTheModeEndsWithTheGraphicsError) {
    // In this style the child starts the test program afresh and runs this test up to the
    // statement in question, instead of continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The text is matched as a regular expression, so the parentheses are escaped.
    const char* error = "Graphics error: Graphics not initialized \\(use 'initgraph'\\)";
    // Lambdas without captures convert to plain function pointers, which is what draw_after_close
    // takes.
    void (*draws[])() = {
        [] { line(0, 0, 5, 5); }, [] { cleardevice(); },       [] { bar(0, 0, 1, 1); },
        [] { circle(5, 5, 2); },  [] { putpixel(1, 1, 1); },   [] { outtextxy(0, 0, "x"); },
        [] { outtext("x"); },     [] { floodfill(1, 1, 15); }, [] { rectangle(0, 0, 1, 1); },
    };
    for (auto draw : draws) {
        open_screen();
        EXPECT_EXIT(draw_after_close(draw), testing::ExitedWithCode(255), error);
    }
    open_screen();
}

} // namespace
