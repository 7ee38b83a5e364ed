// Plotting speed: draw_graph beside a bare loop that evaluates the values of
// every step of a hundredth of a pixel, and beside one that evaluates the
// curve once per pixel column of the grid (what drawing each pixel once
// must at least cost); graph_all with all six slots in use.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/screen/graphics.h"
#include "plot/graph.h"

namespace {

const coord MID{440.0f, 210.0f};

void open_graphics_once() {
    static const bool opened = [] {
        int driver = 9, mode = 2;
        initgraph(&driver, &mode, "");
        return true;
    }();
    benchmark::DoNotOptimize(opened);
}

// The evaluation draw_graph does, with nothing drawn.
float bare_evaluation(values vals, float zoom) {
    const float step = 0.01f / zoom;
    const float end = 180.0f / zoom;
    float sink = 0.0f;
    for (float x = -180.0f / zoom; x < end; x = x + step) {
        const double xnext = static_cast<double>(x) + static_cast<double>(step);
        const float y = -equation_value(vals, x);
        const float yy = -equation_value(vals, xnext);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(yy);
        sink += y;
    }
    return sink;
}

// One evaluation for each of the grid's pixel columns, the curve's whole
// horizontal range.
float per_column_evaluation(values vals, float zoom) {
    float sink = 0.0f;
    for (int column = -180; column < 180; ++column) {
        const float y = -equation_value(vals, static_cast<double>(column) / zoom);
        benchmark::DoNotOptimize(y);
        sink += y;
    }
    return sink;
}

// Times draw_graph as the benchmark's own time; both evaluation loops run in
// the same iteration and are reported beside it: `ratio` is plotting over
// the evaluation of every step, `per_column` plotting over one evaluation
// per pixel column.
void BM_draw_graph(benchmark::State& state, const char* text) {
    open_graphics_once();
    const values vals = get_values(text);
    const float zoom = 20.0f;
    double draw_s = 0.0, bare_s = 0.0, column_s = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        draw_graph(vals, MID, zoom, 14);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bare_evaluation(vals, zoom));
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(per_column_evaluation(vals, zoom));
        const auto t3 = std::chrono::steady_clock::now();
        const double d = std::chrono::duration<double>(t1 - t0).count();
        draw_s += d;
        bare_s += std::chrono::duration<double>(t2 - t1).count();
        column_s += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(d);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_us"] = bare_s / n * 1e6;
    state.counters["column_us"] = column_s / n * 1e6;
    state.counters["draw_us"] = draw_s / n * 1e6;
    state.counters["ratio"] = bare_s > 0.0 ? draw_s / bare_s : 0.0;
    state.counters["per_column"] = column_s > 0.0 ? draw_s / column_s : 0.0;
    state.SetLabel(text);
}

BENCHMARK_CAPTURE(BM_draw_graph, x2, "x2")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_draw_graph, quadratic, "2x2+3x-5")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_draw_graph, root, "x0.5")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_draw_graph, cubic, "0.5x3+x")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_draw_graph, line, "x")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_draw_graph, steep, "99x9")->UseManualTime()->Unit(benchmark::kMicrosecond);

// A curve at a zoom plotted for the first time: the steps of the zoom are
// worked out again before it is drawn.
void BM_draw_graph_new_zoom(benchmark::State& state) {
    open_graphics_once();
    const values vals = get_values("2x2+3x-5");
    bool twenty = false;
    for (auto _ : state) {
        twenty = !twenty;
        draw_graph(vals, MID, twenty ? 20.0f : 18.0f, 14);
    }
}

BENCHMARK(BM_draw_graph_new_zoom)->Unit(benchmark::kMicrosecond);

void BM_graph_all_six(benchmark::State& state) {
    open_graphics_once();
    const char* texts[SLOT_COUNT] = {"x2", "2x2+3x-5", "x0.5", "0.5x3+x", "-x2+4", "x3-3x"};
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::strcpy(equations(k), texts[k]);
    }
    for (auto _ : state) {
        graph_all(MID, 20);
    }
    for (int k = 0; k < SLOT_COUNT; ++k) {
        equations(k)[0] = '\0';
    }
}

BENCHMARK(BM_graph_all_six)->Unit(benchmark::kMillisecond);

} // namespace
