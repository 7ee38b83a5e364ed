// rand and srand computed as the GNU C library computes them, so that the
// page draws the same star fields as the program built for Linux (the
// emscripten C library's own rand gives another sequence). The generator is
// the additive feedback one: r[i] = r[i-31] + r[i-3], seeded by a
// multiplicative congruential step, with the first 310 results dropped; rand
// returns the result shifted right by one.
#include <cstdlib>

namespace {

constexpr int ring = 34;

struct rand_state {
    unsigned r[ring] = {};
    unsigned long long n = 0; // results made so far, the seeds included
    bool seeded = false;
};
rand_state rs;

unsigned next_result() {
    unsigned v = rs.r[(rs.n - 31) % ring] + rs.r[(rs.n - 3) % ring];
    rs.r[rs.n % ring] = v;
    ++rs.n;
    return v;
}

} // namespace

extern "C" void srand(unsigned seed) {
    long long word = seed == 0 ? 1 : seed;
    rs.r[0] = static_cast<unsigned>(word);
    for (int i = 1; i < 31; ++i) {
        word = 16807LL * word % 2147483647;
        rs.r[i] = static_cast<unsigned>(word);
    }
    for (int i = 31; i < ring; ++i) {
        rs.r[i] = rs.r[i - 31];
    }
    rs.n = ring;
    for (int i = ring; i < 344; ++i) {
        next_result();
    }
    rs.seeded = true;
}

extern "C" int rand() {
    if (!rs.seeded) {
        srand(1);
    }
    return static_cast<int>(next_result() >> 1);
}
