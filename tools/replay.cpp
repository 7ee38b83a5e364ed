// curvana-replay: runs the program on the headless device with keys from a
// script, then writes the screen (raw dump and PNG) and the tones it sounded.
// The outputs are written by an atexit handler, so they show the screen as it
// was last drawn however the run ends: at the end of the script (status 100)
// or when the program ends by itself (its own status). An output that cannot
// be written in full ends the tool with status 2 in either case. A file
// output is written beside its place and renamed into it only when complete,
// so a failed output leaves the file that was there as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/device.h"
#include "platform/devices/headless/headless.h"
#include "platform/host/datafile.h"
#include "platform/host/screen_png.h"
#include "platform/screen/graphics.h"
#include "shell/cli.h"
#include "shell/shell.h"

namespace {

const char usage[] =
    "usage: curvana-replay [--keys SCRIPT | --keys-file FILE] [--png FILE] [--dump FILE]\n"
    "                      [--tones FILE] [--time HH:MM:SS.hh] [--settle MS] [--fail-alloc]\n"
    "                      [--high-contrast] [EQUATION...] [--zoom N] | [--link URL]\n";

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
    bool high_contrast = false;
    std::vector<std::string> given; // the options met so far
    // The graph to start with, as the program's own command line gives it.
    graph_arguments graph = no_graph_arguments();
};

// The largest key script read from a file or standard input.
constexpr size_t script_limit = size_t{64} * 1024 * 1024;
const char script_limit_text[] = "64 MiB";

// One output. A file, a new one or one that exists (a link among them, which
// is replaced rather than followed), is written to a temporary file beside
// it that is renamed into place. A FIFO, a device or one of the tool's own
// open files (/dev/stdout) is written straight to, opened before the run.
struct output {
    std::string path;
    const char* option = "";
    FILE* f = nullptr;    // a straight output, open while the program runs
    bool replace = false; // written beside and renamed into place
    bool keep_mode = false;
    mode_t mode = 0; // the permissions of the file replaced
};

struct replay_state {
    output png;
    output dump;
    output tones;
};
replay_state tool;

