// Presenting one frame in the window device: scaling the indexed screen
// into window pixels alone at factors 1 to 4 and filling the screens of
// 1366 x 768, 1920 x 1080 and 3840 x 2160, a whole present, the present of
// one blink step (two highlight rectangles changed) and of a pass that
// changed nothing. The window opens on SDL's offscreen video driver unless
// SDL_VIDEODRIVER names another (DISPLAY=... SDL_VIDEODRIVER=x11 times the
// real window, at the size the display gives it). CURVANA_BENCH_FULL_SCREEN=1
// times it full screen, CURVANA_BENCH_WHOLE_FACTORS=1 at whole factors only.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/device.h"
#include "platform/screen/graphics.h"

#include "platform/devices/sdl/sdl_internal.h"

namespace {

// Whether the environment variable `name` is "1".
bool asked(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

// Switches the window to full screen and waits until it has the display's
// size.
void go_full_screen() {
    window_toggle_fullscreen();
    SDL_Window* w = SDL_GetWindowFromID(1);
    SDL_Rect display{};
    SDL_GetDisplayBounds(0, &display);
    for (Uint64 until = SDL_GetTicks64() + 5000; SDL_GetTicks64() < until;) {
        SDL_PumpEvents();
        int width = 0, height = 0;
        SDL_GetWindowSize(w, &width, &height);
        if (width == display.w && height == display.h) {
            break;
        }
        SDL_Delay(10);
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    device_sdl_present(true);
}

// A screen with something on it: coloured bars and lines.
void open_window_once() {
    static const bool opened = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        device_whole_factors(asked("CURVANA_BENCH_WHOLE_FACTORS"));
        int driver = 9, mode = 2;
        initgraph(&driver, &mode, "");
        if (asked("CURVANA_BENCH_FULL_SCREEN")) {
            go_full_screen();
        }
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

std::string window_label() {
    SDL_Window* w = SDL_GetWindowFromID(1);
    int width = 0, height = 0;
    if (w) {
        SDL_GetWindowSize(w, &width, &height);
    }
    return std::string(SDL_GetCurrentVideoDriver()) + ", " + std::to_string(width) + "x" +
           std::to_string(height) + (SDL_GetRenderer(w) ? ", renderer" : ", window surface") +
           (asked("CURVANA_BENCH_WHOLE_FACTORS") ? ", whole factors" : ", filled");
}

// The whole screen scaled into 32-bit pixels at factor state.range(0).
void BM_ScaleScreen(benchmark::State& state) {
    open_window_once();
    int factor = static_cast<int>(state.range(0));
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    colour_table colours = make_colour_table(format);
    SDL_FreeFormat(format);
    int pitch = SCREEN_WIDTH * factor * 4;
    std::vector<unsigned char> out(static_cast<size_t>(pitch) * SCREEN_HEIGHT * factor);
    for (auto _ : state) {
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            scale_span(screen_pixels() + y * SCREEN_WIDTH, SCREEN_WIDTH, colours, factor, 4,
                       out.data() + static_cast<size_t>(y) * factor * pitch, pitch);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaleScreen)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// The whole screen scaled to fill an output of state.range(0) x
// state.range(1) at 4 : 3, sharp, timed as the benchmark's own time; in the
// same iteration SDL's own software scaler stretches the same screen, already
// in 32-bit pixels, at nearest to the same picture size in an output of the
// same size (`sdl_us`), and `ratio` is the first over the second.
void BM_ScaleScreenFilled(benchmark::State& state) {
    open_window_once();
    int w = static_cast<int>(state.range(0));
    int h = static_cast<int>(state.range(1));
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    colour_table colours = make_colour_table(format);
    SDL_FreeFormat(format);
    auto plan = std::make_unique<scale_plan>();
    plan_scale(w, h, false, *plan);
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);
    scale_box all = scaled_rect(*plan, 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);

    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        scale_span(screen_pixels() + y * SCREEN_WIDTH, SCREEN_WIDTH, colours, 1, 4,
                   static_cast<unsigned char*>(source->pixels) + y * source->pitch, source->pitch);
    }
    SDL_Rect picture{plan->x.offset, plan->y.offset, plan->x.length, plan->y.length};
    double ours_s = 0.0, sdl_s = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scale_rect(screen_pixels(), *plan, colours, 4, out.data(), w * 4, all);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        SDL_SoftStretch(source, nullptr, target, &picture);
        benchmark::DoNotOptimize(target->pixels);
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        const double d = std::chrono::duration<double>(t1 - t0).count();
        ours_s += d;
        sdl_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(d);
    }
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
    const double n = static_cast<double>(state.iterations());
    state.counters["sdl_us"] = sdl_s / n * 1e6;
    state.counters["ratio"] = sdl_s > 0.0 ? ours_s / sdl_s : 0.0;
    state.SetLabel(std::to_string(picture.w) + "x" + std::to_string(picture.h));
}
BENCHMARK(BM_ScaleScreenFilled)
    ->UseManualTime()
    ->Args({1366, 768})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

void BM_PresentWholeScreen(benchmark::State& state) {
    open_window_once();
    for (auto _ : state) {
        device_sdl_present(true);
    }
    state.SetLabel(window_label());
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
    state.SetLabel(window_label());
}
BENCHMARK(BM_PresentBlinkStep)->Unit(benchmark::kMicrosecond);

// A menu pass whose blink step draws the colours already shown: no row
// changed, nothing to compare or send.
void BM_PresentUnchanged(benchmark::State& state) {
    open_window_once();
    setcolor(1);
    rectangle(12, 252, 125, 290);
    device_sdl_present(false);
    for (auto _ : state) {
        rectangle(12, 252, 125, 290);
        device_sdl_present(false);
    }
    state.SetLabel(window_label());
}
BENCHMARK(BM_PresentUnchanged);

} // namespace
