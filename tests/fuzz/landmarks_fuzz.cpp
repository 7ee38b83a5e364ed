// Fuzzing the landmark finders with arbitrary coefficients (any float bits)
// for the traced curve and two others, at every zoom: they end, list at most
// their room, in order, every x within the range and a float, every root
// within float rounding of 0 and every y finite. The last bytes also build a
// quadratic and a cubic with two roots less than a tenth apart, and both
// must be found.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "equations/parser.h"
#include "plot/landmarks.h"

namespace {

constexpr int zooms[] = {1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 18, 20, 30, 36, 45, 60, 90, 180};

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Within float rounding of 0: the value at a float x, against the size of
// its terms and the slope's share of the step to the next float, or below
// the smallest normal float.
bool rounds_to_zero(values v, double x) {
    const double p = v.pow;
    const double power = std::fabs(static_cast<double>(v.a) * std::pow(x, p));
    const double size = power + std::fabs(v.b * x) + std::fabs(static_cast<double>(v.c));
    const double y = static_cast<double>(v.a) * std::pow(x, p) + v.b * x + v.c;
    return !(std::fabs(y) > 8.0 * FLT_EPSILON * size * (2.0 + std::fabs(p))) ||
           std::fabs(y) <= FLT_MIN;
}

// Both roots r and r + gap (gap under a tenth) among the roots found.
void expect_pair(values v, double r, double gap, double tolerance, double left, double right) {
    double roots[ROOT_MAX];
    const int n = equation_roots(v, left, right, roots);
    int found = 0;
    for (const double want : {r, r + gap}) {
        for (int i = 0; i < n; ++i) {
            if (std::fabs(roots[i] - want) <= tolerance) {
                ++found;
                break;
            }
        }
    }
    check(found == 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char bytes[55] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    values traced;
    std::memcpy(&traced, bytes, sizeof traced);
    other_equations others{};
    others.count = 2;
    for (int i = 0; i < 2; ++i) {
        std::memcpy(&others.vals[i], bytes + 16 + 16 * i, sizeof others.vals[i]);
        others.slot[i] = i + 1;
    }
    const int zoom = zooms[bytes[48] % (sizeof zooms / sizeof zooms[0])];
    const double right = 180.0 / zoom, left = -right;

    const landmark_list got = find_landmarks(traced, others, left, right);
    check(got.count >= 0 && got.count <= LANDMARK_MAX);
    for (int i = 0; i < got.count; ++i) {
        const landmark m = got.at[i];
        check(m.x >= left && m.x <= right && m.x == static_cast<float>(m.x));
        check(std::isfinite(m.y) && !(m.y == 0.0 && std::signbit(m.y)));
        check(i == 0 || got.at[i - 1].x <= m.x);
        check((m.kind == landmark_meets) == (m.other_slot >= 1 && m.other_slot <= 2));
        if (m.kind == landmark_root) {
            check(m.y == 0.0 && rounds_to_zero(traced, m.x));
        }
    }

    // Two roots r and r + gap, gap under a tenth: (x - r)(x - r - gap) with
    // r and gap in 256ths, so that its coefficients are exact floats; and the
    // cubic with a third root that keeps its x^2 term 0, its constant
    // rounded, checked where that rounding cannot move the pair together.
    const int k = static_cast<int16_t>(bytes[49] | (bytes[50] << 8)) % 2048;
    const int gap256 = 1 + bytes[51] % 25;
    const double r = k / 256.0, gap = gap256 / 256.0;
    const values quadratic{1.0f, 2.0f, static_cast<float>(-(2 * r + gap)),
                           static_cast<float>(r * (r + gap))};
    expect_pair(quadratic, r, gap, 1e-3 * gap, -9, 9);
    const double third = -(2 * r + gap);
    if (std::fabs(r) < 2.0 && std::fabs(3 * r + gap) >= 0.5) {
        const double b = r * (r + gap) + third * (2 * r + gap);
        const values cubic{1.0f, 3.0f, static_cast<float>(b),
                           static_cast<float>(-r * (r + gap) * third)};
        expect_pair(cubic, r, gap, gap / 4, -9, 9);
    }
    return 0;
}