// One "curvana-replay: " line per line of the message, then the usage.
[[noreturn]] void fail(const std::string& message) {
    size_t from = 0;
    while (from < message.size()) {
        size_t end = message.find('\n', from);
        end = end == std::string::npos ? message.size() : end;
        std::fprintf(stderr, "curvana-replay: %s\n", message.substr(from, end - from).c_str());
        from = end + 1;
    }
    std::fputs(usage, stderr);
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

bool names_a_file(const std::string& name) {
    return name == "--keys-file" || name == "--png" || name == "--dump" || name == "--tones";
}

// Stores the value of an option that takes one.
void apply_value(replay_args& a, const given_option& o) {
    const std::string& name = o.name;
    const std::string& value = o.value;
    if (value.empty() && names_a_file(name)) {
        fail("option " + name + " needs a file name, not an empty one");
    }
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
    char why[4096];
    const int used = read_graph_argument(a.graph, argc, argv, i, why, sizeof why);
    if (used == -2) {
        fail(why);
    }
    if (used >= 0) {
        return used;
    }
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
    const bool flag = name == "--fail-alloc" || name == "--high-contrast";
    if (flag || takes_value(name)) {
        for (const std::string& seen : a.given) {
            if (seen == name) {
                fail("option " + name + " given twice");
            }
        }
        a.given.push_back(name);
    }
    if (flag) {
        if (inline_value) {
            fail("option " + name + " takes no value");
        }
        (name == "--fail-alloc" ? a.fail_alloc : a.high_contrast) = true;
        return i;
    }
    if (!takes_value(name)) {
        fail("unknown option '" + name + "'");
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
    char why[256];
    if (!graph_arguments_agree(a.graph, why, sizeof why)) {
        fail(why);
    }
    return a;
}

// The key script on standard input, read in pieces up to the limit. The
// room is taken at once, so only what is read is held; a zero byte stops
// the reading as soon as it comes.
std::string read_script_input() {
    std::string script;
    script.reserve(script_limit + 1);
    char buf[65536];
    size_t n = 0;
    while (script.size() <= script_limit && (n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
        if (std::memchr(buf, '\0', n) != nullptr) {
            fail("--keys-file standard input holds a zero byte (write a zero key as <0x00>)");
        }
        script.append(buf, std::min(n, script_limit + 1 - script.size()));
    }
    if (std::ferror(stdin)) {
        fail(std::string("cannot read --keys-file standard input: ") + std::strerror(errno));
    }
    if (script.size() > script_limit) {
        fail(std::string("cannot read --keys-file standard input: larger than ") +
             script_limit_text);
    }
    return script;
}

// The whole of a key script file ("-": standard input), at most
// script_limit bytes. A file is read by its size and only when it is a
// regular file, so a FIFO or a device is refused at once. A zero byte would
// end the script early without a word, so it is refused.
std::string read_script_file(const std::string& path) {
    const bool from_stdin = path == "-";
    const std::string name = from_stdin ? std::string("standard input") : "'" + path + "'";
    std::string script;
    if (from_stdin) {
        script = read_script_input();
    } else {
        const file_read r = read_regular_file(path.c_str(), script_limit, script);
        if (r.status != FILE_READ_OK) {
            fail("cannot read --keys-file " + name + ": " + file_read_reason(r, script_limit_text));
        }
    }
    if (script.find('\0') != std::string::npos) {
        fail("--keys-file " + name + " holds a zero byte (write a zero key as <0x00>)");
    }
    return script;
}

// The folder part of a path ("." for a bare name) and its last part.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The real path of a folder, "" when it has none.
std::string real_folder(const std::string& folder) {
    char real[PATH_MAX];
    return realpath(folder.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// The descriptor an output names when, followed through its links, it is
// one of the tool's own open files (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N); -1 otherwise.
int own_descriptor(std::string path) {
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
    for (int hop = 0; hop < 40; ++hop) {
        const std::string folder = folder_of(path);
        const std::string name = last_part(path);
        if (!name.empty() && name.size() < 9 &&
            name.find_first_not_of("0123456789") == std::string::npos &&
            real_folder(folder) == own) {
            return std::stoi(name);
        }
        struct stat info;
        char target[PATH_MAX];
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return -1;
        }
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            return -1;
        }
        target[n] = '\0';
        path = target[0] == '/' ? std::string(target) : folder + "/" + target;
    }
    return -1;
}

// What an output path stands for, so that two options naming the same file
// are told apart from two naming different ones: the tool's own descriptor,
// the file that is there (a link itself, since it is replaced), or the place
// a new file would take.
std::string identity_of(const std::string& path) {
    const int fd = own_descriptor(path);
    if (fd >= 0) {
        return "descriptor " + std::to_string(fd);
    }
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
        return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    const std::string folder = real_folder(folder_of(path));
    return "place " + (folder.empty() ? path : folder + "/" + last_part(path));
}

// Refuses two outputs that name the same file: their writes would mix.
void refuse_shared_outputs(const replay_args& a) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--dump", &a.dump_path}, {"--png", &a.png_path}, {"--tones", &a.tones_path}};
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = i + 1; j < 3; ++j) {
            const std::string& p = *outputs[i].second;
            const std::string& q = *outputs[j].second;
            if (!p.empty() && !q.empty() && identity_of(p) == identity_of(q)) {
                std::string message = outputs[i].first;
                message += " '" + p + "' and ";
                message += outputs[j].first;
                message += " '" + q + "' name the same file";
                fail(message);
            }
        }
    }
}

[[noreturn]] void cannot_write(const output& out, int error) {
    fail(std::string("cannot write ") + out.option + " file '" + out.path +
         "': " + std::strerror(error));
}

// A new temporary file beside out's place, open for writing with the
// permissions the output will have; its name in temp. Null with errno set
// when none can be made.
FILE* open_beside(const output& out, std::string& temp) {
    temp = folder_of(out.path) + "/." + last_part(out.path) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        return nullptr;
    }
    mode_t mode = out.mode;
    if (!out.keep_mode) {
        mode = umask(0);
        umask(mode);
        mode = 0666 & ~mode;
    }
    FILE* f = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
        const int error = errno;
        close(fd);
        unlink(temp.c_str());
        errno = error;
    }
    return f;
}

