// curvana-replay: runs the program on the headless device with keys from a
// script, then writes the screen (raw dump and PNG) and the tones it sounded.
// The outputs are written by an atexit handler, so they show the screen as it
// was last drawn however the run ends: at the end of the script (status 100)
// or when the program ends by itself (its own status). An output that cannot
// be written in full ends the tool with status 2 in either case.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/devices/device.h"
#include "platform/devices/headless/headless.h"
#include "platform/host/screen_png.h"
#include "shell/shell.h"

namespace {

const char usage[] =
    "usage: curvana-replay [--keys SCRIPT | --keys-file FILE] [--png FILE] [--dump FILE]\n"
    "                      [--tones FILE] [--time HH:MM:SS.hh] [--settle MS] [--fail-alloc]\n";

// What the command line asks for.
struct replay_args {
    std::string keys;
    std::string keys_file;
    bool keys_given = false;
    bool keys_file_given = false;
    std::string png_path;
    std::string dump_path;
    std::string tones_path;
    bool set_time = false;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    bool set_settle = false;
    unsigned settle = 0;
    bool fail_alloc = false;
};

// One output file, open while the program runs.
struct output {
    FILE* f = nullptr;
    std::string path;
    const char* option = "";
};

struct replay_state {
    output png;
    output dump;
    output tones;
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
bool parse_time(const char* s, replay_args& a) {
    if (std::strlen(s) != 11 || s[2] != ':' || s[5] != ':' || s[8] != '.') {
        return false;
    }
    if (!parse_two_digits(s, a.hour) || !parse_two_digits(s + 3, a.minute) ||
        !parse_two_digits(s + 6, a.second) || !parse_two_digits(s + 9, a.hundredths)) {
        return false;
    }
    return a.hour < 24 && a.minute < 60 && a.second < 60;
}

// A whole number of milliseconds, at most the longest pause.
bool parse_ms(const char* s, unsigned& ms) {
    if (*s == '\0' || std::strlen(s) > 9) {
        return false;
    }
    for (const char* p = s; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    const unsigned long n = std::strtoul(s, nullptr, 10);
    ms = static_cast<unsigned>(n);
    return n <= headless_max_pause_ms;
}

bool takes_value(const std::string& name) {
    return name == "--keys" || name == "--keys-file" || name == "--png" || name == "--dump" ||
           name == "--tones" || name == "--time" || name == "--settle";
}

// An option as given: "--name value" or "--name=value".
struct given_option {
    std::string name;
    std::string value;
};

// Stores the value of an option that takes one.
void apply_value(replay_args& a, const given_option& o) {
    const std::string& name = o.name;
    const std::string& value = o.value;
    if (name == "--keys") {
        a.keys = value;
        a.keys_given = true;
    } else if (name == "--keys-file") {
        a.keys_file = value;
        a.keys_file_given = true;
    } else if (name == "--png") {
        a.png_path = value;
    } else if (name == "--dump") {
        a.dump_path = value;
    } else if (name == "--tones") {
        a.tones_path = value;
    } else if (name == "--time") {
        if (!parse_time(value.c_str(), a)) {
            fail("bad --time '" + value + "' (want HH:MM:SS.hh, as in 23:59:59.50)");
        }
        a.set_time = true;
    } else if (name == "--settle") {
        if (!parse_ms(value.c_str(), a.settle)) {
            fail("bad --settle '" + value + "' (want a whole number of milliseconds, at most " +
                 std::to_string(headless_max_pause_ms) + ")");
        }
        a.set_settle = true;
    }
}

// Reads argv[i] (and its value, which may be the next argument); returns the
// index of the last argument used.
int read_option(replay_args& a, int argc, char** argv, int i) {
    std::string name = argv[i];
    std::string value;
    const size_t eq = name.find('=');
    const bool inline_value = name.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inline_value) {
        value = name.substr(eq + 1);
        name.resize(eq);
    }
    if (name == "--help" || name == "-h") {
        std::fputs(usage, stderr);
        std::exit(0);
    }
    if (name == "--fail-alloc") {
        if (inline_value) {
            fail("option --fail-alloc takes no value");
        }
        a.fail_alloc = true;
        return i;
    }
    if (!takes_value(name)) {
        fail(name.rfind('-', 0) == 0 ? "unknown option '" + name + "'"
                                     : "unexpected argument '" + name + "'");
    }
    if (!inline_value) {
        if (i + 1 >= argc) {
            fail("option " + name + " needs a value");
        }
        value = argv[++i];
    }
    apply_value(a, {name, value});
    return i;
}

replay_args parse_args(int argc, char** argv) {
    replay_args a;
    for (int i = 1; i < argc; ++i) {
        i = read_option(a, argc, argv, i);
    }
    if (a.keys_given && a.keys_file_given) {
        fail("give the keys with --keys or with --keys-file, not both");
    }
    return a;
}

// The whole of a key script file ("-": standard input). A zero byte would end
// the script early without a word, so it is refused.
std::string read_script_file(const std::string& path) {
    const bool from_stdin = path == "-";
    const std::string name = from_stdin ? std::string("standard input") : "'" + path + "'";
    FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        fail("cannot read --keys-file " + name + ": " + std::strerror(errno));
    }
    std::string script;
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        script.append(buf, n);
    }
    const int read_errno = std::ferror(f) ? errno : 0;
    if (!from_stdin) {
        std::fclose(f);
    }
    if (read_errno != 0) {
        fail("cannot read --keys-file " + name + ": " + std::strerror(read_errno));
    }
    if (script.find('\0') != std::string::npos) {
        fail("--keys-file " + name + " holds a zero byte (write a zero key as <0x00>)");
    }
    return script;
}

