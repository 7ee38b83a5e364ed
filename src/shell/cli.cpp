// The command line: a short usage and the version on standard output, the
// graph to start with, the choice of whole scale factors handed to the
// device, a bad or unknown argument answered on standard error.
#include "shell/cli.h"

#include <cstdio>
#include <cstring>

#include "platform/devices/device.h"
#include "platform/devices/speech.h"
#include "platform/screen/graphics.h"

#ifndef CURVANA_VERSION
// Stands in when the build passes no version of its own; --version prints it as it is.
#define CURVANA_VERSION "unknown"
#endif
#ifndef CURVANA_DATA_DIR
// Used in this file only to fill the %s in the usage text.
#define CURVANA_DATA_DIR "/usr/share/curvana"
#endif

namespace {

// The stream is a parameter because --help writes to standard output and an unknown argument to
// standard error. The text is a printf format: its single %s takes CURVANA_DATA_DIR, and a literal
// percent sign must be doubled, so 2x2%%2B3x-5 prints as 2x2%2B3x-5.
void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: curvana [--whole-factors] [--speak] [--high-contrast]\n"
                 "               [-h | --help | --version]\n"
                 "       curvana [EQUATION...] [--zoom N] | [--link URL]\n"
                 "\n"
                 "Curvana is a keyboard-driven equation plotter. Keep up to six equations\n"
                 "y = a*x^pow + b*x + c, typed as texts such as 2x2+3x-5, plot them over a\n"
                 "numbered grid, zoom, find their roots and scroll a table of their values.\n"
                 "\n"
                 "Keys:\n"
                 "  arrows, Enter  choose and run a command of the main menu\n"
                 "  T              trace a curve: arrows step, Space plays it, Esc ends\n"
                 "                 + and - set the sweep's speed, F1 its help; short sounds\n"
                 "                 tell roots, turning points, meetings and the grid's edges\n"
                 "                 Tab, Shift+Tab go to landmarks, digits to an x, D describes\n"
                 "  F1             help topics\n"
                 "  F5             draw the main screen afresh\n"
                 "  Esc            close a dialog or the slot chooser (typing an equation\n"
                 "                 ends with Enter); in the main menu, quit\n"
                 "  Ctrl+S         save a picture of the screen to the pictures folder\n"
                 "  Ctrl+P         save it for paper: dark on white, four times as large\n"
                 "  Alt+Enter      switch between window and full screen\n"
                 "  Alt+W          switch between filling the window and whole factors\n"
                 "  Alt+C          switch high contrast on or off\n"
                 "\n"
                 "The help files (intro.hlp, general.hlp, faq.hlp, about.hlp, trace.hlp) are\n"
                 "looked for in the current folder, then beside the program, then in\n"
                 "share/curvana beside the program's folder, then in %s.\n"
                 "\n"
                 "Options:\n"
                 "  EQUATION       up to six equation texts, such as 2x2+3x-5, put into the\n"
                 "                 slots from the top and plotted at start\n"
                 "  --zoom N       start at zoom N, pixels per unit: 1, 2, 3, 4, 5, 6, 9,\n"
                 "                 10, 12, 15, 18, 20 (the usual start), 30, 36, 45, 60, 90\n"
                 "                 or 180\n"
                 "  --link URL     start with the graph of a link the web page copied, such\n"
                 "                 as https://.../#y1=2x2%%2B3x-5&y3=x3-3x&zoom=10\n"
                 "  --whole-factors\n"
                 "                 show the screen only enlarged by whole factors (2, 3,\n"
                 "                 ...) instead of filling the window or the screen\n"
                 "  -h, --help     show this text and exit\n"
                 "  --version      show the version and exit\n"
                 "  --speak        also speak every status line message through the\n"
                 "                 desktop's speech service (speech-dispatcher)\n"
                 "  --high-contrast\n"
                 "                 start in high contrast: every text and mark stands out\n"
                 "                 from its ground (Alt+C switches it)\n"
                 "\n"
                 "See curvana(1) for more.\n",
                 CURVANA_DATA_DIR);
}

