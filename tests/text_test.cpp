// Text of the graphics layer: the bitmap font, the stroked fonts, their
// metrics at the sizes the screens use, vertical text and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "platform/devices/device.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"

namespace {

constexpr int WX = SCREEN_WIDTH - 1;
constexpr int WY = SCREEN_HEIGHT - 1;

// The smallest rectangle holding every pixel of colour c; left > right when
// there is none.
struct extent {
    int left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = -1, bottom = -1;
};
extent extent_of(const picture& p, int c) {
    extent e;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (at(p, x, y) == c) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
        }
    }
    return e;
}

struct style {
    int font, size;
};
// Every font at the sizes the screens draw it in.
const style used_styles[] = {{0, 0}, {0, 1}, {0, 2}, {0, 4}, {0, 5}, {2, 1}, {2, 2},
                             {2, 4}, {2, 5}, {2, 6}, {5, 2}, {7, 1}, {7, 3}};

const char* const sentence = "Curvana comes with absolutely no warranty of any kind; you use it "
                             "wholly at your own risk, just as it stands."; // 109 characters

// Stroked letters, slanted script ones most, may reach this far past the
// advances that make up the text's width.
constexpr int overhang = 2;

// Every face but the 8 x 8 console font keeps its box's top row blank.
int first_ink_row(int font) {
    return font == 0 ? 0 : 1;
}

// The rows, counted from the box top, that a style's ink may take: from the
// first ink row down to the box's last row, its lowest descender. The
// panel's face (font 7 at size 3) is centred between the panel's frame
// lines instead, 3 rows below the box top and 1.3 boxes apart: its ink keeps
// a blank row inside both, its descenders reaching below the box.
struct ink_band {
    int top, bottom;
};
ink_band band_of(style s) {
    const int h = textheight("X");
    if (s.font == 7 && s.size == 3) {
        return {3 + 2, static_cast<int>(1.3 * h) + 3 - 2};
    }
    return {first_ink_row(s.font), h - 1};
}

std::string name_of(style s) {
    return "font " + std::to_string(s.font) + " size " + std::to_string(s.size);
}

// The ink of one character drawn alone at (100, 100) in style s, which is in
// force, as the rows of its band (and the overhang either side): what tells
// it apart from the others.
std::vector<char> glyph_ink(style s, unsigned char c) {
    cleardevice();
    char one[2] = {static_cast<char>(c), 0};
    outtextxy(100, 100, one);
    picture p = shown_screen();
    int w = textwidth(one);
    std::vector<char> ink;
    for (int y = 100; y <= 100 + band_of(s).bottom; ++y) {
        for (int x = 100 - overhang; x < 100 + w + overhang; ++x) {
            ink.push_back(static_cast<char>(at(p, x, y) == 15));
        }
    }
    return ink;
}

TEST(Text, BitmapFontIsEightByEightTimesTheSize) {
    open_screen();
    struct {
        int size, scale;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 5}};
    for (auto c : cases) {
        settextstyle(0, 0, c.size);
        EXPECT_EQ(textwidth("Press F1"), 8 * 8 * c.scale) << c.size;
        EXPECT_EQ(textwidth(""), 0);
        EXPECT_EQ(textheight("X"), 8 * c.scale) << c.size;
        settextstyle(0, 1, c.size);
        EXPECT_EQ(textwidth("Press F1"), 8 * 8 * c.scale) << c.size;
        EXPECT_EQ(textheight("X"), 8 * c.scale) << c.size;
    }
}

TEST(Text, BitmapSizeZeroDrawsAsSizeOne) {
    open_screen();
    settextstyle(0, 0, 1);
    outtextxy(500, 0, "Press F1 for HELP");
    picture one = shown_screen();
    cleardevice();
    settextstyle(0, 0, 0);
    outtextxy(500, 0, "Press F1 for HELP");
    EXPECT_TRUE(one == shown_screen());
    EXPECT_GT(count_colour(one, 500, 0, 635, 7, 15), 100);
    EXPECT_EQ(count_colour(one, 0, 8, WX, WY, 15), 0);
}

