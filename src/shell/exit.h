// The program's normal way out, below every command that may take it.
#pragma once

// Closes the graphics mode and ends the process with status 0.
[[noreturn]] void exit_all();
