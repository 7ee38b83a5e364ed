// The equation parser: texts and the coefficients they give.
#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "equations/parser.h"
#include "equations/slots.h"

namespace {

struct parse_case {
    const char* text;
    float a, pow, b, c;
};

// Each text of the table gives its coefficients.
void expect_parses(std::span<const parse_case> cases) {
    for (const parse_case& pc : cases) {
        const values v = get_values(pc.text);
        EXPECT_EQ(v.a, pc.a) << '"' << pc.text << "\" a";
        EXPECT_EQ(v.pow, pc.pow) << '"' << pc.text << "\" pow";
        EXPECT_EQ(v.b, pc.b) << '"' << pc.text << "\" b";
        EXPECT_EQ(v.c, pc.c) << '"' << pc.text << "\" c";
    }
}

TEST(Parser, ReadsEveryFormOfTheEquationText) {
    const parse_case cases[] = {
        {"2x2+3x-5", 2, 2, 3, -5}, {"x", 0, 1, 1, 0},        {"-x2", -1, 2, 0, 0},
        {"4", 0, 1, 0, 4},         {"", 0, 1, 0, 0},         {"x2-x-1", 1, 2, -1, -1},
        {"-2x2-4", -2, 2, 0, -4},  {"x3-3x", 1, 3, -3, 0},   {"0.5x3+x", 0.5f, 3, 1, 0},
        {"x2.5", 1, 2.5f, 0, 0},   {"x10", 1, 10, 0, 0},     {"x-2", 0, 1, 1, -2},
        {"x.5", 0, 1, 1, 0.5f},    {"-.5x", 0, 1, -0.5f, 0}, {"+5", 0, 1, 0, 5},
        {"12x", 0, 1, 12, 0},      {"3x+2x", 0, 1, 2, 0},    {"2-3", 0, 1, 0, -3},
    };
    expect_parses(cases);
}

TEST(Parser, HeldRunsAndOddNumbers) {
    const parse_case cases[] = {
        // The value of a run stops at its second point.
        {"1.2.3", 0, 1, 0, 1.2f},
        // A run that does not end in a digit stays held: a "+" is skipped
        // and further digits extend it; at the end of the text it is dropped.
        {"2.+5", 0, 1, 0, 2.5f},
        {"5.", 0, 1, 0, 0},
        {"-", 0, 1, 0, 0},
        {"x+-", 0, 1, 1, 0},
        // A bare "x" after a held run adds a "1" to it.
        {"-x", 0, 1, -1, 0},
        {"2.x", 0, 1, 2.1f, 0},
        // A "-" meeting a held run drops it and starts a new run.
        {"--5", 0, 1, 0, -5},
        {"2.-3", 0, 1, 0, -3},
        {"x--1", 0, 1, 1, -1},
        {"-.-x2", -1, 2, 0, 0},
    };
    expect_parses(cases);
}

TEST(Parser, LongRunsAreReadWhole) {
    // A run's value is read in double and then rounded to float.
    const parse_case cases[] = {
        {"1234567890123", 0, 1, 0, static_cast<float>(1234567890123.0)},
        {"-.12345678901", 0, 1, 0, static_cast<float>(-.12345678901)},
        {"123456789012x", 0, 1, static_cast<float>(123456789012.0), 0},
        {"x123456789012", 1, static_cast<float>(123456789012.0), 0, 0},
        // A full slot: 29 digits.
        {"12345678901234567890123456789", 0, 1, 0,
         static_cast<float>(12345678901234567890123456789.0)},
    };
    expect_parses(cases);
}

TEST(Parser, StepsOverCharactersTheEntryNeverAdmits) {
    const parse_case cases[] = {
        {"2X", 0, 1, 0, 2},
        {"2 x", 0, 1, 1, 2},
        {"3\xffx2", 1, 2, 0, 3},
        {"*/()", 0, 1, 0, 0},
        {"\x01-\x7f"
         "5",
         0, 1, 0, -5},
    };
    expect_parses(cases);
}

TEST(Parser, ReadsNothingPastTheTextOfAFullSlot) {
    // Every character of a 29-character text in a slot-sized array, with the
    // text ending in each of the characters that look ahead.
    const char endings[] = {'x', '-', '.', '1', '+', '?'};
    for (char last : endings) {
        char text[SLOT_SIZE];
        std::memset(text, 'x', SLOT_SIZE - 2);
        text[SLOT_SIZE - 2] = last;
        text[SLOT_SIZE - 1] = '\0';
        const values v = get_values(text);
        EXPECT_EQ(v.b, 1.0f) << last;
    }
    char digits[SLOT_SIZE];
    std::memset(digits, '9', SLOT_SIZE - 1);
    digits[0] = 'x';
    digits[SLOT_SIZE - 1] = '\0';
    EXPECT_EQ(get_values(digits).pow, static_cast<float>(9999999999999999999999999999.0));
}

TEST(Slots, StartEmptyAndKeepTheirTextsApart) {
    for (int k = 0; k < SLOT_COUNT; ++k) {
        EXPECT_STREQ(equations(k), "") << k;
    }
    std::strcpy(equations(2), "2x2+3x-5");
    std::strcpy(equations(3), "x");
    std::strcpy(equations(2), "4");
    EXPECT_STREQ(equations(2), "4");
    EXPECT_STREQ(equations(3), "x");
    EXPECT_STREQ(equations(1), "");
    EXPECT_STREQ(equations(4), "");
}

} // namespace
