// Landmarks of a curve. An equation, or the difference of two, is a sum of
// at most four power terms k * x^e. On each side of 0 such a sum has at most
// one root between two neighbouring roots of its reduced derivative, the
// derivative of x^-e0 times the sum (e0 its lowest power), which has one term
// fewer; so the roots of every derivative down to a single term split the
// side into pieces on which the sum is monotone, and each piece's root is
// bracketed exactly and bisected. Roots where the curve only touches the axis
// lie at the splits and are kept when the curve comes within float rounding
// of 0 there. No sampling: two roots however close are both found.
#include "plot/landmarks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "equations/parser.h"

namespace {

struct term {
    double k;
    double e;
};

// A sum of power terms, lowest power first, no zero coefficient, no power
// twice.
enum { TERM_MAX = 4 };
struct terms {
    int n;
    term t[TERM_MAX];
};

// A point where a sum is 0, and its sign just before and just after it: the
// signs differ where it crosses 0 and agree where it touches.
struct zero_point {
    double x;
    int before;
    int after;
};

enum { ZERO_MAX = 16 };
struct zero_list {
    int n;
    zero_point at[ZERO_MAX];
};

// Where an equation has a real value besides x > 0: left of 0, and at 0.
struct domain {
    bool negative;
    bool zero;
};

bool whole(double e) {
    return std::floor(e) == e;
}

bool odd(double e) {
    return whole(e) && std::fmod(e, 2.0) != 0.0;
}

int sign_of(double v) {
    return (v > 0.0) - (v < 0.0);
}

terms add_term(terms s, double k, double e) {
    for (int i = 0; i < s.n; ++i) {
        if (s.t[i].e == e) {
            s.t[i].k += k;
            if (s.t[i].k == 0.0) {
                std::copy(s.t + i + 1, s.t + s.n, s.t + i);
                --s.n;
            }
            return s;
        }
    }
    if (k == 0.0 || s.n == TERM_MAX) {
        return s;
    }
    int at = s.n;
    while (at > 0 && s.t[at - 1].e > e) {
        s.t[at] = s.t[at - 1];
        --at;
    }
    s.t[at] = term{k, e};
    ++s.n;
    return s;
}

// The sum sign * (a x^pow + b x + c); a power of 0 is the constant a, as
// 0^0 is 1.
terms add_equation(terms s, values v, double sign) {
    const double pw = v.pow;
    s = add_term(s, sign * v.a, v.a == 0.0f ? 0.0 : pw);
    s = add_term(s, sign * v.b, 1.0);
    return add_term(s, sign * v.c, 0.0);
}

domain domain_of(values v) {
    const double pw = v.pow;
    if (v.a == 0.0f || pw == 0.0 || (whole(pw) && pw > 0.0)) {
        return domain{true, true};
    }
    if (whole(pw)) {
        return domain{true, false}; // a pole at 0
    }
    return domain{false, pw > 0.0};
}

bool all_finite(values v) {
    return std::isfinite(v.a) && std::isfinite(v.pow) && std::isfinite(v.b) && std::isfinite(v.c);
}

double term_value(term t, double x) {
    return t.k * std::pow(x, t.e);
}

double value_of(const terms& s, double x) {
    double sum = 0.0;
    for (int i = 0; i < s.n; ++i) {
        sum += term_value(s.t[i], x);
    }
    return sum;
}

// The sum of the terms' sizes at x: what float rounding is measured against.
double size_of(const terms& s, double x) {
    double sum = 0.0;
    for (int i = 0; i < s.n; ++i) {
        sum += std::fabs(term_value(s.t[i], x));
    }
    return sum;
}

// The sign of the sum at x (not 0). Where the terms overflow against each
// other the largest one decides, compared by their logarithms.
int sign_at(const terms& s, double x) {
    const double v = value_of(s, x);
    if (!std::isnan(v)) {
        return sign_of(v);
    }
    double best = -HUGE_VAL;
    int sign = 0;
    for (int i = 0; i < s.n; ++i) {
        const double size = std::log(std::fabs(s.t[i].k)) + s.t[i].e * std::log(std::fabs(x));
        if (size > best || sign == 0) {
            best = size;
            sign = sign_of(s.t[i].k) * (x < 0.0 && odd(s.t[i].e) ? -1 : 1);
        }
    }
    return sign;
}

// The sign of the sum just beside 0 on one side (-1 left, 1 right): the
// lowest power wins there.
int sign_beside_zero(const terms& s, int side) {
    if (s.n == 0) {
        return 0;
    }
    return sign_of(s.t[0].k) * (side < 0 && odd(s.t[0].e) ? -1 : 1);
}

int sign_near(const terms& s, double x, int side) {
    return x == 0.0 ? sign_beside_zero(s, side) : sign_at(s, x);
}

// The root of a monotone sum between u and v, where its signs differ.
double bisect(const terms& s, double u, double v, int su, int side) {
    for (int i = 0; i < 2200; ++i) {
        const double m = u + (v - u) / 2.0;
        if (m <= u || m >= v) {
            break;
        }
        const int sm = sign_near(s, m, side);
        if (sm == 0) {
            return m;
        }
        if (sm == su) {
            u = m;
        } else {
            v = m;
        }
    }
    return std::fabs(value_of(s, u)) <= std::fabs(value_of(s, v)) ? u : v;
}

void add_zero(zero_list& z, zero_point p) {
    for (int i = 0; i < z.n; ++i) {
        if (z.at[i].x == p.x) {
            return;
        }
    }
    if (z.n < ZERO_MAX) {
        z.at[z.n++] = p;
    }
}

void sort_zeros(zero_list& z) {
    std::sort(z.at, z.at + z.n, [](zero_point p, zero_point q) { return p.x < q.x; });
}

bool near_zero(const terms& s, double x) {
    const double v = value_of(s, x);
    return std::isfinite(v) && std::fabs(v) <= 4.0 * FLT_EPSILON * size_of(s, x);
}

// The ends of the pieces of lo to hi between the splits.
struct pieces {
    int count;
    double ends[ZERO_MAX + 2];
};

pieces split(const zero_list& splits, double lo, double hi) {
    pieces p{};
    p.ends[p.count++] = lo;
    for (int i = 0; i < splits.n; ++i) {
        if (splits.at[i].x > lo && splits.at[i].x < hi) {
            p.ends[p.count++] = splits.at[i].x;
        }
    }
    p.ends[p.count++] = hi;
    return p;
}

bool crossing_within(const zero_list& z, double left, double right) {
    for (int j = 0; j < z.n; ++j) {
        if (z.at[j].x >= left && z.at[j].x <= right) {
            return true;
        }
    }
    return false;
}

// The sum h = x^-e0 s, which has the zeros of s away from 0 and the sign of
// s times that of x^e0.
struct reduced {
    terms h;
    terms slope; // the derivative of h, a term fewer than s
    int flip;    // the sign of x^e0 on the side
};

reduced reduce(const terms& s, int side) {
    const double e0 = s.t[0].e;
    reduced r{{}, {}, side < 0 && odd(e0) ? -1 : 1};
    for (int i = 0; i < s.n; ++i) {
        r.h = add_term(r.h, s.t[i].k, s.t[i].e - e0);
        if (i > 0) {
            r.slope = add_term(r.slope, s.t[i].k * (s.t[i].e - e0), s.t[i].e - e0 - 1.0);
        }
    }
    return r;
}

// The ends of the pieces where s is 0 or within rounding of it, where no
// crossing lies next to them already: where the curve touches 0.
void add_touching(zero_list& z, const terms& s, const reduced& r, const pieces& p, int side) {
    for (int i = 0; i < p.count; ++i) {
        const double x = p.ends[i];
        const double left = i > 0 ? p.ends[i - 1] : x;
        const double right = i + 1 < p.count ? p.ends[i + 1] : x;
        if (x == 0.0 || !near_zero(s, x) || crossing_within(z, left, right)) {
            continue;
        }
        const int before = left < x ? sign_near(r.h, left + (x - left) / 2.0, side) * r.flip : 0;
        const int after = right > x ? sign_near(r.h, x + (right - x) / 2.0, side) * r.flip : 0;
        add_zero(z, zero_point{x, before, after});
    }
}

// The zeros of s for x from lo to hi, a stretch on one side of 0 (0 itself
// left out).
zero_list zeros(const terms& s, double lo, double hi) {
    zero_list z{};
    if (s.n <= 1 || !(lo < hi)) {
        return z; // a single power is never 0 away from 0
    }
    const int side = hi <= 0.0 ? -1 : 1;
    const reduced r = reduce(s, side);
    const pieces p = split(zeros(r.slope, lo, hi), lo, hi);
    for (int i = 0; i + 1 < p.count; ++i) {
        const double u = p.ends[i], v = p.ends[i + 1];
        const int su = sign_near(r.h, u, side), sv = sign_near(r.h, v, side);
        if (su * sv < 0) {
            add_zero(z, zero_point{bisect(r.h, u, v, su, side), su * r.flip, sv * r.flip});
        }
    }
    add_touching(z, s, r, p, side);
    sort_zeros(z);
    return z;
}

// The zeros of s from left to right where the domain allows, 0 included.
zero_list zeros_within(const terms& s, domain d, double left, double right) {
    zero_list z{};
    if (s.n == 0) {
        return z;
    }
    if (d.negative && left < 0.0) {
        z = zeros(s, left, std::min(right, 0.0));
    }
    // At 0 the sum is 0 when it has no constant and no negative power.
    if (d.zero && left <= 0.0 && right >= 0.0 && s.t[0].e > 0.0) {
        add_zero(z,
                 zero_point{0.0, d.negative ? sign_beside_zero(s, -1) : 0, sign_beside_zero(s, 1)});
    }
    if (right > 0.0) {
        const zero_list more = zeros(s, std::max(left, 0.0), right);
        for (int i = 0; i < more.n; ++i) {
            add_zero(z, more.at[i]);
        }
    }
    sort_zeros(z);
    return z;
}

// The float nearest a zero of s: of the float x rounds to and its two
// neighbours, the one where s is smallest.
double nearest_float(const terms& s, double x) {
    const float f = static_cast<float>(x);
    const float tries[] = {f, std::nextafter(f, -HUGE_VALF), std::nextafter(f, HUGE_VALF)};
    double best = f, least = HUGE_VAL;
    for (float t : tries) {
        const double v = std::fabs(value_of(s, t));
        if (std::isfinite(t) && v < least) {
            least = v;
            best = t;
        }
    }
    return best;
}

// Whether s is 0 at a float x within float rounding: against the size of
// its terms, with room for the slope over the step to the next float. Where
// the curve leaps across 0 between two floats (a power near 0 just beside
// x = 0) no float is a root.
bool rounds_to_zero(const terms& s, double x) {
    double steepest = 0.0;
    for (int i = 0; i < s.n; ++i) {
        steepest = std::max(steepest, std::fabs(s.t[i].e));
    }
    const double v = std::fabs(value_of(s, x));
    return v <= FLT_MIN || v <= 4.0 * FLT_EPSILON * size_of(s, x) * (2.0 + steepest);
}

terms derivative(const terms& s) {
    terms d{};
    for (int i = 0; i < s.n; ++i) {
        if (s.t[i].e != 0.0) {
            d = add_term(d, s.t[i].k * s.t[i].e, s.t[i].e - 1.0);
        }
    }
    return d;
}

void add_landmark(landmark_list& list, landmark m, double left, double right) {
    if (m.x < left || m.x > right || !std::isfinite(m.y) || list.count == LANDMARK_MAX) {
        return;
    }
    if (m.y == 0.0) {
        m.y = 0.0; // never -0
    }
    if (m.x == 0.0) {
        m.x = 0.0;
    }
    list.at[list.count++] = m;
}

double value_at(values v, double x) {
    return equation_value(v, x);
}

} // namespace