TEST(Text, BitmapSizeNDrawsEachFontPixelAsABlock) {
    open_screen();
    settextstyle(0, 0, 1);
    outtextxy(0, 0, "Ag");
    picture one = shown_screen();
    for (int n : {2, 3, 5}) {
        cleardevice();
        settextstyle(0, 0, n);
        outtextxy(100, 100, "Ag");
        picture big = shown_screen();
        for (int y = 0; y < 8 * n; ++y) {
            for (int x = 0; x < 16 * n; ++x) {
                ASSERT_EQ(at(big, 100 + x, 100 + y), at(one, x / n, y / n)) << n;
            }
        }
        EXPECT_EQ(count_colour(big, 0, 0, WX, WY, 15), count_colour(one, 0, 0, 15, 7, 15) * n * n);
    }
}

TEST(Text, GlyphsStayInsideTheirBoxAndFillItsHeight) {
    open_screen();
    for (auto s : used_styles) {
        cleardevice();
        settextstyle(s.font, 0, s.size);
        const char* text = "Xgjpqy= 0123456789x-+.Hello";
        outtextxy(100, 100, text);
        extent e = extent_of(shown_screen(), 15);
        int w = textwidth(text), h = textheight("X");
        EXPECT_GE(e.left, 100 - overhang) << name_of(s);
        EXPECT_LE(e.right, 100 + w - 1 + overhang) << name_of(s);
        // blank rows above the capitals (none in the console font), the
        // capitals in the upper half
        ink_band band = band_of(s);
        EXPECT_GE(e.top, 100 + band.top) << name_of(s);
        EXPECT_LE(e.top, 100 + h / 2) << name_of(s);
        EXPECT_EQ(e.bottom, 100 + band.bottom) << name_of(s); // the lowest descender
    }
}

// What is wrong with where character c's ink lies, drawn alone at (100, 100)
// in style s, which is in force: "" when it lies in its band of rows and
// within its advance.
std::string misplaced_ink(style s, char c) {
    cleardevice();
    char one[2] = {c, 0};
    outtextxy(100, 100, one);
    extent e = extent_of(shown_screen(), 15);
    int w = textwidth(one);
    if (e.left > e.right) {
        return "no ink";
    }
    ink_band band = band_of(s);
    if (e.top < 100 + band.top || e.bottom > 100 + band.bottom) {
        return "rows " + std::to_string(e.top - 100) + ".." + std::to_string(e.bottom - 100);
    }
    if (e.left < 100 - overhang || e.right > 100 + w - 1 + overhang) {
        return "columns " + std::to_string(e.left - 100) + ".." + std::to_string(e.right - 100);
    }
    return "";
}

TEST(Text, EveryPrintableCharacterStaysBelowTheTopOfItsBox) {
    open_screen();
    for (auto s : used_styles) {
        settextstyle(s.font, 0, s.size);
        for (char c = 33; c <= 126; ++c) {
            EXPECT_EQ(misplaced_ink(s, c), "") << name_of(s) << " '" << c << "'";
        }
    }
}

TEST(Text, EveryPrintableCharacterLooksDifferentAtEveryUsedSize) {
    open_screen();
    for (auto s : used_styles) {
        settextstyle(s.font, 0, s.size);
        std::set<std::vector<char>> seen;
        for (int c = 32; c <= 126; ++c) {
            EXPECT_TRUE(seen.insert(glyph_ink(s, static_cast<unsigned char>(c))).second)
                << name_of(s) << ": '" << static_cast<char>(c) << "' looks like one before it";
        }
    }
}

TEST(Text, StrokedWidthIsTheSumOfTheAdvances) {
    open_screen();
    for (auto s : used_styles) {
        settextstyle(s.font, 0, s.size);
        std::string text = "y = 2x2+3x-5.75";
        int sum = 0;
        for (char c : text) {
            char one[2] = {c, 0};
            EXPECT_GT(textwidth(one), 0);
            sum += textwidth(one);
        }
        EXPECT_EQ(textwidth(text.c_str()), sum) << s.font << " size " << s.size;
    }
}

TEST(Text, TheBannerFontFitsBelowTheStatusBar) {
    open_screen();
    ASSERT_EQ(std::string(sentence).size(), 109u);
    settextstyle(2, 0, 4);
    EXPECT_LE(textheight("X"), 9);
    EXPECT_LE(textwidth(sentence), 620);
}

