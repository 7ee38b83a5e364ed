// Fuzzes the word-wrapped text renderer with arbitrary texts on the headless
// screen. The first four bytes pick the font and size, the base colour and
// the margins; the rest is the text, every byte value allowed (a zero ends
// it early, as it would end a help file's text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "help/wordwrap.h"
#include "platform/screen/graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool open = false;
    if (!open) {
        int driver = 9, mode = 2;
        initgraph(&driver, &mode, "");
        open = true;
    }
    if (size < 4) {
        return 0;
    }
    static const int fonts[4] = {0, 2, 5, 7};
    settextstyle(fonts[data[0] & 3], (data[0] >> 2) & 1, (data[0] >> 3) % 11);
    setcolor(data[1] & 15);
    int min = data[2] * 3 - 100;
    int max = min + data[3] * 3;

    std::vector<char> text(data + 4, data + size);
    text.push_back('\0');
    cleardevice();
    wordwrap(text.data(), min, max, 10);
    if (getcolor() < 0 || getcolor() > 15) {
        std::abort();
    }
    return 0;
}