const char* landmark_name(landmark_kind kind) {
    switch (kind) {
    case landmark_root:
        return "root";
    case landmark_minimum:
        return "minimum";
    case landmark_maximum:
        return "maximum";
    case landmark_begins:
        return "begins";
    case landmark_ends:
        return "ends";
    case landmark_y_intercept:
        return "y-intercept";
    case landmark_meets:
        return "meets";
    }
    return "";
}

other_equations stored_equations(int except) {
    other_equations o{};
    for (int k = 0; k < SLOT_COUNT; ++k) {
        if (k != except && equations(k)[0] != '\0') {
            o.slot[o.count] = k;
            o.vals[o.count] = get_values(equations(k));
            ++o.count;
        }
    }
    return o;
}

int equation_roots(values vals, double left, double right, double (&roots)[ROOT_MAX]) {
    if (!all_finite(vals)) {
        return 0;
    }
    const terms f = add_equation(terms{}, vals, 1.0);
    const zero_list z = zeros_within(f, domain_of(vals), left, right);
    int n = 0;
    for (int i = 0; i < z.n && n < ROOT_MAX; ++i) {
        const double x = nearest_float(f, z.at[i].x);
        if (x >= left && x <= right && (n == 0 || roots[n - 1] != x) && rounds_to_zero(f, x)) {
            roots[n++] = x == 0.0 ? 0.0 : x;
        }
    }
    return n;
}

