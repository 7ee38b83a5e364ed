// Trace's help topic over the screen, and its sweep speed keys.
#include "plot/trace_help.h"

#include "dialogs/save_under.h"
#include "help/help.h"
#include "platform/screen/graphics.h"
#include "plot/trace_sound.h"
#include "shell/status.h"

// Saves the whole screen, shows a help topic over it and puts the pixels back; a failed save shows
// no help. The speed keys change the sweep first, then report its new length.
void trace_help() {
    void* saved = save_under(0, 0, getmaxx(), getmaxy());
    if (saved == nullptr) {
        return;
    }
    help_topic_display("Trace", "trace.hlp", 5);
    setbkcolor(BLACK);
    restore_under(0, 0, saved);
}

void trace_sweep_speed(bool faster) {
    if (faster) {
        trace_sweep_faster();
    } else {
        trace_sweep_slower();
    }
    char text[TRACE_SWEEP_TEXT_SIZE];
    trace_sweep_text(text);
    quick_help(text);
}
