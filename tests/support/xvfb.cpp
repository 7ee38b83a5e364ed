// Test support for the real program: child processes, a private Xvfb
// server, keys sent to a window and pictures taken of it.
#include "support/xvfb.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/device.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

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

} // namespace

child start_child(const std::vector<std::string>& args, const env_change& env,
                  const std::string& out, const std::string& err, const std::string& cwd,
                  int keep_fd) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // Closed by the exec: reading it to its end waits for the exec.
    int exec_pipe[2];
    if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
        return {};
    }
    child c;
    c.pid = fork();
    if (c.pid == 0) {
        close(exec_pipe[0]);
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
        constexpr uid_t nobody = 65534;
        if (env.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(126);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(exec_pipe[1]);
    char ignored;
    while (c.pid > 0 && read(exec_pipe[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    close(exec_pipe[0]);
    return c;
}

int finish_child(child& c, std::chrono::milliseconds limit) {
    if (c.pid <= 0) {
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) {
            break;
        }
        if (r < 0 && errno != EINTR) {
            c.pid = -1;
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

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string output_of(const std::vector<std::string>& args, const env_change& env,
                      const std::string& dir, int& status) {
    std::string out = dir + "/cmd.out";
    child c = start_child(args, env, out, "");
    status = finish_child(c, 60s);
    return read_whole_file(out);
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

xserver start_xvfb() {
    xserver x;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return x;
    }
    x.proc = start_child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                          "640x480x24", "-nolisten", "tcp"},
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
        finish_child(x.proc, 10s);
    }
}

env_change program_env(const xserver& x, const std::string& audio_driver) {
    return {{{"DISPLAY", x.display},
             {"SDL_AUDIODRIVER", audio_driver},
             {"ASAN_OPTIONS", "detect_leaks=0"}},
            {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
}

void copy_help_files_to(const std::string& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(CURVANA_BUILD_DIR, ec)) {
        if (entry.path().extension() == ".hlp") {
            fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
        }
    }
}

std::string find_window(const env_change& env, const std::string& dir) {
    int status = 0;
    std::string found =
        output_of({"xdotool", "search", "--sync", "--name", "Curvana"}, env, dir, status);
    return found.substr(0, found.find('\n'));
}

void send_keys(const std::string& window, const std::vector<std::string>& keys,
               const env_change& env, const std::string& dir) {
    std::vector<std::string> args = {"xdotool", "key", "--window", window};
    args.insert(args.end(), keys.begin(), keys.end());
    int status = 0;
    output_of(args, env, dir, status);
}

std::vector<int> capture_window(const std::string& window, const env_change& env,
                                const std::string& dir) {
    int status = 0;
    return picture_from_xwd(output_of({"xwd", "-id", window, "-silent"}, env, dir, status));
}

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

picture as_picture(const std::vector<int>& shown) {
    picture p(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        p[i] = static_cast<unsigned char>(shown[i] < 0 ? 13 : shown[i]);
    }
    return p;
}
