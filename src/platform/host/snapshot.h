// Keeping a picture of the shown screen.
#pragma once

#include <string>

// Saves the shown screen as a 640 x 480 PNG in the user's pictures folder.
// On success returns true with the file's path in `message`; on failure
// returns false with the reason, then the path, in `message`
// (zero-terminated, at most message_size bytes; a long path loses its start).
// The screen itself is left as it was.
bool snapshot_save(char* message, int message_size);
// The same for the picture for paper: the shown screen in paper colours at
// four times its size (write_paper_png), named and placed as above.
bool snapshot_save_paper(char* message, int message_size);

// The pictures folder a user-dirs.dirs text names: its last line setting
// XDG_PICTURES_DIR to a whole path, read as the shell that reads the file
// would (leading blanks and "export" allowed, quotes and backslashes taken
// away, $HOME or ${HOME} at the start of the value expanded to home). A
// value that needs any other expansion, or is empty or relative, names
// none. Returns false, leaving folder alone, when no line names one.
bool user_dirs_pictures(const std::string& text, const char* home, std::string& folder);
