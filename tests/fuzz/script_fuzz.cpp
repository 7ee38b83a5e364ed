// Fuzzes the headless device's key-script reader with arbitrary scripts. The
// first byte picks the size of the message buffer; the rest is the script, as
// the replay tool hands it over (a zero byte ends it). An accepted script is
// read to its end with getch, which jumps the virtual clock from key to key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/devices/console.h"
#include "platform/devices/headless/headless.h"

namespace {

constexpr char prefix[] = "bad key script at character ";

// A refused script leaves a message within the buffer that names a
// character of the script.
void check_refusal(const char* err, size_t err_size, size_t length) {
    const size_t n = std::strlen(err);
    const size_t shown = sizeof prefix - 1 < err_size - 1 ? sizeof prefix - 1 : err_size - 1;
    if (n >= err_size || std::strncmp(err, prefix, shown) != 0) {
        std::abort();
    }
    const char* number = err + shown;
    if (shown == sizeof prefix - 1 && std::strchr(number, ':') != nullptr) {
        const unsigned long at = std::strtoul(number, nullptr, 10);
        if (at < 1 || at > length) {
            std::abort();
        }
    }
}

// Reads every key of an accepted script: no more keys than characters, no
// gap longer than a key's 60 ms plus the longest pause, and a script without
// '<' typing exactly its characters other than white space.
void check_keys(const char* script, size_t length) {
    std::vector<int> bytes;
    unsigned long long before = headless_now_ms();
    try {
        for (;;) {
            bytes.push_back(getch());
            const unsigned long long now = headless_now_ms();
            if (now - before > 61 + headless_max_pause_ms || bytes.size() > length) {
                std::abort();
            }
            before = now;
        }
    } catch (const headless_script_end&) {
    }
    if (headless_now_ms() - before > 1 + headless_max_pause_ms + 500) {
        std::abort();
    }
    if (std::strchr(script, '<') != nullptr) {
        return;
    }
    std::vector<int> typed;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(script[i]);
        if (c != ' ' && (c < '\t' || c > '\r')) {
            typed.push_back(c);
        }
    }
    if (typed != bytes) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    headless_throw_at_end(true);
    headless_reset();
    char ignored[8];
    headless_load_script("Z", ignored, sizeof ignored);

    // Script and message buffer exactly as long as they are, so that any
    // access past either shows.
    const size_t err_size = 1 + data[0] % 128;
    char* err = static_cast<char*>(std::malloc(err_size));
    char* script = static_cast<char*>(std::malloc(size));
    std::memcpy(script, data + 1, size - 1);
    script[size - 1] = '\0';
    const size_t length = std::strlen(script);

    if (headless_load_script(script, err, static_cast<int>(err_size))) {
        if (err[0] != '\0') {
            std::abort();
        }
        check_keys(script, length);
    } else {
        check_refusal(err, err_size, length);
        // The script loaded before stays in place.
        if (getch() != 'Z') {
            std::abort();
        }
    }
    std::free(script);
    std::free(err);
    return 0;
}
