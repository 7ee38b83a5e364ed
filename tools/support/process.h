// Support for the tests and the tools that run programs: child processes,
// whole files, scratch folders and the help files the build ships.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

struct child {
    pid_t pid = -1;
};

struct env_change {
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
    // When the tests run as root, run the child as the user nobody, for whom
    // file permissions hold.
    bool unprivileged = false;
    // The child's main stack limit in KiB; 0 leaves it as it is.
    long stack_kib = 0;
    // The largest file the child may write, in bytes, so that a write past it
    // fails as on a full disk; 0 leaves it as it is.
    long file_bytes = 0;
    // The file the child reads as its standard input; empty: /dev/null.
    std::string input = {};
};

// Starts a program with its standard output and error going to files (or
// /dev/null), in folder cwd (empty: here), with the environment changed;
// keep_fd stays open in the child. Returns once the child runs the program
// (or has failed to), so that what is read of it from then on is the
// program's own.
child start_child(const std::vector<std::string>& args, const env_change& env,
                  const std::string& out, const std::string& err, const std::string& cwd = "",
                  int keep_fd = -1);
// Waits for a child up to a limit; kills it past the limit. Returns its exit
// status, 128 + signal when it was killed.
int finish_child(child& c, std::chrono::milliseconds limit);
// finish_child that also measures the child's peak resident memory in KiB
// (its VmHWM, which starts afresh at the exec that start_child waits for);
// -1 when it could not be read.
int finish_child_measured(child& c, std::chrono::milliseconds limit, long& peak_kib);
// Runs a command to its end (at most a minute) and returns its standard
// output; scratch files go into dir.
std::string output_of(const std::vector<std::string>& args, const env_change& env,
                      const std::string& dir, int& status);
bool on_path(const std::string& name);

// The ASAN_OPTIONS of this process with more options after them.
std::string asan_options_with(const std::string& more);
// Whether a standard error holds a report of the address, leak or
// undefined-behaviour checker.
bool checker_report(const std::string& err);

// A whole file's bytes; empty when it cannot be read.
std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const std::string& bytes);
// A fresh empty folder under the system's temporary folder.
std::string make_temp_dir();

// The help files, in the order of the help menu's topics.
inline constexpr std::array<const char*, 4> help_names = {"intro.hlp", "general.hlp", "faq.hlp",
                                                          "about.hlp"};
// A help file as the source tree holds it.
std::string shipped_help(const std::string& name);
// Copies the help files beside the built programs into dir.
void copy_help_files_to(const std::string& dir);
