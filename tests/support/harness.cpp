// Test support: the in-process headless screen, runs of the replay tool and
// picture helpers.
#include "support/harness.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

#include "platform/device.h"
#include "platform/graphics.h"
#include "platform/headless.h"

namespace fs = std::filesystem;

namespace {

// A replay run that takes longer than this is stuck: it is killed.
constexpr auto replay_time_limit = std::chrono::seconds(300);

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the help files beside the programs into a folder, so the program
// finds them when it runs there.
void copy_help_files(const std::string& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(CURVANA_BUILD_DIR, ec)) {
        if (entry.path().extension() == ".hlp") {
            fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
        }
    }
}

// Runs argv in cwd; collects its standard output and error and its status.
void spawn(const std::vector<std::string>& args, const std::string& cwd, replay_run& run) {
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        run.err = "pipe failed";
        return;
    }
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        if (chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        run.err = "fork failed";
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + replay_time_limit;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    bool killed = false;
    while (open_count > 0) {
        int r = poll(fds, 2, 1000);
        if (r < 0 && errno != EINTR) {
            break;
        }
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            killed = true;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) {
            close(f.fd);
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.status = 128 + WTERMSIG(status);
    }
}

std::vector<tone> parse_tones(const std::string& text) {
    std::vector<tone> tones;
    std::istringstream in(text);
    tone t{};
    while (in >> t.hz >> t.ms) {
        tones.push_back(t);
    }
    return tones;
}

} // namespace

void open_screen() {
    closegraph();
    headless_reset();
    int driver = 9, mode = 2;
    initgraph(&driver, &mode, "");
}

picture shown_screen() {
    const unsigned char* px = screen_pixels();
    int bk = screen_background();
    picture p(px, px + SCREEN_WIDTH * SCREEN_HEIGHT);
    for (auto& c : p) {
        if (c == 0) {
            c = static_cast<unsigned char>(bk);
        }
    }
    return p;
}

void load_keys(const std::string& script) {
    char err[256] = "";
    if (!headless_load_script(script.c_str(), err, sizeof err)) {
        ADD_FAILURE() << err;
    }
}

std::vector<tone> recorded_tones() {
    std::vector<tone> tones;
    for (int i = 0; i < headless_tone_count(); ++i) {
        const headless_tone h = headless_tone_at(i);
        tones.push_back({h.hz, h.ms});
    }
    return tones;
}

replay_run run_replay(const std::string& keys, const replay_options& options) {
    replay_run run;
    std::string tmp = make_temp_dir();
    std::string dump = tmp + "/screen.dump";
    std::string tones = tmp + "/tones.txt";
    std::string program = options.program.empty() ? std::string(CURVANA_REPLAY) : options.program;
    std::vector<std::string> args = {program, "--keys", keys, "--dump", dump, "--tones", tones};
    if (!options.time.empty()) {
        args.push_back("--time");
        args.push_back(options.time);
    }
    if (options.settle_ms >= 0) {
        args.push_back("--settle");
        args.push_back(std::to_string(options.settle_ms));
    }
    if (options.fail_alloc) {
        args.push_back("--fail-alloc");
    }
    args.insert(args.end(), options.extra.begin(), options.extra.end());

    std::string cwd = options.cwd;
    std::string fresh;
    if (cwd.empty()) {
        fresh = make_temp_dir();
        copy_help_files(fresh);
        cwd = fresh;
    }
    spawn(args, cwd, run);

    std::string bytes = read_file(dump);
    if (bytes.size() == static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) {
        run.screen.assign(bytes.begin(), bytes.end());
    }
    run.tones = parse_tones(read_file(tones));

    std::error_code ec;
    fs::remove_all(tmp, ec);
    if (!fresh.empty()) {
        fs::remove_all(fresh, ec);
    }
    return run;
}

int at(const picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT ||
        p.size() != static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) {
        return -1;
    }
    return p[static_cast<size_t>(y) * SCREEN_WIDTH + x];
}

std::string picture_diff(const picture& a, const picture& b, int left, int top, int right,
                         int bottom) {
    const size_t full = static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT);
    if (a.size() != full || b.size() != full) {
        return "pictures of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
               " pixels, a screen has " + std::to_string(full);
    }
    int count = 0;
    std::string first;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (at(a, x, y) != at(b, x, y) && count++ == 0) {
                first = "(" + std::to_string(x) + "," + std::to_string(y) +
                        "): " + std::to_string(at(a, x, y)) + " vs " + std::to_string(at(b, x, y));
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ, first at " + first;
}

int count_colour(const picture& p, int left, int top, int right, int bottom, int c) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            n += at(p, x, y) == c;
        }
    }
    return n;
}

void save_png(const picture& p, const std::string& path) {
    if (p.size() != static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) {
        return;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int c = 0; c < 16; ++c) {
        unsigned rgb = palette_rgb(c);
        palette[c] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                      static_cast<png_byte>(rgb)};
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    static unsigned char row[SCREEN_WIDTH];
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            row[x] = static_cast<unsigned char>(at(p, x, y) & 15);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

std::string make_temp_dir() {
    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).string();
    if (ec || base.empty()) {
        base = "/tmp";
    }
    std::string tmpl = base + "/curvana-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* d = mkdtemp(buf.data());
    return d ? std::string(d) : std::string();
}
