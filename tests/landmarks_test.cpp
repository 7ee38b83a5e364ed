// The landmarks of a table of equations over the grid at zoom 20 (x from -9
// to 9): every kind, in order, with x and y to float precision; roots of
// every power, touching roots, roots closer than a tenth, meetings with the
// other stored equations, and curves with none on the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "equations/parser.h"
#include "equations/slots.h"
#include "plot/landmarks.h"

namespace {

struct expected {
    landmark_kind kind;
    double x;
    double y;
    int other_slot = -1;
};

struct landmark_case {
    const char* traced;
    std::vector<const char*> others; // stored in slots 1, 2, ...
    std::vector<expected> marks;
};

std::string describe(const landmark_list& got) {
    std::string s;
    for (int i = 0; i < got.count; ++i) {
        s += std::string(landmark_name(got.at[i].kind)) + "(" + std::to_string(got.at[i].x) + ", " +
             std::to_string(got.at[i].y) + ") ";
    }
    return s;
}

// The float nearest v, as the finder gives it.
double f(double v) {
    return static_cast<float>(v);
}

const double r3 = std::sqrt(3.0), r2 = std::sqrt(2.0);

const landmark_case cases[] = {
    {"x2-4",
     {},
     {{landmark_root, -2, 0},
      {landmark_minimum, 0, -4},
      {landmark_y_intercept, 0, -4},
      {landmark_root, 2, 0}}},
    {"x3-3x",
     {},
     {{landmark_root, f(-r3), 0},
      {landmark_maximum, -1, 2},
      {landmark_root, 0, 0},
      {landmark_y_intercept, 0, 0},
      {landmark_minimum, 1, -2},
      {landmark_root, f(r3), 0}}},
    {"2x2+3x-5",
     {},
     {{landmark_root, -2.5, 0},
      {landmark_minimum, -0.75, -6.125},
      {landmark_y_intercept, 0, -5},
      {landmark_root, 1, 0}}},
    {"x0.5", {}, {{landmark_root, 0, 0}, {landmark_begins, 0, 0}, {landmark_y_intercept, 0, 0}}},
    {"x2",
     {"2x"},
     {{landmark_root, 0, 0},
      {landmark_minimum, 0, 0},
      {landmark_y_intercept, 0, 0},
      {landmark_meets, 0, 0, 1},
      {landmark_meets, 2, 4, 1}}},
    // A later power term replaces an earlier one: this is 2x2, which touches
    // the axis at its vertex.
    {"-x4+2x2",
     {},
     {{landmark_root, 0, 0}, {landmark_minimum, 0, 0}, {landmark_y_intercept, 0, 0}}},
    {"-x4+2x",
     {},
     {{landmark_root, 0, 0},
      {landmark_y_intercept, 0, 0},
      {landmark_maximum, f(std::cbrt(0.5)), 1.5 * std::cbrt(0.5)},
      {landmark_root, f(std::cbrt(2.0)), 0}}},
    {"2x-3", {}, {{landmark_y_intercept, 0, -3}, {landmark_root, 1.5, 0}}},
    {"5", {}, {{landmark_y_intercept, 0, 5}}},
    // A flat inflection is no turning point; the cubic meets y = x three
    // times.
    {"x3",
     {"x"},
     {{landmark_meets, -1, -1, 1},
      {landmark_root, 0, 0},
      {landmark_y_intercept, 0, 0},
      {landmark_meets, 0, 0, 1},
      {landmark_meets, 1, 1, 1}}},
    // Roots 0.05 apart, and a cubic's roots 0.01 apart.
    {"x2-2.05x+1.05",
     {},
     {{landmark_y_intercept, 0, 1.05f},
      {landmark_root, 1, 0},
      {landmark_minimum, 1.025, -0.000625},
      {landmark_root, 1.05, 0}}},
    {"x3-3.0301x+2.0301",
     {},
     {{landmark_root, -2.01, 0},
      {landmark_maximum, -1.0050041, 4.0602754},
      {landmark_y_intercept, 0, 2.0301},
      {landmark_root, 1, 0},
      {landmark_minimum, 1.0050041, -7.5375e-05},
      {landmark_root, 1.01, 0}}},
    // Touching the axis without crossing it, away from 0.
    {"x2-4x+4",
     {},
     {{landmark_y_intercept, 0, 4}, {landmark_root, 2, 0}, {landmark_minimum, 2, 0}}},
    // Far off the grid: the vertex and roots lie beyond x = 9.
    {"x2-40x+300", {}, {{landmark_y_intercept, 0, 300}}},
    // The same curve stored twice meets itself everywhere: no meeting listed.
    {"x2-1",
     {"x2-1"},
     {{landmark_root, -1, 0},
      {landmark_minimum, 0, -1},
      {landmark_y_intercept, 0, -1},
      {landmark_root, 1, 0}}},
};

void PrintTo(const landmark_case& c, std::ostream* os) {
    *os << c.traced;
}

class landmarks : public testing::TestWithParam<landmark_case> {};

TEST_P(landmarks, are_found_in_order) {
    const landmark_case& c = GetParam();
    for (size_t i = 0; i < c.others.size(); ++i) {
        std::strcpy(equations(static_cast<int>(i) + 1), c.others[i]);
    }
    std::strcpy(equations(0), c.traced);
    const landmark_list got = find_landmarks(get_values(c.traced), stored_equations(0), -9, 9);
    ASSERT_EQ(got.count, static_cast<int>(c.marks.size())) << describe(got);
    for (int i = 0; i < got.count; ++i) {
        const expected& e = c.marks[i];
        EXPECT_EQ(got.at[i].kind, e.kind) << i << ": " << describe(got);
        EXPECT_NEAR(got.at[i].x, e.x, 1e-5 * (1 + std::fabs(e.x))) << i << ": " << describe(got);
        EXPECT_NEAR(got.at[i].y, e.y, 1e-5 * (1 + std::fabs(e.y))) << i << ": " << describe(got);
        EXPECT_EQ(got.at[i].other_slot, e.other_slot) << i;
        EXPECT_EQ(got.at[i].x, static_cast<float>(got.at[i].x)) << "x is a float";
        EXPECT_FALSE(std::signbit(got.at[i].x) && got.at[i].x == 0) << "never -0";
    }
}

INSTANTIATE_TEST_SUITE_P(table, landmarks, testing::ValuesIn(cases));

// Roots of powers that have no closed form, each the float nearest the true
// root: x^5 - x - 1 at 1.1673; x^2.5 = 3 at 3^(1/2.5); x^-2 - 4 at -0.5 and
// 0.5; x^7 + x^3 with a single root at 0.
TEST(equation_roots, of_any_power_are_the_nearest_floats) {
    struct row {
        values v;
        std::vector<double> roots;
    } rows[] = {
        {{1, 5, -1, -1}, {1.1673039782614187}},
        {{1, 2.5f, 0, -3}, {std::pow(3.0, 1 / 2.5)}},
        {{1, -2, 0, -4}, {-0.5, 0.5}},
        {{1, 7, 0, 0}, {0}},
        {{-1, 3, 1, 0}, {-1, 0, 1}},
    };
    for (const row& r : rows) {
        double roots[ROOT_MAX];
        const int n = equation_roots(r.v, -9, 9, roots);
        ASSERT_EQ(n, static_cast<int>(r.roots.size())) << r.v.pow;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(roots[i], static_cast<float>(r.roots[i])) << r.v.pow << " root " << i;
        }
    }
}

// A turning point that lies exactly on an end of the range asked for is
// still one: x3-3x has its maximum at -1 and its minimum at 1.
TEST(find_landmarks, keeps_a_turn_on_an_end_of_the_range) {
    struct row {
        double left, right;
        landmark_kind kind;
        double x;
    } rows[] = {
        {-1.2, -1.0, landmark_maximum, -1.0},
        {-1.0, -0.8, landmark_maximum, -1.0},
        {1.0, 1.2, landmark_minimum, 1.0},
        {0.8, 1.0, landmark_minimum, 1.0},
    };
    for (const row& r : rows) {
        const landmark_list got =
            find_landmarks(values{1, 3, -3, 0}, other_equations{}, r.left, r.right);
        ASSERT_EQ(got.count, 1) << r.left << " to " << r.right << ": " << describe(got);
        EXPECT_EQ(got.at[0].kind, r.kind);
        EXPECT_EQ(got.at[0].x, r.x);
    }
}

} // namespace