// Sets up an output before the run, so that one that cannot be written ends
// the tool at once: a straight output is opened; for a file, a temporary
// file is made and removed again beside its place.
void open_output(output& out, const std::string& path, const char* option) {
    if (path.empty()) {
        return;
    }
    out.path = path;
    out.option = option;
    const int own = own_descriptor(path);
    if (own >= 0) {
        const int fd = dup(own);
        out.f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (out.f == nullptr) {
            cannot_write(out, errno);
        }
        return;
    }
    struct stat info {};
    const bool exists = lstat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
        cannot_write(out, errno);
    }
    if (exists && S_ISDIR(info.st_mode)) {
        cannot_write(out, EISDIR);
    }
    if (exists && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        out.f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (out.f == nullptr) {
            cannot_write(out, errno);
        }
        return;
    }
    out.replace = true;
    out.keep_mode = exists && S_ISREG(info.st_mode);
    out.mode = info.st_mode & 07777;
    std::string temp;
    FILE* probe = open_beside(out, temp);
    if (probe == nullptr) {
        cannot_write(out, errno);
    }
    std::fclose(probe);
    unlink(temp.c_str());
}

// The error of a call that failed, EIO when it left errno unset.
int error_now() {
    return errno != 0 ? errno : EIO;
}

void tell_unwritten(const output& out, int error) {
    std::fprintf(stderr, "curvana-replay: could not write %s file '%s': %s\n", out.option,
                 out.path.c_str(), std::strerror(error));
}

// Flushes and closes an output's stream; false, with a message naming the
// file, when any of its writes, the flush or the close failed.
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
        tell_unwritten(out, error);
    }
    return error == 0;
}

enum output_content { CONTENT_DUMP, CONTENT_PNG, CONTENT_TONES };

// Writes the dump, the PNG or the tone list; false when a write failed.
bool write_content(FILE* f, output_content what, const unsigned char* shown) {
    if (what == CONTENT_DUMP) {
        const size_t size = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;
        return std::fwrite(shown, 1, size, f) == size;
    }
    if (what == CONTENT_PNG) {
        return write_screen_png(f, shown);
    }
    bool ok = true;
    for (int i = 0; ok && i < headless_tone_count(); ++i) {
        const headless_tone t = headless_tone_at(i);
        ok = std::fprintf(f, "%u %u %llu %d\n", t.hz, t.ms, t.start_ms, t.pan) > 0;
    }
    return ok;
}

// Writes one output: straight to it, or to a temporary file beside it that
// is renamed into its place only when the write, the flush and the close
// all succeeded. False, with a message naming the file, otherwise; the file
// that was in its place is then left as it was, and nothing beside it.
bool write_output(output& out, output_content what, const unsigned char* shown) {
    std::string temp;
    if (out.replace) {
        out.f = open_beside(out, temp);
        if (out.f == nullptr) {
            tell_unwritten(out, error_now());
            return false;
        }
    }
    errno = 0;
    bool ok = finish(out, write_content(out.f, what, shown));
    if (out.replace) {
        if (ok && std::rename(temp.c_str(), out.path.c_str()) != 0) {
            tell_unwritten(out, error_now());
            ok = false;
        }
        if (!ok) {
            unlink(temp.c_str());
        }
    }
    return ok;
}

// The atexit handler. A failed output overrides the run's status with 2:
// standard output is flushed, then the process ends at once (exit() cannot
// be called again from inside an exit handler).
void write_outputs() {
    static unsigned char shown[SCREEN_WIDTH * SCREEN_HEIGHT];
    shown_picture(shown);
    // What the program wrote comes before an output sent to standard output.
    std::fflush(stdout);
    bool ok = true;
    const std::pair<output*, output_content> outputs[] = {
        {&tool.dump, CONTENT_DUMP}, {&tool.png, CONTENT_PNG}, {&tool.tones, CONTENT_TONES}};
    for (const auto& [out, what] : outputs) {
        if (!out->path.empty()) {
            ok = write_output(*out, what, shown) && ok;
        }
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
    image_alloc_fail(a.fail_alloc);
    set_high_contrast(a.high_contrast);
    const std::string script = a.keys_file_given ? read_script_file(a.keys_file) : a.keys;
    char err[512];
    if (!headless_load_script(script.c_str(), err, sizeof err)) {
        fail(err);
    }
}

} // namespace

int main(int argc, char** argv) {
    const replay_args args = parse_args(argc, argv);
    refuse_shared_outputs(args);
    start_device(args);
    open_output(tool.dump, args.dump_path, "--dump");
    open_output(tool.png, args.png_path, "--png");
    open_output(tool.tones, args.tones_path, "--tones");
    std::atexit(write_outputs);
    return curvana_main(args.graph.graph);
}
