// Trace's hints for a listener: the line of keys it shows first, and its
// help topic on F1.
#pragma once

// The keys, in one status line.
constexpr const char* trace_keys_text =
    "Arrows, Tab landmarks, Space plays, +/- speed, D describe, F1 help, Esc ends";

// Shows the Trace help topic (trace.hlp) full screen until a key, then puts
// the screen back exactly as it was. Does nothing when the heap cannot hold
// a copy of the screen.
void trace_help();

// + (faster) or - (slower): the sweep's next length, said on the status line.
void trace_sweep_speed(bool faster);
