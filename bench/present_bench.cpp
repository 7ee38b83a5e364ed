// Presenting one frame in the window device: the conversion of the indexed
// screen into the texture's 32-bit pixels alone, a whole present through
// SDL, and the present of one blink step (two highlight rectangles
// changed). The window opens on SDL's offscreen video driver unless
// SDL_VIDEODRIVER names another (DISPLAY=... SDL_VIDEODRIVER=x11 times the
// real window).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/graphics.h"

// The window device's seams for benchmarks (device_sdl*.cpp).
void sdl_convert_rows(const unsigned char* src, int background, int rows, void* dst, int pitch);
void device_sdl_present(bool whole_screen);

namespace {

// A screen with something on it: coloured bars and lines.
void open_window_once() {
    static const bool opened = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        int driver = 9, mode = 2;
        initgraph(&driver, &mode, "");
        for (int i = 0; i < 16; ++i) {
            setfillstyle(1, i);
            bar(i * 40, 0, i * 40 + 39, 479);
            setcolor(15 - i);
            line(0, i * 30, 639, 479 - i * 30);
        }
        return true;
    }();
    benchmark::DoNotOptimize(opened);
}

std::string renderer_name() {
    SDL_Renderer* r = SDL_GetRenderer(SDL_GetWindowFromID(1));
    SDL_RendererInfo info{};
    if (!r || SDL_GetRendererInfo(r, &info) != 0 || !info.name) {
        return "no renderer";
    }
    return std::string(SDL_GetCurrentVideoDriver()) + ", " + info.name;
}

void BM_ConvertScreen(benchmark::State& state) {
    open_window_once();
    std::vector<Uint32> texture(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (auto _ : state) {
        sdl_convert_rows(screen_pixels(), 0, SCREEN_HEIGHT, texture.data(), SCREEN_WIDTH * 4);
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertScreen);

void BM_PresentWholeScreen(benchmark::State& state) {
    open_window_once();
    for (auto _ : state) {
        device_sdl_present(true);
    }
    state.SetLabel(renderer_name());
}
BENCHMARK(BM_PresentWholeScreen)->Unit(benchmark::kMicrosecond);

void BM_PresentBlinkStep(benchmark::State& state) {
    open_window_once();
    int colour = 1;
    for (auto _ : state) {
        colour = colour == 1 ? 4 : 1;
        setcolor(colour);
        rectangle(12, 252, 125, 290);
        rectangle(13, 253, 124, 289);
        device_sdl_present(false);
    }
    state.SetLabel(renderer_name());
}
BENCHMARK(BM_PresentBlinkStep)->Unit(benchmark::kMicrosecond);

} // namespace
