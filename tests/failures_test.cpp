// What can fail while the program runs, and how each failure ends: every
// help file missing, empty, huge, a folder or unreadable; no audio device
// for the real program in a real window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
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

#include "support/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The user the program runs as when the tests run as root, for whom a file
// without permissions can still be read.
constexpr uid_t nobody = 65534;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct child_run {
    int status = -1; // exit status, 128 + signal when killed
    std::string out, err;
};

struct launch {
    std::vector<std::string> args;
    std::string cwd;
    std::vector<std::pair<std::string, std::string>> set_env;
    std::vector<std::string> unset_env;
    bool as_nobody = false;
};

// Starts a program with its output and errors going to files in `files`.
pid_t start(const launch& l, const std::string& files, int keep_fd = -1) {
    std::vector<char*> argv;
    for (const auto& a : l.args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::string out = files + "/out.txt", err = files + "/err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int in = open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0) {
            _exit(127);
        }
        dup2(o, 1);
        dup2(e, 2);
        dup2(in, 0);
        if (keep_fd >= 0) {
            fcntl(keep_fd, F_SETFD, 0);
        }
        for (const auto& name : l.unset_env) {
            unsetenv(name.c_str());
        }
        for (const auto& [name, value] : l.set_env) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (l.as_nobody &&
            (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(126);
        }
        if (!l.cwd.empty() && chdir(l.cwd.c_str()) != 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for a child, killing it past the limit.
int finish(pid_t pid, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

child_run run_to_end(const launch& l, std::chrono::seconds limit = 120s) {
    std::string files = make_temp_dir();
    chmod(files.c_str(), 0777);
    child_run r;
    r.status = finish(start(l, files), limit);
    r.out = read_file(files + "/out.txt");
    r.err = read_file(files + "/err.txt");
    fs::remove_all(files);
    return r;
}

bool checker_report(const std::string& err) {
    return err.find("ERROR: AddressSanitizer") != std::string::npos ||
           err.find("LeakSanitizer") != std::string::npos ||
           err.find("runtime error") != std::string::npos;
}

// --- help files ---

const char* const help_names[4] = {"intro.hlp", "general.hlp", "faq.hlp", "about.hlp"};

std::string shipped(const std::string& name) {
    return read_file(std::string(CURVANA_SOURCE_DIR) + "/help/" + name);
}

// Words, tabs, colour codes and line feeds, `size` characters in all.
std::string text_of_size(size_t size) {
    const std::string line = "Words and ~12~more words,\tthen a tab and a line feed.\n";
    std::string text;
    text.reserve(size + line.size());
    while (text.size() < size) {
        text += line;
    }
    text.resize(size);
    return text;
}

enum class state { missing, bytes, folder, unreadable };

struct help_case {
    const char* name;
    state how;
    std::string bytes;
    bool message; // "Cannot open file NAME" on the standard output
    bool body;    // the topic shows a text
};

// A folder holding a copy of the replay tool and the shipped help files but
// `name`, which is in the given state; open to the unprivileged user.
std::string folder_for(const help_case& c, const std::string& name) {
    std::string dir = make_temp_dir();
    chmod(dir.c_str(), 0777);
    fs::copy_file(CURVANA_REPLAY, dir + "/curvana-replay");
    chmod((dir + "/curvana-replay").c_str(), 0755);
    for (const char* other : help_names) {
        if (name != other) {
            write_file(dir + "/" + other, shipped(other));
        }
    }
    std::string path = dir + "/" + name;
    if (c.how == state::bytes || c.how == state::unreadable) {
        write_file(path, c.how == state::bytes ? c.bytes : shipped(name));
    }
    if (c.how == state::folder) {
        fs::create_directory(path);
    }
    if (c.how == state::unreadable) {
        chmod(path.c_str(), 0);
    }
    return dir;
}

// Runs the copied replay tool in its own folder, so that no other copy of
// the help files lies beside it or in the current folder.
child_run replay_in(const std::string& dir, const std::string& keys, const std::string& dump) {
    launch l;
    l.args = {dir + "/curvana-replay", "--keys", keys, "--dump", dump};
    l.cwd = dir;
    l.as_nobody = geteuid() == 0;
    return run_to_end(l);
}

TEST(Failures, EveryHelpFileMissingEmptyHugeAFolderOrUnreadable) {
    const help_case cases[] = {
        {"missing", state::missing, "", true, false},
        {"empty", state::bytes, "", false, false},
        {"just over 32,767 characters", state::bytes, text_of_size(32768), false, true},
        {"5 MB", state::bytes, text_of_size(5u << 20), false, true},
        {"a folder", state::folder, "", true, false},
        {"without read permission", state::unreadable, "", true, false},
    };
    for (const auto& c : cases) {
        for (int topic = 0; topic < 4; ++topic) {
            const std::string name = help_names[topic];
            SCOPED_TRACE(name + " " + c.name);
            const std::string dir = folder_for(c, name);
            const std::string message = c.message ? "Cannot open file " + name : "";
            const std::string digit(1, static_cast<char>('1' + topic));

            // The topic screen: its title and rule, and the body if any.
            const std::string dump = dir + "/topic.dump";
            child_run shown = replay_in(dir, "<F1>" + digit, dump);
            EXPECT_EQ(shown.status, 100) << shown.err;
            EXPECT_EQ(shown.out, message);
            EXPECT_FALSE(checker_report(shown.err)) << shown.err;
            const std::string bytes = read_file(dump);
            const picture p(bytes.begin(), bytes.end());
            ASSERT_EQ(p.size(), static_cast<size_t>(640 * 480));
            EXPECT_GT(count_colour(p, 0, 0, 639, 479, 6), 640 * 480 / 2) << "brown background";
            EXPECT_GT(count_colour(p, 0, 0, 44, 479, 7), 1500) << "title and rule";
            // Stars are of every colour, yellow too; a body brings thousands.
            const int yellow = count_colour(p, 100, 0, 639, 479, 14);
            if (c.body) {
                EXPECT_GT(yellow, 3000);
            } else {
                EXPECT_LT(yellow, 200);
            }

            // And the program goes on: back to the help menu, the main menu
            // and out.
            child_run ended = replay_in(dir, "<F1>" + digit + "a<Esc><Esc>", dump);
            EXPECT_EQ(ended.status, 0) << ended.err;
            EXPECT_EQ(ended.out, message);
            EXPECT_FALSE(checker_report(ended.err)) << ended.err;
            fs::remove_all(dir);
        }
    }
}

// --- no audio device ---

bool on_path(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A private X server; returns its display, empty when it did not start.
std::string start_xvfb(pid_t& server) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return "";
    }
    std::string files = make_temp_dir();
    launch l;
    l.args = {"Xvfb",      "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24",
              "-nolisten", "tcp"};
    server = start(l, files, fds[1]);
    close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) {
            continue;
        }
        char ch;
        if (read(fds[0], &ch, 1) <= 0 || ch == '\n') {
            break;
        }
        number += ch;
    }
    close(fds[0]);
    fs::remove_all(files);
    return number.empty() ? "" : ":" + number;
}

TEST(Failures, WithoutAnAudioDeviceTheRealProgramBeepsSilentlyAndGoesOn) {
    if (!on_path("Xvfb") || !on_path("xdotool")) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    pid_t server = -1;
    const std::string display = start_xvfb(server);
    ASSERT_FALSE(display.empty()) << "Xvfb did not report a display";

    const std::string dir = make_temp_dir();
    launch program;
    program.args = {CURVANA_PROGRAM};
    program.cwd = dir;
    // The X libraries keep memory to the end; leaks are not looked for here.
    program.set_env = {{"DISPLAY", display},
                       {"SDL_AUDIODRIVER", "curvana-no-such-driver"},
                       {"ASAN_OPTIONS", "detect_leaks=0"}};
    program.unset_env = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    const pid_t pid = start(program, dir);

    launch search;
    search.args = {"xdotool", "search", "--sync", "--name", "Curvana"};
    search.set_env = {{"DISPLAY", display}};
    const std::string found_files = make_temp_dir();
    finish(start(search, found_files), 60s);
    const std::string found = read_file(found_files + "/out.txt");
    const std::string window = found.substr(0, found.find('\n'));
    fs::remove_all(found_files);
    EXPECT_FALSE(window.empty()) << "no window: " << read_file(dir + "/err.txt");

    // Each kind of beep: New Graph's chooser moves (800 Hz), the entry refuses
    // both bytes of an arrow (600 Hz), the menu moves (750 Hz). The window is
    // still there for every key, and the program still runs after them.
    if (!window.empty()) {
        launch keys;
        keys.args = {"xdotool", "key",  "--window", window, "--delay", "100",
                     "Return",  "Down", "Return",   "Up",   "Return",  "Down"};
        keys.set_env = {{"DISPLAY", display}};
        const child_run sent = run_to_end(keys, 60s);
        EXPECT_EQ(sent.status, 0) << sent.err;
        std::this_thread::sleep_for(500ms);
        int ignored = 0;
        EXPECT_EQ(waitpid(pid, &ignored, WNOHANG), 0) << "the program has ended";
        // The window is gone before the key is let go: that error is the
        // program ending, as it should.
        keys.args = {"xdotool", "key", "--window", window, "Escape"};
        run_to_end(keys, 60s);
    }
    const int status = finish(pid, 60s);
    EXPECT_EQ(status, 0) << read_file(dir + "/err.txt");
    EXPECT_EQ(read_file(dir + "/out.txt"), "");
    EXPECT_FALSE(checker_report(read_file(dir + "/err.txt"))) << read_file(dir + "/err.txt");

    kill(server, SIGTERM);
    finish(server, 10s);
    fs::remove_all(dir);
}

} // namespace