bool is_help(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// These arguments print something and end the run instead of starting the program.
bool is_action(const char* arg) {
    return is_help(arg) || std::strcmp(arg, "--version") == 0;
}

// Sorts by the first two characters only; read_text judges the rest. So -3x and -x count as
// equations while -h and --speak do not, and a stray word such as foo is refused with a reason
// rather than called unknown.
bool equation_like(const char* arg) {
    // An empty argument also ends here, before arg[1] is read.
    if (arg[0] != '-' || arg[1] == '\0') {
        return true;
    }
    const char c = arg[1];
    return (c >= '0' && c <= '9') || c == 'x' || c == '+' || c == '.';
}

// Appends text at out[used] and returns the new length, at most size - 1. snprintf returns the
// length it wanted, not what it wrote: with size 10 and used 7, "abcd" gives n = 4 for 3 bytes of
// room, "ab" is stored and 9 comes back. Later calls then return at once.
int put(char* out, int size, int used, const char* text) {
    if (used >= size - 1) {
        return used;
    }
    const int n = std::snprintf(out + used, static_cast<size_t>(size - used), "%s", text);
    return n < size - used ? used + n : size - 1;
}

// The value of "--name VALUE" or "--name=VALUE" at argv[i]; null when there
// is none, with i at the last argument used.
const char* option_value(int argc, const char* const* argv, int& i, const char* name) {
    // Expects argv[i] to be the name alone or the name with '='. "--zoom=" yields an empty text,
    // not null.
    const size_t n = std::strlen(name);
    if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
        return argv[i] + n + 1;
    }
    if (i + 1 >= argc) {
        return nullptr;
    }
    // The next argument is taken whatever it looks like: in "--zoom --speak" the value is
    // "--speak", which read_zoom then refuses.
    return argv[++i];
}

// Returns 0, or -2 with the reason in error; g changes only on success.
int read_zoom(graph_arguments& g, const char* value, char* error, int error_size) {
    long zoom = 0;
    const size_t length = std::strlen(value);
    // At most three digits keep the number below 1000, so neither the sum nor the later cast to
    // short can overflow.
    bool digits = length >= 1 && length <= 3;
    // Stops after the first character that is no digit. "180" goes 1, 18, 180; for "1a" the sum is
    // meaningless, but digits is false by then and the value is refused.
    for (size_t k = 0; digits && k < length; ++k) {
        digits = value[k] >= '0' && value[k] <= '9';
        zoom = zoom * 10 + (value[k] - '0');
    }
    // Tested before the value, so a second --zoom is reported as a repeat even when its value is
    // bad too.
    if (g.zoom_given) {
        std::snprintf(error, static_cast<size_t>(error_size), "--zoom given twice");
        return -2;
    }
    if (!digits || !is_zoom_step(zoom)) {
        std::snprintf(error, static_cast<size_t>(error_size),
                      "--zoom '%s' is not a zoom step (1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 18, "
                      "20, 30, 36, 45, 60, 90 or 180)",
                      value);
        return -2;
    }
    g.zoom_given = true;
    g.graph.zoom = static_cast<short>(zoom);
    return 0;
}

int read_link(graph_arguments& g, const char* url, char* error, int error_size) {
    if (g.link_given) {
        std::snprintf(error, static_cast<size_t>(error_size), "--link given twice");
        return -2;
    }
    // Only what follows the first '#' is read, so the address before it is not checked.
    const char* hash = std::strchr(url, '#');
    if (hash == nullptr || hash[1] == '\0') {
        std::snprintf(error, static_cast<size_t>(error_size),
                      "--link '%s' holds no graph: a link with one ends in '#' and its "
                      "equations, as in #y1=2x2%%2B3x-5&zoom=10",
                      url);
        return -2;
    }
    // A single fault refuses the whole link, unlike take_device_link, which keeps what could be
    // read. g.graph may already hold the good pieces at that point, so it must not be used after
    // -2.
    static char left_out[2048];
    if (link_read(hash + 1, g.graph, left_out, sizeof left_out) > 0) {
        // One line per fault, each naming the option.
        int used = 0;
        // Two faults "a" and "b" become "--link: a", a newline and "--link: b". Once error is
        // full, put drops the rest.
        const char* line = left_out;
        while (*line != '\0') {
            const char* end = std::strchr(line, '\n');
            const size_t n = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
            // Holds the newline, the 8 characters of "--link: ", 280 of the line and the final
            // zero: 290 bytes.
            char piece[300];
            std::snprintf(piece, sizeof piece, "%s--link: %.*s", used > 0 ? "\n" : "",
                          static_cast<int>(n < 280 ? n : 280), line);
            used = put(error, error_size, used, piece);
            // Steps over the newline if there is one; after the last line it stops on the final
            // zero, which ends the loop.
            line += n + (end != nullptr ? 1 : 0);
        }
        return -2;
    }
    g.link_given = true;
    return 0;
}

int read_text(graph_arguments& g, const char* text, char* error, int error_size) {
    // Counted before any check, so messages number equations from 1 and the slot written is texts
    // - 1.
    ++g.texts;
    // Must precede the copy below, which would otherwise write past the last slot.
    if (g.texts > SLOT_COUNT) {
        std::snprintf(error, static_cast<size_t>(error_size),
                      "%d equations given, and there are %d slots", g.texts, int{SLOT_COUNT});
        return -2;
    }
    char why[200];
    if (equation_refused(text, why, sizeof why)) {
        std::snprintf(error, static_cast<size_t>(error_size), "equation %d '%.40s%s': %s", g.texts,
                      text, std::strlen(text) > 40 ? "..." : "", why);
        return -2;
    }
    // An empty argument is not refused: it uses up its slot and leaves it blank, so '' followed by
    // x2 puts x2 in the second slot.
    std::snprintf(g.graph.texts[g.texts - 1], SLOT_SIZE, "%s", text);
    return 0;
}

