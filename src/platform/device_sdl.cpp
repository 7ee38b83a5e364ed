// Placeholder for the SDL window device.
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/device.h"

bool device_open(char* reason, int reason_size) {
    // Cuts the message to reason_size bytes, its ending zero included.
    std::snprintf(reason, static_cast<size_t>(reason_size), "no window device yet");
    return false;
}
void device_close() {}
bool device_image_alloc_fails() {
    return false;
}
int getch() {
    // Ends the program with status 0 instead of returning a key.
    std::exit(0);
}
int kbhit() {
    return 0;
}
// Reads as midnight on every call.
void gettime(struct time* t) {
    *t = {};
}
void delay(unsigned) {}
void sound(unsigned) {}
void nosound() {}
