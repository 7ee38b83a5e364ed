// The whole main screen build with six equations stored: grid, equation
// panel, banner, status bar, six curves with their dots, and the menu panel.
#include <benchmark/benchmark.h>

#include <cstring>

#include "equations/slots.h"
#include "platform/screen/graphics.h"
#include "shell/menu.h"
#include "shell/shell.h"

namespace {

void BM_MainScreenBuild(benchmark::State& state) {
    int driver = 9, mode = 2;
    initgraph(&driver, &mode, "");
    const char* texts[SLOT_COUNT] = {"2x2+3x-5", "x3-3x", "-.5x", "x0.5", "0.1x4-2", "3"};
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::strcpy(equations(k), texts[k]);
    }
    static menu_table opt = {{"New Graph", "Graph All", "Clear Graph"},
                             {"Roots", "Zoom", "Values"}};
    for (auto _ : state) {
        build_main_screen(coord{440.0f, 210.0f}, 20.0f);
        settextstyle(2, 0, 6);
        draw_options(opt);
    }
    for (int k = 0; k < SLOT_COUNT; ++k) {
        equations(k)[0] = '\0';
    }
    closegraph();
}
BENCHMARK(BM_MainScreenBuild)->Unit(benchmark::kMillisecond);

} // namespace
