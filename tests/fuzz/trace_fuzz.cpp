// Fuzzing Trace's reading of one point with arbitrary coefficients (any
// float bits: NaN, infinities, huge values), any x in tenths and every zoom:
// the marker stays within the grid square, the pitch within its three
// octaves, and the status text within its buffer, in its one form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plot/trace.h"

namespace {

constexpr int zooms[] = {1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 18, 20, 30, 36, 45, 60, 90, 180};
constexpr coord mid{440.0f, 210.0f};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char bytes[19] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    values vals;
    std::memcpy(&vals, bytes, sizeof vals);
    const int zoom = zooms[bytes[16] % (sizeof zooms / sizeof zooms[0])];
    const int edge = 1800 / zoom;
    const int raw = static_cast<int16_t>(bytes[17] | (bytes[18] << 8));
    const int tenths = raw % (edge + 1);

    const trace_point p = trace_at(vals, tenths, mid, zoom);
    if (p.screen.x < 260.0f || p.screen.x > 620.0f || p.screen.y < 30.0f || p.screen.y > 390.0f) {
        std::abort();
    }
    if (p.on_grid != (p.hz != 0) || (p.on_grid && !p.defined)) {
        std::abort();
    }
    if (p.hz != 0 && (p.hz < trace_low_hz || p.hz > 8 * trace_low_hz)) {
        std::abort();
    }
    if (!p.defined && p.screen.y != mid.y) {
        std::abort();
    }
    char text[TRACE_TEXT_SIZE];
    std::memset(text, 'z', sizeof text);
    trace_text(p, text);
    const void* end = std::memchr(text, '\0', sizeof text);
    if (end == nullptr || std::strncmp(text, "x = ", 4) != 0) {
        std::abort();
    }
    const bool off = std::strstr(text, ", off the grid") != nullptr;
    const bool none = std::strstr(text, "y is not a real number") != nullptr;
    if (off != (p.defined && !p.on_grid) || none != !p.defined) {
        std::abort();
    }
    return 0;
}
