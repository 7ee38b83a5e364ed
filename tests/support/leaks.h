// Pausing the leak checker around a run that abandons a heap buffer on
// purpose (a dialog left open when its key script ends). Without a leak
// checker in the build both calls do nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define CURVANA_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define CURVANA_LEAK_CHECKER 1
#endif
#endif

#ifdef CURVANA_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

// Heap blocks taken from here on are left out of the leak report.
inline void leak_check_pause() {
#ifdef CURVANA_LEAK_CHECKER
    __lsan_disable();
#endif
}

// Counting heap blocks again.
inline void leak_check_resume() {
#ifdef CURVANA_LEAK_CHECKER
    __lsan_enable();
#endif
}
