// The graph a run starts with, and the link text that holds it: the six
// equation texts and the zoom as "y1=2x2%2B3x-5&y3=x3-3x&zoom=10", the part
// of a page's address after its '#'.
#pragma once

#include "equations/slots.h"

enum { START_ZOOM = 20 };

// The graph a run starts with: a text for each slot (empty for none) and the
// zoom of the first screen.
struct start_graph {
    char texts[SLOT_COUNT][SLOT_SIZE];
    short zoom;
};

// Six empty slots at the start zoom: the start the program has without
// arguments or a link.
start_graph blank_graph();

// Whether zoom is one of the zoom steps, the divisors of the grid's half
// extent (1, 2, 3, ... 90, 180).
bool is_zoom_step(long zoom);

// Why the text entry would not take `text`, into why (zero-terminated, at
// most why_size bytes): a character other than 0-9 x - + . or more than 13
// characters. False, leaving why alone, when it would take it.
bool equation_refused(const char* text, char* why, int why_size);

// Reads the graph of a link's fragment (the text after '#') into graph:
// y1 to y6 set the slots' texts, zoom the zoom. What it cannot take (a text
// the entry would refuse, a zoom that is no zoom step, a key it does not
// know, a key given twice) it leaves out and names in `ignored`, one line
// each (zero-terminated, at most ignored_size bytes); the rest is taken.
// Returns how many things were left out.
int link_read(const char* fragment, start_graph& graph, char* ignored, int ignored_size);

// The fragment that holds graph, into out (zero-terminated, at most out_size
// bytes; room for six texts of 13 characters is 300 bytes): the non-empty
// texts and the zoom, or "" for empty slots at the start zoom.
void link_write(const start_graph& graph, char* out, int out_size);

// The graph the page's address gives, where the device has one: read into
// graph, and what was left out shown by the device. Nothing changes
// elsewhere.
void take_device_link(start_graph& graph);

// Puts the given graph into the slots, where the program keeps it.
void fill_slots(const start_graph& graph);

// Hands the link of the slots' texts at this zoom to the device, which
// keeps it in the page's address.
void keep_graph_link(short zoom);
