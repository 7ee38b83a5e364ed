// The real program in a real window, under a private Xvfb server: the window
// shows what the replay tool dumps, Esc ends the program with status 0, and
// without any display the program ends with the Graphics error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "support/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct child {
    pid_t pid = -1;
};

struct env_change {
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
};

// Starts a program with its standard output and error going to files (or
// /dev/null), in folder cwd (empty: here), with the environment changed.
child start(const std::vector<std::string>& args, const env_change& env, const std::string& out,
            const std::string& err, const std::string& cwd = "", int keep_fd = -1) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    child c;
    c.pid = fork();
    if (c.pid == 0) {
        int o = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.empty() ? "/dev/null" : err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0) {
            _exit(127);
        }
        dup2(o, 1);
        dup2(e, 2);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        if (keep_fd >= 0) {
            fcntl(keep_fd, F_SETFD, 0);
        }
        for (const auto& name : env.unset) {
            unsetenv(name.c_str());
        }
        for (const auto& [name, value] : env.set) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return c;
}

// Waits for a child up to a limit; kills it past the limit. Returns its
// exit status, 128 + signal when it was killed.
int finish(child& c, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) {
            break;
        }
        if (r < 0 && errno != EINTR) {
            return -1;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    c.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command to its end and returns its standard output.
std::string output_of(const std::vector<std::string>& args, const env_change& env,
                      const std::string& dir, int& status) {
    std::string out = dir + "/cmd.out";
    child c = start(args, env, out, "");
    status = finish(c, 60s);
    return read_file(out);
}

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start_pos = 0;
    while (start_pos <= p.size()) {
        size_t end = p.find(':', start_pos);
        std::string dir = p.substr(start_pos, end == std::string::npos ? end : end - start_pos);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start_pos = end + 1;
    }
    return false;
}

// A private X server whose display number it picks itself.
struct xserver {
    child proc;
    std::string display; // ":N", empty when it did not start
};

xserver start_xvfb() {
    xserver x;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return x;
    }
    x.proc = start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24",
                    "-nolisten", "tcp"},
                   {}, "", "", "", fds[1]);
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) {
            continue;
        }
        char ch;
        ssize_t n = read(fds[0], &ch, 1);
        if (n <= 0 || ch == '\n') {
            break;
        }
        number += ch;
    }
    close(fds[0]);
    if (!number.empty()) {
        x.display = ":" + number;
    }
    return x;
}

void stop_xvfb(xserver& x) {
    if (x.proc.pid > 0) {
        kill(x.proc.pid, SIGTERM);
        finish(x.proc, 10s);
    }
}

unsigned be32(const std::string& s, size_t at) {
    return static_cast<unsigned char>(s[at]) << 24 | static_cast<unsigned char>(s[at + 1]) << 16 |
           static_cast<unsigned char>(s[at + 2]) << 8 | static_cast<unsigned char>(s[at + 3]);
}

int mask_shift(unsigned mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The window's picture as colour numbers (-1 for colours not in the
// palette), from an XWD image of a true-colour window. The screen is taken
// from the centre of the window at the whole scale factor that fits.
std::vector<int> picture_from_xwd(const std::string& xwd) {
    if (xwd.size() < 100) {
        return {};
    }
    unsigned header_size = be32(xwd, 0);
    unsigned width = be32(xwd, 16);
    unsigned height = be32(xwd, 20);
    unsigned byte_order = be32(xwd, 28);
    unsigned bits_per_pixel = be32(xwd, 44);
    unsigned bytes_per_line = be32(xwd, 48);
    unsigned masks[3] = {be32(xwd, 56), be32(xwd, 60), be32(xwd, 64)};
    unsigned ncolors = be32(xwd, 76);
    size_t data = header_size + 12ull * ncolors;
    if (bits_per_pixel != 32 || width < SCREEN_WIDTH || height < SCREEN_HEIGHT ||
        xwd.size() < data + static_cast<size_t>(bytes_per_line) * height) {
        return {};
    }
    int factor = std::min(width / SCREEN_WIDTH, height / SCREEN_HEIGHT);
    int left = (static_cast<int>(width) - SCREEN_WIDTH * factor) / 2;
    int top = (static_cast<int>(height) - SCREEN_HEIGHT * factor) / 2;
    std::vector<int> p(SCREEN_WIDTH * SCREEN_HEIGHT, -1);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            size_t at = data + static_cast<size_t>(top + y * factor) * bytes_per_line +
                        static_cast<size_t>(left + x * factor) * 4;
            const unsigned char* b = reinterpret_cast<const unsigned char*>(xwd.data() + at);
            unsigned v = byte_order == 0 ? b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24
                                         : b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
            unsigned rgb = 0;
            for (int k = 0; k < 3; ++k) {
                unsigned c = (v & masks[k]) >> mask_shift(masks[k]);
                rgb = rgb << 8 | (c & 0xff);
            }
            for (int c = 0; c < 16; ++c) {
                if (palette_rgb(c) == rgb) {
                    p[static_cast<size_t>(y) * SCREEN_WIDTH + x] = c;
                    break;
                }
            }
        }
    }
    return p;
}

