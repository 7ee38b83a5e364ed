// The help menu and its topic screens.
#pragma once

#include <cstddef>

// The help as a whole: the help menu, and a topic screen for each of the
// digits 1 to 4. Returns when the user leaves the menu; the caller then
// builds its own screen again.
void help_procedure();
// Draws the help menu screen over a field of stars.
void draw_help();
// Reads one key: '1' to '4' give the choices 0 to 3; every other key, Esc
// included, gives KEY_ESC (leave the help).
int help_select();
// Shows the topic of choice 0 to 3; does nothing for any other choice.
void help_branch(int opt);
// Shows one topic full screen, its title up the left edge and the help file
// word-wrapped at the given size of the small font, and waits for a key.
void help_topic_display(const char* title, const char* filename, int txtsize);
// How far apart a topic's lines are set in the font in force: its height,
// but at least 11 pixels, so that the drop shadow of one line keeps a row
// clear of the next.
int help_body_pitch();
// Reads a help file whole, as text: carriage returns dropped, a Ctrl-Z ends
// the text. The file is found and read by read_data_file
// (platform/host/datafile.h): the current folder, beside the program, the
// installed data folder; only a regular file of at most help_file_limit
// bytes is read. Returns a zero-terminated text to be released with free(),
// or nullptr after writing "Cannot open file <name>" to the standard output
// when no such copy is found, it cannot be read or it cannot be held.
char* load_file(const char* filename);
// Counts the characters of a help file's bytes as a text read delivers them:
// no carriage returns, up to a Ctrl-Z.
long filesize(const char* bytes, size_t size);

// The largest help file load_file reads, in bytes.
constexpr size_t help_file_limit = size_t{16} * 1024 * 1024;