TEST(Text, TheMenuFontFitsTheMenu) {
    open_screen();
    settextstyle(2, 0, 6);
    int w = textwidth("X"), h = textheight("X");
    EXPECT_LE(10 + 24 * w, 250);
    EXPECT_LE(250 + 5.1 * h, 425);
    for (const char* label : {"New Graph", "Graph All", "Clear Graph", "Roots", "Zoom", "Values"}) {
        EXPECT_LT(textwidth(label), 12 * w) << label;
    }
}

TEST(Text, TheSmallAxisDigitsFitATenPixelCell) {
    // Zoom 10 writes "-18" 2 pixels right of a grid line and the next
    // line comes 10 pixels on: its ink must end before that line.
    open_screen();
    settextstyle(2, 0, 1);
    for (const char* number : {"-18", "-10", "-17", "17", "-9"}) {
        cleardevice();
        outtextxy(102, 100, number);
        extent e = extent_of(shown_screen(), 15);
        EXPECT_GE(e.left, 102) << number;
        EXPECT_LE(e.right, 109) << number;
    }
    // the zero hollow, the eight crossed in the middle of its ink
    for (char digit : {'0', '8'}) {
        cleardevice();
        char one[2] = {digit, 0};
        outtextxy(100, 100, one);
        picture p = shown_screen();
        extent e = extent_of(p, 15);
        int cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
        EXPECT_EQ(at(p, cx, cy) == 15, digit == '8') << digit;
        EXPECT_EQ(at(p, e.left, cy) == 15, digit == '0') << digit;
    }
}

TEST(Text, ThePanelFontFitsTheEquationPanel) {
    open_screen();
    settextstyle(7, 0, 3);
    EXPECT_LE(textheight("X"), 23);
    int widest = 0;
    for (const char* c : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x", "-", "+", "."}) {
        widest = std::max(widest, textwidth(c));
    }
    EXPECT_LE(textwidth("y = ") + 13 * widest, 250);
}

TEST(Text, OuttextMovesThePenAndOuttextxyLeavesIt) {
    open_screen();
    for (auto s : used_styles) {
        settextstyle(s.font, 0, s.size);
        moveto(10, 20);
        outtextxy(300, 300, "abc");
        EXPECT_EQ(getx(), 10);
        EXPECT_EQ(gety(), 20);
        outtext("Press ");
        EXPECT_EQ(getx(), 10 + textwidth("Press "));
        EXPECT_EQ(gety(), 20);
    }
}

TEST(Text, PiecesDrawnOneAfterAnotherMatchTheWholeText) {
    open_screen();
    for (auto s : used_styles) {
        cleardevice();
        settextstyle(s.font, 0, s.size);
        moveto(20, 50);
        outtext("Press ");
        outtext("F1");
        outtext(" for help");
        picture pieces = shown_screen();
        cleardevice();
        outtextxy(20, 50, "Press F1 for help");
        EXPECT_TRUE(pieces == shown_screen()) << s.font << " size " << s.size;
    }
}

TEST(Text, VerticalBitmapTextIsTheHorizontalTurnedCounterClockwise) {
    open_screen();
    settextstyle(0, 0, 4);
    outtextxy(0, 0, "Introduction");
    picture flat = shown_screen();
    int w = textwidth("Introduction"), h = textheight("X");
    ASSERT_EQ(w, 384);
    ASSERT_EQ(h, 32);
    cleardevice();
    settextstyle(0, 1, 4);
    int x = textheight("X") + 5, y = 240 - textwidth("Introduction") / 2;
    outtextxy(x, y, "Introduction");
    picture up = shown_screen();
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u < w; ++u) {
            ASSERT_EQ(at(up, x - h + v, y + w - 1 - u), at(flat, u, v)) << u << "," << v;
        }
    }
    EXPECT_EQ(count_colour(up, 0, 0, WX, WY, 15), count_colour(flat, 0, 0, WX, WY, 15));
    // the first character is at the bottom
    extent e = extent_of(up, 15);
    EXPECT_GE(e.left, x - h);
    EXPECT_LE(e.right, x - 1);
    EXPECT_GE(e.top, y);
    EXPECT_LE(e.bottom, y + w - 1);
    EXPECT_GT(count_colour(up, x - h, y + w - 32, x - 1, y + w - 1, 15), 0); // "I"
}

