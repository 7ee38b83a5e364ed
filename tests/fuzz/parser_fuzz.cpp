// Fuzzing the equation parser with arbitrary bytes as a slot's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "equations/parser.h"
#include "equations/slots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text as a slot holds it: at most SLOT_SIZE - 1 bytes, zero-terminated,
    // in a buffer exactly as long as a slot so that any read past it shows.
    const size_t n = size < SLOT_SIZE - 1 ? size : SLOT_SIZE - 1;
    char* text = static_cast<char*>(std::malloc(n + 1));
    if (n > 0) {
        std::memcpy(text, data, n);
    }
    text[n] = '\0';
    const values first = get_values(text);
    // The parser keeps no state: the same text gives the same bits again.
    const values second = get_values(text);
    if (std::memcmp(&first, &second, sizeof first) != 0) {
        std::abort();
    }
    std::free(text);
    return 0;
}
