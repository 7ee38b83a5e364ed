// The word-wrapped text renderer and the star fields, checked on the screen.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "help/wordwrap.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"

namespace {

// One string the renderer should put on the screen, with the position and colour that outtextxy
// needs to draw it again by hand. The text holds the space that ends a word, which takes part in
// the width: "one " is 4 characters of 8 pixels, so the next piece starts at 100 + 32 = 132.
struct piece {
    std::string text;
    int x;
    int y;
    int colour;
};

struct wrap_case {
    const char* name;
    std::string text;
    // The colour set before the call. With base 14 a code colours its own piece and the next one
    // is 14 again; with base 8 the same text stays in 8 throughout.
    int base;
    int min;
    // The right margin counts the ending space: "efgh " at 140 is 40 pixels wide and ends at 180,
    // so it fits a margin of 180 but wraps at 175. A piece wider than the column moves down a line
    // even when it is the first.
    int max;
    // Empty when nothing is to be drawn, as for line feeds alone.
    std::vector<piece> pieces;
};

// 26 + 14 letters, the longest piece drawn whole: a longer word is cut here and the rest follows
// without a space, at 100 + 40 * 8 = 420, or on the next line if it does not fit.
const std::string letters40 = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";

// Font 0 at size 1: 8 pixels a character, 8 pixels a line. Margins 100 and
// 600 and the first line at y = 10 unless a case says otherwise.
const std::vector<wrap_case> wrap_cases = {
    {"empty text", "", 14, 100, 600, {}},
    {"two words on a line",
     "one two",
     14,
     100,
     600,
     {{"one ", 100, 10, 14}, {"two ", 132, 10, 14}}},
    {"line feeds only", "\n\n\n", 14, 100, 600, {}},
    {"one line per line feed", "\n\n\nz", 14, 100, 600, {{"z ", 100, 34, 14}}},
    {"colour code",
     "~12~red plain",
     14,
     100,
     600,
     {{"red ", 100, 10, 12}, {"plain ", 132, 10, 14}}},
    {"colour code, base 8",
     "~12~red plain",
     8,
     100,
     600,
     {{"red ", 100, 10, 8}, {"plain ", 132, 10, 8}}},
    {"code inside a word", "ab~4~cd", 14, 100, 600, {{"abcd ", 100, 10, 4}}},
    {"code then a second tilde", "~4~~x", 14, 100, 600, {{"~x ", 100, 10, 4}}},
    {"last code in a piece wins", "~12~a~9~b", 14, 100, 600, {{"ab ", 100, 10, 9}}},
    {"45-letter word",
     letters40 + "opqrs",
     14,
     100,
     600,
     {{letters40, 100, 10, 14}, {"opqrs ", 420, 10, 14}}},
    {"45-letter word, rest wraps",
     letters40 + "opqrs",
     14,
     100,
     440,
     {{letters40, 100, 10, 14}, {"opqrs ", 100, 18, 14}}},
    {"tab", "a\tb", 14, 100, 600, {{"a ", 100, 10, 14}, {"b ", 148, 10, 14}}},
    {"ending space fits",
     "abcd efgh",
     14,
     100,
     180,
     {{"abcd ", 100, 10, 14}, {"efgh ", 140, 10, 14}}},
    {"ending space counts",
     "abcd efgh",
     14,
     100,
     175,
     {{"abcd ", 100, 10, 14}, {"efgh ", 100, 18, 14}}},
    {"piece wider than the column", "abcdefgh", 14, 100, 130, {{"abcdefgh ", 100, 18, 14}}},
    {"run of spaces",
     "a  b",
     14,
     100,
     600,
     {{"a ", 100, 10, 14}, {" ", 116, 10, 14}, {"b ", 124, 10, 14}}},
    {"code at the end", "ab~12~", 14, 100, 600, {{"ab ", 100, 10, 12}}},
    {"code before a line feed", "~12~\nab", 14, 100, 600, {{"ab ", 100, 18, 14}}},
    // A tilde that does not open a code of one or two digits is a character.
    {"tilde with no closing tilde", "~12abc", 14, 100, 600, {{"~12abc ", 100, 10, 14}}},
    {"tilde alone at the end", "a~", 14, 100, 600, {{"a~ ", 100, 10, 14}}},
    {"code of three digits", "~123~x", 14, 100, 600, {{"~123~x ", 100, 10, 14}}},
    {"code that is not a number",
     "~ab~x ~-1~y",
     14,
     100,
     600,
     {{"~ab~x ", 100, 10, 14}, {"~-1~y ", 148, 10, 14}}},
    {"empty code", "~~x", 14, 100, 600, {{"~~x ", 100, 10, 14}}},
};

TEST(Wordwrap, DrawsTheExpectedPieces) {
    for (const wrap_case& c : wrap_cases) {
        SCOPED_TRACE(c.name);
        open_screen();
        settextstyle(0, 0, 1);
        setcolor(c.base);
        wordwrap(c.text.c_str(), c.min, c.max, 10);
        picture drawn = shown_screen();

        // The expected pieces go on a fresh screen in the same font, so any difference comes from
        // wordwrap's placing, colouring or cutting.
        open_screen();
        settextstyle(0, 0, 1);
        for (const piece& p : c.pieces) {
            setcolor(p.colour);
            outtextxy(p.x, p.y, p.text.c_str());
        }
        EXPECT_EQ(picture_diff(drawn, shown_screen()), "");
    }
}

// The colour left behind is that of the last piece drawn, so plain text after a code brings back
// 14, and an empty text leaves the caller's colour alone.
TEST(Wordwrap, LeavesTheColourOfTheLastPiece) {
    struct {
        const char* text;
        int colour;
    } cases[] = {{"~12~red", 12}, {"plain ~12~red", 12}, {"~12~red plain", 14}, {"", 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        open_screen();
        setcolor(14);
        wordwrap(c.text, 100, 600, 10);
        EXPECT_EQ(getcolor(), c.colour);
    }
}

TEST(Wordwrap, FollowsTheCallersFontAndSize) {
    // Font 0 at size 2: 16 pixels a character and a line.
    open_screen();
    settextstyle(0, 0, 2);
    setcolor(14);
    wordwrap("ab cd\nef", 100, 600, 10);
    picture drawn = shown_screen();
    open_screen();
    settextstyle(0, 0, 2);
    setcolor(14);
    outtextxy(100, 10, "ab ");
    // "ab " is 3 characters of 16 pixels, so this piece starts at 100 + 48; the line feed then
    // moves down 16, from 10 to 26.
    outtextxy(148, 10, "cd ");
    outtextxy(100, 26, "ef ");
    EXPECT_EQ(picture_diff(drawn, shown_screen()), "");
}

TEST(Stars, ZeroDrawsNothing) {
    open_screen();
    picture blank = shown_screen();
    stars(0);
    EXPECT_EQ(picture_diff(shown_screen(), blank), "");
}

TEST(Stars, StayOffTheLastColumnAndRowAndWhite) {
    open_screen();
    stars(50000);
    picture p = shown_screen();
    // The corners are inclusive, so an untouched column counts 480 black pixels and an untouched
    // row 640.
    EXPECT_EQ(count_colour(p, 639, 0, 639, 479, 0), 480) << "column 639";
    EXPECT_EQ(count_colour(p, 0, 479, 639, 479, 0), 640) << "row 479";
    EXPECT_EQ(count_colour(p, 0, 0, 639, 479, 15), 0);
    // The field reaches the last column and row it may use, in every colour
    // from 1 to 14.
    EXPECT_LT(count_colour(p, 638, 0, 638, 478, 0), 479);
    EXPECT_LT(count_colour(p, 0, 478, 638, 478, 0), 639);
    for (int c = 1; c <= 14; ++c) {
        EXPECT_GT(count_colour(p, 0, 0, 639, 479, c), 0) << "colour " << c;
    }
}

TEST(Stars, SuccessiveCallsContinueOneSequence) {
    // The generator starts as if seeded with 1; the program itself never
    // seeds it.
    open_screen();
    std::srand(1);
    stars(300);
    stars(200);
    picture in_two_calls = shown_screen();

    open_screen();
    // Seeding again restarts the sequence, so 500 stars in one call must match 300 and then 200.
    std::srand(1);
    stars(500);
    picture in_one_call = shown_screen();
    EXPECT_EQ(picture_diff(in_two_calls, in_one_call), "");

    open_screen();
    // Not seeded this time: the generator goes on from where the last field stopped.
    stars(500);
    EXPECT_NE(picture_diff(shown_screen(), in_one_call), "") << "the next field is new";
}

} // namespace
