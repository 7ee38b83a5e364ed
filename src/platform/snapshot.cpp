// Keeping a picture of the shown screen (not yet available in this build).
#include "platform/snapshot.h"

#include <cstdio>

bool snapshot_save(char* message, int message_size) {
    if (message && message_size > 0) {
        std::snprintf(message, static_cast<size_t>(message_size), "pictures are not available");
    }
    return false;
}