void open_output(output& out, const std::string& path, const char* option) {
    if (path.empty()) {
        return;
    }
    out.path = path;
    out.option = option;
    out.f = std::fopen(path.c_str(), "wb");
    if (!out.f) {
        fail(std::string("cannot write ") + option + " file '" + path +
             "': " + std::strerror(errno));
    }
}

// The error of a call that failed, EIO when it left errno unset.
int error_now() {
    return errno != 0 ? errno : EIO;
}

// Flushes and closes an output; false, with a message naming the file, when
// any of its writes, the flush or the close failed.
bool finish(output& out, bool written) {
    int error = written ? 0 : error_now();
    if ((std::fflush(out.f) != 0 || std::ferror(out.f)) && error == 0) {
        error = error_now();
    }
    if (std::fclose(out.f) != 0 && error == 0) {
        error = error_now();
    }
    out.f = nullptr;
    if (error != 0) {
        std::fprintf(stderr, "curvana-replay: could not write %s file '%s': %s\n", out.option,
                     out.path.c_str(), std::strerror(error));
    }
    return error == 0;
}

bool write_dump(output& out, const unsigned char* shown) {
    errno = 0;
    const size_t size = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;
    return finish(out, std::fwrite(shown, 1, size, out.f) == size);
}

bool write_png(output& out, const unsigned char* shown) {
    errno = 0;
    return finish(out, write_screen_png(out.f, shown));
}

bool write_tones(output& out) {
    errno = 0;
    bool ok = true;
    for (int i = 0; ok && i < headless_tone_count(); ++i) {
        const headless_tone t = headless_tone_at(i);
        ok = std::fprintf(out.f, "%u %u\n", t.hz, t.ms) > 0;
    }
    return finish(out, ok);
}

// The atexit handler. A failed output overrides the run's status with 2:
// standard output is flushed, then the process ends at once (exit() cannot
// be called again from inside an exit handler).
void write_outputs() {
    static unsigned char shown[SCREEN_WIDTH * SCREEN_HEIGHT];
    shown_picture(shown);
    bool ok = true;
    if (tool.dump.f) {
        ok = write_dump(tool.dump, shown) && ok;
    }
    if (tool.png.f) {
        ok = write_png(tool.png, shown) && ok;
    }
    if (tool.tones.f) {
        ok = write_tones(tool.tones) && ok;
    }
    if (!ok) {
        std::fflush(nullptr);
        _exit(2);
    }
}

// Sets up the headless device: clock, settle time, failing allocations, and
// the key script.
void start_device(const replay_args& a) {
    // The clock first, so the script's first key counts from the chosen start.
    if (a.set_time) {
        headless_set_clock(a.hour, a.minute, a.second, a.hundredths);
    }
    if (a.set_settle) {
        headless_set_settle(a.settle);
    }
    headless_set_fail_alloc(a.fail_alloc);
    const std::string script = a.keys_file_given ? read_script_file(a.keys_file) : a.keys;
    char err[512];
    if (!headless_load_script(script.c_str(), err, sizeof err)) {
        fail(err);
    }
}

} // namespace

int main(int argc, char** argv) {
    const replay_args args = parse_args(argc, argv);
    start_device(args);
    open_output(tool.dump, args.dump_path, "--dump");
    open_output(tool.png, args.png_path, "--png");
    open_output(tool.tones, args.tones_path, "--tones");

    // Touch the core's screen before registering the handler, so whatever
    // static storage the core sets up outlives the handler at exit.
    (void)screen_pixels();
    (void)screen_background();
    (void)palette_rgb(0);
    std::atexit(write_outputs);
    return curvana_main();
}
