/*
 * Copies a screen rectangle into a heap buffer, which the matching restore draws back and
 * releases.
 */
#include "dialogs/save_under.h"

#include "platform/screen/graphics.h"

void* save_under(int left, int top, int right, int bottom) {
    void* saved = image_alloc(imagesize(left, top, right, bottom));
    if (saved != nullptr) {
        getimage(left, top, right, bottom, saved);
    }
    return saved;
}

void restore_under(int left, int top, void* saved) {
    putimage(left, top, saved, 0);
    // The caller's pointer dangles after this, so restore each save only once.
    image_free(saved);
}
