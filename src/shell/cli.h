// The command line: --help, --version and --speak, and the answer to
// anything else.
#pragma once

// Handles the program's arguments. Returns -1 when there are none and the
// program should start; otherwise prints what was asked for (or an error
// and the usage) and returns the exit status: 0 for --help and --version,
// 2 for any other argument. --speak alone starts the program too (-1), with
// speak_requested() set; beside --help or --version it changes nothing.
int handle_command_line(int argc, const char* const* argv);

// Whether the program was started with --speak.
bool& speak_requested();
