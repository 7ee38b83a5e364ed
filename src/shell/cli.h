// The command line: --whole-factors, --speak, --help and --version, and the
// answer to anything else.
#pragma once

// Handles the program's arguments. Returns -1 when the program should start
// (no arguments, or only --whole-factors, which it hands to the device, and
// --speak, which turns the device's speech on); otherwise prints what was
// asked for (or an error and the usage) and returns the exit status: 0 for
// --help and --version, 2 for any other argument.
int handle_command_line(int argc, const char* const* argv);