// A bad argument: why, one "curvana: " line per fault, and status 2.
int refuse(const char* why) {
    const char* line = why;
    while (*line != '\0') {
        const char* end = std::strchr(line, '\n');
        const size_t n = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        std::fprintf(stderr, "curvana: %.*s\n", static_cast<int>(n), line);
        line += n + (end != nullptr ? 1 : 0);
    }
    return 2;
}

} // namespace

// The zoom is already START_ZOOM here, so only zoom_given tells whether --zoom was used, even when
// it names that same value.
graph_arguments no_graph_arguments() {
    return graph_arguments{blank_graph(), 0, false, false};
}

int read_graph_argument(graph_arguments& g, int argc, const char* const* argv, int i, char* error,
                        int error_size) {
    const char* arg = argv[i];
    // The name must be whole or followed by '=', so --zoomed is not taken for --zoom. Seven is the
    // length of both "--zoom=" and "--link=".
    const bool zoom = std::strcmp(arg, "--zoom") == 0 || std::strncmp(arg, "--zoom=", 7) == 0;
    const bool link = std::strcmp(arg, "--link") == 0 || std::strncmp(arg, "--link=", 7) == 0;
    if (zoom || link) {
        const char* name = zoom ? "--zoom" : "--link";
        // Moves the local i when the value is a separate argument; returning i below is how the
        // caller learns of it.
        const char* value = option_value(argc, argv, i, name);
        if (value == nullptr) {
            std::snprintf(error, static_cast<size_t>(error_size), "%s needs a value", name);
            return -2;
        }
        const int r =
            zoom ? read_zoom(g, value, error, error_size) : read_link(g, value, error, error_size);
        return r < 0 ? r : i;
    }
    if (!equation_like(arg)) {
        // Leaves error untouched: the caller still has to try the argument as one of its own
        // options.
        return -1;
    }
    const int r = read_text(g, arg, error, error_size);
    return r < 0 ? r : i;
}

// Called once all arguments are read, since --link may stand before or after what it conflicts
// with.
bool graph_arguments_agree(const graph_arguments& g, char* error, int error_size) {
    if (g.link_given && (g.texts > 0 || g.zoom_given)) {
        std::snprintf(error, static_cast<size_t>(error_size),
                      "--link gives the whole graph: give it without equations or --zoom");
        return false;
    }
    return true;
}

int handle_command_line(int argc, const char* const* argv, start_graph& graph) {
    // Every argument must be known before any is acted on.
    const char* answer = nullptr; // the first of --help and --version
    // The switches are only noted in the loop and applied after it, so a bad argument further on
    // leaves the device unchanged.
    bool whole = false;
    bool speak = false;
    bool contrast = false;
    graph_arguments g = no_graph_arguments();
    static char error[4096];
    for (int i = 1; i < argc; ++i) {
        const int used = read_graph_argument(g, argc, argv, i, error, sizeof error);
        if (used == -2) {
            return refuse(error);
        }
        if (used >= 0) {
            // The loop's own ++i then goes on: for "--zoom 10" at 1 and 2, used is 2 and the next
            // argument read is 3.
            i = used;
            continue;
        }
        if (std::strcmp(argv[i], "--whole-factors") == 0) {
            whole = true;
        } else if (std::strcmp(argv[i], "--speak") == 0) {
            speak = true;
        } else if (std::strcmp(argv[i], "--high-contrast") == 0) {
            contrast = true;
        } else if (is_action(argv[i])) {
            // The first one wins, but reading goes on, so --help followed by an unknown argument
            // still ends with status 2.
            answer = answer ? answer : argv[i];
        } else {
            std::fprintf(stderr, "curvana: unknown argument '%s'\n", argv[i]);
            print_usage(stderr);
            return 2;
        }
    }
    if (!graph_arguments_agree(g, error, sizeof error)) {
        return refuse(error);
    }
    if (!answer) {
        // The caller's graph is written only here, when the program is to start; on every other
        // return it keeps what it held.
        graph = g.graph;
        device_whole_factors(whole);
        if (speak) {
            speech_on();
        }
        set_high_contrast(contrast);
        return -1;
    }
    if (is_help(answer)) {
        print_usage(stdout);
    } else {
        std::printf("curvana %s\n", CURVANA_VERSION);
    }
    // Output may still be buffered, so a failed write, as on a full disk, can first show at the
    // flush; the status is then 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