namespace {

void add_roots(landmark_list& list, values vals, double left, double right) {
    double roots[ROOT_MAX];
    const int n = equation_roots(vals, left, right, roots);
    for (int i = 0; i < n; ++i) {
        add_landmark(list, landmark{landmark_root, roots[i], 0.0, -1}, left, right);
    }
}

// Turning points: where the slope crosses 0, with the curve defined on both
// sides.
void add_turns(landmark_list& list, values vals, double left, double right) {
    const domain d = domain_of(vals);
    const domain both{d.negative, d.zero && d.negative};
    // The slope's sign is read a little beyond each end too, so a turn that
    // lies exactly on an end is still seen to turn; add_landmark keeps only
    // those within the ends.
    const double margin = 0.05 + (right - left) * 0.01;
    const zero_list turns = zeros_within(derivative(add_equation(terms{}, vals, 1.0)), both,
                                         left - margin, right + margin);
    for (int i = 0; i < turns.n; ++i) {
        const zero_point p = turns.at[i];
        if (p.before == 0 || p.after == 0 || p.before == p.after) {
            continue;
        }
        const double x = static_cast<float>(p.x);
        const landmark_kind kind = p.before < 0 ? landmark_minimum : landmark_maximum;
        add_landmark(list, landmark{kind, x, value_at(vals, x), -1}, left, right);
    }
}

// The y-intercept, and the beginning at 0 of a curve with no value left of
// it.
void add_at_zero(landmark_list& list, values vals, double left, double right) {
    const domain d = domain_of(vals);
    if (d.zero && left <= 0.0 && right >= 0.0) {
        const double y = value_at(vals, 0.0);
        add_landmark(list, landmark{landmark_y_intercept, 0.0, y, -1}, left, right);
        if (!d.negative && left < 0.0) {
            add_landmark(list, landmark{landmark_begins, 0.0, y, -1}, left, right);
        }
    }
}

void add_meetings(landmark_list& list, values vals, values g, int slot, double left, double right) {
    if (!all_finite(g)) {
        return;
    }
    const terms diff = add_equation(add_equation(terms{}, vals, 1.0), g, -1.0);
    const domain d = domain_of(vals), dg = domain_of(g);
    const domain shared{d.negative && dg.negative, d.zero && dg.zero};
    const zero_list meets = zeros_within(diff, shared, left, right);
    for (int j = 0; j < meets.n; ++j) {
        const double x = nearest_float(diff, meets.at[j].x);
        if (std::isfinite(value_at(g, x)) && rounds_to_zero(diff, x)) {
            add_landmark(list, landmark{landmark_meets, x, value_at(vals, x), slot}, left, right);
        }
    }
}

bool before(const landmark& p, const landmark& q) {
    if (p.x != q.x) {
        return p.x < q.x;
    }
    if (p.kind != q.kind) {
        return p.kind < q.kind;
    }
    return p.other_slot < q.other_slot;
}

} // namespace

landmark_list find_landmarks(values vals, other_equations others, double left, double right) {
    landmark_list list{};
    if (!all_finite(vals) || !(left <= right)) {
        return list;
    }
    add_roots(list, vals, left, right);
    add_turns(list, vals, left, right);
    add_at_zero(list, vals, left, right);
    for (int i = 0; i < others.count; ++i) {
        add_meetings(list, vals, others.vals[i], others.slot[i], left, right);
    }
    std::sort(list.at, list.at + list.count, before);
    return list;
}
