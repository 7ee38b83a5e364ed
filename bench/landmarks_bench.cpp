// Landmark finding, as Trace does it at its start and on each change of
// equation: one curve with five others stored, at zoom 20 and at zoom 1.
#include <benchmark/benchmark.h>

#include "equations/parser.h"
#include "plot/landmarks.h"

namespace {

other_equations five_others() {
    other_equations o{};
    const char* texts[] = {"2x", "x2-4", "-.5x3+x", "x0.5", "3x1.5-2"};
    for (const char* t : texts) {
        o.slot[o.count] = o.count + 1;
        o.vals[o.count++] = get_values(t);
    }
    return o;
}

void BM_find_landmarks(benchmark::State& state) {
    const values traced = get_values("x3-3x+1");
    const other_equations others = five_others();
    const double edge = 180.0 / static_cast<double>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(find_landmarks(traced, others, -edge, edge));
    }
}
BENCHMARK(BM_find_landmarks)->Arg(20)->Arg(1);

} // namespace
