// The command line: a short usage and the version on standard output, the
// choice of whole scale factors handed to the device, an unknown argument
// answered on standard error.
#include "shell/cli.h"

#include <cstdio>
#include <cstring>

#include "platform/devices/device.h"
#include "platform/devices/speech.h"
#include "platform/screen/graphics.h"

#ifndef CURVANA_VERSION
#define CURVANA_VERSION "unknown"
#endif
#ifndef CURVANA_DATA_DIR
#define CURVANA_DATA_DIR "/usr/share/curvana"
#endif

namespace {

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: curvana [--whole-factors] [--speak] [--high-contrast]\n"
                 "               [--help | --version]\n"
                 "\n"
                 "Curvana is a keyboard-driven equation plotter. Keep up to six equations\n"
                 "y = a*x^pow + b*x + c, typed as texts such as 2x2+3x-5, plot them over a\n"
                 "numbered grid, zoom, find their roots and scroll a table of their values.\n"
                 "\n"
                 "Keys:\n"
                 "  arrows, Enter  choose and run a command of the main menu\n"
                 "  T              trace a curve: arrows step, Space plays it, Esc ends\n"
                 "  F1             help topics\n"
                 "  F5             draw the main screen afresh\n"
                 "  Esc            cancel a dialog; in the main menu, quit\n"
                 "  Ctrl+S         save a picture of the screen to the pictures folder\n"
                 "  Alt+Enter      switch between window and full screen\n"
                 "  Alt+W          switch between filling the window and whole factors\n"
                 "  Alt+C          switch high contrast on or off\n"
                 "\n"
                 "The help files (intro.hlp, general.hlp, faq.hlp, about.hlp) are looked for\n"
                 "in the current folder, then beside the program, then in share/curvana\n"
                 "beside the program's folder, then in %s.\n"
                 "\n"
                 "Options:\n"
                 "  --whole-factors\n"
                 "                 show the screen only enlarged by whole factors (2, 3,\n"
                 "                 ...) instead of filling the window or the screen\n"
                 "  --help         show this text and exit\n"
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

bool is_action(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "--version") == 0;
}

} // namespace

int handle_command_line(int argc, const char* const* argv) {
    // Every argument must be known before any is acted on.
    const char* answer = nullptr; // the first of --help and --version
    bool whole = false;
    bool speak = false;
    bool contrast = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--whole-factors") == 0) {
            whole = true;
        } else if (std::strcmp(argv[i], "--speak") == 0) {
            speak = true;
        } else if (std::strcmp(argv[i], "--high-contrast") == 0) {
            contrast = true;
        } else if (is_action(argv[i])) {
            answer = answer ? answer : argv[i];
        } else {
            std::fprintf(stderr, "curvana: unknown argument '%s'\n", argv[i]);
            print_usage(stderr);
            return 2;
        }
    }
    if (!answer) {
        device_whole_factors(whole);
        if (speak) {
            speech_on();
        }
        set_high_contrast(contrast);
        return -1;
    }
    if (std::strcmp(answer, "--help") == 0) {
        print_usage(stdout);
    } else {
        std::printf("curvana %s\n", CURVANA_VERSION);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
