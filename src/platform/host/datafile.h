// The program's data files (the help texts), found where a run can see them.
#pragma once

#include <cstdio>

// Opens the data file `name` for reading in binary mode, looking in turn in
// the current folder (by its bare name), beside the running program, in the
// data folder of an installed tree (share/curvana next to the program's bin
// folder, wherever the tree was installed) and in the data folder the build
// was configured for. Only a regular file that can be read counts. Returns
// nullptr when no copy is found.
std::FILE* open_data_file(const char* name);
