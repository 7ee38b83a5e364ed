// curvana-replay: runs the program on the headless device with keys from a
// script, then writes the screen (raw dump and PNG) and the tones it sounded.
// The outputs are written by an atexit handler, so they show the screen as it
// was last drawn however the run ends: at the end of the script (status 100)
// or when the program ends by itself (its own status).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/device.h"
#include "platform/headless/headless.h"
#include "platform/screen_png.h"
#include "shell/shell.h"

namespace {

const char usage[] =
    "usage: curvana-replay [--keys SCRIPT] [--png FILE] [--dump FILE] [--tones FILE]\n"
    "                      [--time HH:MM:SS.hh] [--settle MS] [--fail-alloc]\n";

struct replay_state {
    FILE* png = nullptr;
    FILE* dump = nullptr;
    FILE* tones = nullptr;
    std::string png_path;
    std::string dump_path;
    std::string tones_path;
};
replay_state tool;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "curvana-replay: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

bool parse_two_digits(const char* s, int& value) {
    if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') {
        return false;
    }
    value = (s[0] - '0') * 10 + (s[1] - '0');
    return true;
}

// HH:MM:SS.hh, each field two digits.
bool parse_time(const char* s, int& h, int& m, int& sec, int& hund) {
    if (std::strlen(s) != 11 || s[2] != ':' || s[5] != ':' || s[8] != '.') {
        return false;
    }
    if (!parse_two_digits(s, h) || !parse_two_digits(s + 3, m) || !parse_two_digits(s + 6, sec) ||
        !parse_two_digits(s + 9, hund)) {
        return false;
    }
    return h < 24 && m < 60 && sec < 60;
}

bool parse_ms(const char* s, unsigned& ms) {
    if (*s == '\0' || std::strlen(s) > 9) {
        return false;
    }
    for (const char* p = s; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    ms = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    return true;
}

FILE* open_output(const std::string& path, const char* option) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        fail(std::string("cannot write ") + option + " file '" + path +
             "': " + std::strerror(errno));
    }
    return f;
}

void finish(FILE*& f, const std::string& path, bool ok) {
    ok = ok && std::fflush(f) == 0 && !std::ferror(f);
    ok = std::fclose(f) == 0 && ok;
    f = nullptr;
    if (!ok) {
        std::fprintf(stderr, "curvana-replay: could not write '%s'\n", path.c_str());
    }
}

void write_outputs() {
    static unsigned char shown[SCREEN_WIDTH * SCREEN_HEIGHT];
    shown_picture(shown);
    if (tool.dump) {
        bool ok = std::fwrite(shown, 1, sizeof shown, tool.dump) == sizeof shown;
        finish(tool.dump, tool.dump_path, ok);
    }
    if (tool.png) {
        bool ok = write_screen_png(tool.png, shown);
        finish(tool.png, tool.png_path, ok);
    }
    if (tool.tones) {
        bool ok = true;
        for (int i = 0; i < headless_tone_count(); ++i) {
            headless_tone t = headless_tone_at(i);
            ok = ok && std::fprintf(tool.tones, "%u %u\n", t.hz, t.ms) > 0;
        }
        finish(tool.tones, tool.tones_path, ok);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string keys;
    bool set_time = false;
    int h = 0, m = 0, s = 0, hund = 0;
    bool set_settle = false;
    unsigned settle = 0;
    bool fail_alloc = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inline_value = false;
        size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inline_value = true;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stderr);
            return 0;
        }
        if (arg == "--fail-alloc") {
            if (inline_value) {
                fail("option --fail-alloc takes no value");
            }
            fail_alloc = true;
            continue;
        }
        bool takes_value = arg == "--keys" || arg == "--png" || arg == "--dump" ||
                           arg == "--tones" || arg == "--time" || arg == "--settle";
        if (!takes_value) {
            fail(arg.rfind("-", 0) == 0 ? "unknown option '" + arg + "'"
                                        : "unexpected argument '" + arg + "'");
        }
        if (!inline_value) {
            if (i + 1 >= argc) {
                fail("option " + arg + " needs a value");
            }
            value = argv[++i];
        }
        if (arg == "--keys") {
            keys = value;
        } else if (arg == "--png") {
            tool.png_path = value;
        } else if (arg == "--dump") {
            tool.dump_path = value;
        } else if (arg == "--tones") {
            tool.tones_path = value;
        } else if (arg == "--time") {
            if (!parse_time(value.c_str(), h, m, s, hund)) {
                fail("bad --time '" + value + "' (want HH:MM:SS.hh, as in 23:59:59.50)");
            }
            set_time = true;
        } else if (arg == "--settle") {
            if (!parse_ms(value.c_str(), settle)) {
                fail("bad --settle '" + value + "' (want a whole number of milliseconds)");
            }
            set_settle = true;
        }
    }

    // The clock first, so the script's first key counts from the chosen start.
    if (set_time) {
        headless_set_clock(h, m, s, hund);
    }
    if (set_settle) {
        headless_set_settle(settle);
    }
    headless_set_fail_alloc(fail_alloc);
    char err[512];
    if (!headless_load_script(keys.c_str(), err, sizeof err)) {
        fail(err);
    }
    if (!tool.dump_path.empty()) {
        tool.dump = open_output(tool.dump_path, "--dump");
    }
    if (!tool.png_path.empty()) {
        tool.png = open_output(tool.png_path, "--png");
    }
    if (!tool.tones_path.empty()) {
        tool.tones = open_output(tool.tones_path, "--tones");
    }

    // Touch the core's screen before registering the handler, so whatever
    // static storage the core sets up outlives the handler at exit.
    (void)screen_pixels();
    (void)screen_background();
    (void)palette_rgb(0);
    std::atexit(write_outputs);
    return curvana_main();
}
