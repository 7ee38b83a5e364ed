// The command line: the graph to start with (equation texts, --zoom, --link),
// --whole-factors, --speak, --help and --version, and the answer to anything
// else.
#pragma once

#include "shell/link.h"

// Handles the program's arguments. Returns -1 when the program should start
// (with no arguments but the graph to start with, which goes into graph, and
// --whole-factors, which it hands to the device, and --speak, which turns the
// device's speech on); otherwise prints what was asked for (or an error and
// the usage) and returns the exit status: 0 for --help and --version, 2 for a
// bad or unknown argument.
int handle_command_line(int argc, const char* const* argv, start_graph& graph);

// What the arguments read so far say of the graph to start with.
struct graph_arguments {
    start_graph graph;
    int texts;       // equation texts given
    bool zoom_given; // --zoom
    bool link_given; // --link
};
graph_arguments no_graph_arguments();

// Reads argv[i] when it belongs to the graph to start with: an equation text
// (an argument that does not start with "--" or with "-" and a letter other
// than x), --zoom N or --link URL (the value in the next argument or after
// '='). Returns the index of the last argument it used; -1 when argv[i] is
// no such argument; -2 when it is a bad one, with why in `error`
// (zero-terminated, at most error_size bytes, one line per fault).
int read_graph_argument(graph_arguments& g, int argc, const char* const* argv, int i, char* error,
                        int error_size);
// Whether what was read makes one graph (--link gives the whole graph, so it
// goes with no equation and no --zoom); false with why in `error`.
bool graph_arguments_agree(const graph_arguments& g, char* error, int error_size);
