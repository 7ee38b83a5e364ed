// Files read from the outside world: the program's data files (the help
// texts), found where a run can see them, and the bounded read every file
// named from outside goes through.
#pragma once

#include <cstddef>
#include <string>

// How a bounded read of a file ended.
enum file_read_status {
    FILE_READ_OK,
    FILE_READ_CANNOT_OPEN, // the open failed; error holds its errno
    FILE_READ_NOT_REGULAR, // a folder, a FIFO, a device or a socket
    FILE_READ_TOO_LARGE,   // larger than the limit
    FILE_READ_FAILED,      // a read failed; error holds its errno
};

struct file_read {
    file_read_status status;
    int error;
};

// Opens path without blocking and without taking it as a controlling
// terminal, and when it is a regular file of at most limit bytes reads it
// whole into bytes, by the size it had when it was opened: a file that grows
// meanwhile gives what it held then, one that shrinks gives less. A FIFO, a
// device or a folder is refused before a byte is read, so none of them can
// block or flood the caller. bytes is left empty on failure.
file_read read_regular_file(const char* path, size_t limit, std::string& bytes);

// A short reason for a failed read, such as "not a regular file" or the
// text of its errno; limit_text describes the limit for FILE_READ_TOO_LARGE.
std::string file_read_reason(file_read r, const char* limit_text);

// Reads the data file `name` whole (at most limit bytes) through
// read_regular_file, looking in turn in the current folder (by its bare
// name), beside the running program, in the data folder of an installed tree
// (share/curvana next to the program's bin folder, wherever the tree was
// installed) and in the data folder the build was configured for. A place
// where no regular file of that name can be opened is passed over; the first
// regular file found is the one read, and its failure (too large, a failed
// read) is the result.
file_read read_data_file(const char* name, size_t limit, std::string& bytes);