TEST(Text, VerticalStrokedTextStaysInItsTurnedBox) {
    open_screen();
    for (auto s : used_styles) {
        cleardevice();
        settextstyle(s.font, 1, s.size);
        int w = textwidth("General Help"), h = textheight("X");
        outtextxy(200, 100, "General Help");
        picture p = shown_screen();
        extent e = extent_of(p, 15);
        std::string what = std::to_string(s.font) + " size " + std::to_string(s.size);
        // the box's top edge is on the left, its blank rows too
        ink_band band = band_of(s);
        EXPECT_GE(e.left, 200 - h + band.top) << what;
        EXPECT_LE(e.left, 200 - h + h / 2) << what;
        EXPECT_EQ(e.right, 200 - h + band.bottom) << what;
        EXPECT_GE(e.top, 100 - overhang) << what;
        EXPECT_LE(e.bottom, 100 + w - 1 + overhang) << what;
        // "G" first, at the bottom: nothing of it above the bottom character's room
        cleardevice();
        outtextxy(200, 10, "G   ");
        e = extent_of(shown_screen(), 15);
        EXPECT_GE(e.top, 10 + textwidth("G   ") - textwidth("G") - overhang) << what;
        EXPECT_LE(e.bottom, 10 + textwidth("G   ") - 1 + overhang) << what;
    }
}

TEST(Text, TextClipsAtEveryEdge) {
    open_screen();
    struct {
        int x, y;
    } places[] = {{-5, -5},       {600, 470},   {630, 100},         {100, 475},
                  {-20, 200},     {320, -10},   {INT_MIN, 0},       {INT_MAX, 0},
                  {0, INT_MIN},   {0, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN},
                  {-100000, 240}, {639, 479}};
    for (auto s : used_styles) {
        for (int dir : {0, 1}) {
            settextstyle(s.font, dir, s.size);
            for (auto p : places) {
                outtextxy(p.x, p.y, "Clipped text Xgy");
                moveto(p.x, p.y);
                outtext("Clipped text Xgy");
            }
        }
    }
    // what lies on the screen still shows: the grid's "y" label starts above it
    cleardevice();
    settextstyle(5, 0, 2);
    outtextxy(437, -5, "y");
    EXPECT_GT(count_colour(shown_screen(), 437, 0, 437 + textwidth("y"), 30, 15), 5);
}

TEST(Text, CharactersOutsideTheFontsAreSafe) {
    open_screen();
    const char odd[] = "\x01\x7f\x80\x9f\xa0\xe9\xff\r\t";
    for (int font : {0, 2, 5, 7}) {
        settextstyle(font, 0, 2);
        outtextxy(10, 10, odd);
        EXPECT_GT(textwidth(odd), 0);
        if (font != 0) {
            // a character a stroked font lacks advances like a space
            EXPECT_EQ(textwidth("\x01"), textwidth(" "));
            EXPECT_EQ(textwidth("\xff"), textwidth(" "));
        }
    }
    // Latin-1 letters of the console font show
    cleardevice();
    settextstyle(0, 0, 1);
    outtextxy(0, 0, "\xe9");
    EXPECT_GT(count_colour(shown_screen(), 0, 0, 7, 7, 15), 0);
}

TEST(Text, UnknownFontNumbersDrawAsTheBitmapFont) {
    open_screen();
    settextstyle(0, 0, 2);
    outtextxy(10, 10, "Fallback");
    picture bitmap = shown_screen();
    for (int font : {1, 3, 4, 6, 8, 11, -1}) {
        cleardevice();
        settextstyle(font, 0, 2);
        EXPECT_EQ(textwidth("Fallback"), 128);
        outtextxy(10, 10, "Fallback");
        EXPECT_TRUE(bitmap == shown_screen()) << font;
        textsettingstype t{};
        gettextsettings(&t);
        EXPECT_EQ(t.font, font);
    }
}

TEST(Text, TextIsDrawnInTheCurrentColourOnly) {
    open_screen();
    setbkcolor(6);
    for (auto s : used_styles) {
        cleardevice();
        setcolor(14 + 16);
        settextstyle(s.font, 0, s.size);
        outtextxy(50, 50, "Roots 42");
        picture p = shown_screen();
        int yellow = count_colour(p, 0, 0, WX, WY, 14);
        EXPECT_GT(yellow, 0);
        EXPECT_EQ(yellow + count_colour(p, 0, 0, WX, WY, 6), SCREEN_WIDTH * SCREEN_HEIGHT);
    }
}

} // namespace
