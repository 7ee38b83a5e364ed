// Headless device (first cut): an in-memory screen that always opens, and a
// virtual clock. The key script, tones and the end of a run come next.
#include <cstdlib>

#include "platform/console.h"
#include "platform/device.h"
#include "platform/headless.h"

namespace {
// The state shared by the calls below: a virtual clock in milliseconds, starting at noon and moved
// by polls, delays and headless_set_clock, never by real time.
struct headless_state {
    unsigned long long now_ms = 12ull * 3600 * 1000;
    bool fail_alloc = false;
};
headless_state dev;
} // namespace

bool device_open(char*, int) {
    return true;
}
void device_close() {}
bool device_image_alloc_fails() {
    return dev.fail_alloc;
}

bool headless_load_script(const char*, char*, int) {
    return true;
}
void headless_set_clock(int hour, int minute, int second, int hundredths) {
    // The ull factors keep the sum in 64 bits: 1:02:03.04 becomes 3723040 ms.
    dev.now_ms = ((hour * 60ull + minute) * 60 + second) * 1000 + hundredths * 10ull;
}
unsigned long long headless_now_ms() {
    return dev.now_ms;
}
void headless_set_settle(unsigned) {}
void headless_throw_at_end(bool) {}
void headless_set_fail_alloc(bool fail) {
    dev.fail_alloc = fail;
}
int headless_tone_count() {
    return 0;
}
headless_tone headless_tone_at(int) {
    return headless_tone{0, 0};
}
void headless_clear_tones() {}

int getch() {
    // Never returns a key: the run ends here with exit status 100.
    dev.now_ms += 1;
    std::exit(100);
}
int kbhit() {
    // Each poll costs 1 ms, so a loop polling until a given time still gets there.
    dev.now_ms += 1;
    return 0;
}
void gettime(struct time* t) {
    // Wraps at midnight, keeping the hour within 0 to 23 while now_ms itself grows on.
    unsigned long long ms = dev.now_ms % (24ull * 3600 * 1000);
    t->ti_hund = static_cast<unsigned char>(ms / 10 % 100);
    t->ti_sec = static_cast<unsigned char>(ms / 1000 % 60);
    t->ti_min = static_cast<unsigned char>(ms / 60000 % 60);
    t->ti_hour = static_cast<unsigned char>(ms / 3600000);
}
void delay(unsigned ms) {
    dev.now_ms += ms;
}
void sound(unsigned) {}
void nosound() {}
