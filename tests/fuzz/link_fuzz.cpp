// Fuzzes the reading of a link's fragment: whatever the bytes, every text
// taken is one the equation entry would take and the zoom is a zoom step;
// the link written from what was taken reads back to the same graph with
// nothing left out; a small buffer for what was left out is never written
// past and always ends its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fragment(reinterpret_cast<const char*>(data), size);
    start_graph graph = blank_graph();
    char left_out[1024];
    link_read(fragment.c_str(), graph, left_out, sizeof left_out);
    if (std::memchr(left_out, '\0', sizeof left_out) == nullptr || !is_zoom_step(graph.zoom)) {
        std::abort();
    }
    char why[256];
    for (const auto& text : graph.texts) {
        if (std::memchr(text, '\0', SLOT_SIZE) == nullptr ||
            equation_refused(text, why, sizeof why)) {
            std::abort();
        }
    }

    char link[320];
    link_write(graph, link, sizeof link);
    start_graph again = blank_graph();
    if (link_read(link, again, left_out, sizeof left_out) != 0 || again.zoom != graph.zoom) {
        std::abort();
    }
    for (int k = 0; k < SLOT_COUNT; ++k) {
        if (std::strcmp(again.texts[k], graph.texts[k]) != 0) {
            std::abort();
        }
    }

    // A buffer of a few bytes holds the start of the first line, ended.
    char small[8];
    std::memset(small, 'z', sizeof small);
    start_graph other = blank_graph();
    link_read(fragment.c_str(), other, small, 5);
    if (small[5] != 'z' || std::memchr(small, '\0', 5) == nullptr) {
        std::abort();
    }
    return 0;
}
