// Reading key scripts of growing length, up to the 10 MB a long replay may
// hold: the time per byte should stay flat (the complexity fit reports O(N)).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/devices/headless/headless.h"

namespace {

// A script of about `bytes` characters mixing typed text, named keys, raw
// bytes and waits, as recorded runs do.
std::string script_of_size(size_t bytes) {
    const std::string piece = "<Enter><Enter>2x2+3x-5<Enter> <Right><Down><wait 40><0x1b>\n";
    std::string s;
    s.reserve(bytes + piece.size());
    while (s.size() < bytes) {
        s += piece;
    }
    return s;
}

void BM_LoadScript(benchmark::State& state) {
    const std::string script = script_of_size(static_cast<size_t>(state.range(0)));
    char err[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(headless_load_script(script.c_str(), err, sizeof err));
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                            static_cast<long long>(script.size()));
    state.SetComplexityN(state.range(0));
    headless_reset();
}
BENCHMARK(BM_LoadScript)
    ->RangeMultiplier(10)
    ->Range(10'000, 10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