// Pixels that differ, other than between colour 1 and colour 4 (the menu's
// blinking highlight, shown or not).
size_t differences(const std::vector<int>& window, const picture& dump) {
    size_t n = 0;
    for (size_t i = 0; i < dump.size(); ++i) {
        int a = window[i], b = dump[i];
        n += a != b && !((a == 1 && b == 4) || (a == 4 && b == 1));
    }
    return n;
}

TEST(Window, ShowsTheReplayPictureAndEndsOnEsc) {
    if (!on_path("Xvfb")) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    replay_run replay = run_replay("");
    ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT))
        << replay.err;

    xserver x = start_xvfb();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not report a display";
    std::string dir = make_temp_dir();
    env_change env{
        {{"DISPLAY", x.display}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
        {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
    child program = start({CURVANA_PROGRAM}, env, dir + "/program.out", dir + "/program.err", dir);

    // No ASSERT from here on: the program and the server are always stopped.
    int status = 0;
    std::string found =
        output_of({"xdotool", "search", "--sync", "--name", "Curvana"}, env, dir, status);
    std::string window = found.substr(0, found.find('\n'));
    EXPECT_FALSE(window.empty()) << "no window: " << read_file(dir + "/program.err");

    // The first captures may come before the first present: look again for a
    // while until the window shows the screen.
    size_t diff = replay.screen.size();
    std::vector<int> shown;
    for (int attempt = 0; !window.empty() && attempt < 100; ++attempt) {
        std::string xwd = output_of({"xwd", "-id", window, "-silent"}, env, dir, status);
        shown = picture_from_xwd(xwd);
        diff = shown.empty() ? replay.screen.size() : differences(shown, replay.screen);
        if (diff == 0) {
            break;
        }
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(diff, 0u);
    bool keep = diff != 0 && !shown.empty();
    if (keep) {
        picture p(shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            p[i] = static_cast<unsigned char>(shown[i] < 0 ? 13 : shown[i]);
        }
        save_png(p, dir + "/window.png");
        save_png(replay.screen, dir + "/replay.png");
        ADD_FAILURE() << "pictures kept in " << dir;
    }

    if (!window.empty()) {
        output_of({"xdotool", "key", "--window", window, "Escape"}, env, dir, status);
    }
    EXPECT_EQ(finish(program, 60s), 0) << read_file(dir + "/program.err");
    EXPECT_EQ(read_file(dir + "/program.out"), "");
    stop_xvfb(x);
    if (!keep) {
        fs::remove_all(dir);
    }
}

TEST(Window, NoDisplayEndsWithTheGraphicsError) {
    std::string dir = make_temp_dir();
    env_change env{{{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_AUDIODRIVER", "dummy"}},
                   {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
    child program = start({CURVANA_PROGRAM}, env, dir + "/out", dir + "/err", dir);
    EXPECT_EQ(finish(program, 60s), 255);
    EXPECT_EQ(read_file(dir + "/out"),
              "Graphics error: Graphics not initialized (use 'initgraph')\n");
    EXPECT_NE(read_file(dir + "/err"), "");
    fs::remove_all(dir);
}

} // namespace
