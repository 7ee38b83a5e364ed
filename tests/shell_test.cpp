// The program as a whole: the main screen it builds, the ways it ends, and
// rebuilds that cost no memory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "shell/status.h"
#include "support/harness.h"

namespace {

std::set<int> colours_in(const picture& p, int left, int top, int right, int bottom) {
    std::set<int> seen;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            seen.insert(at(p, x, y));
        }
    }
    return seen;
}

struct measured_run {
    int status = -1;
    long peak_kib = -1;
};

// A replay run in a child process of its own, so that its peak resident
// memory is not mixed with earlier runs, on a main stack of stack_kib KiB.
measured_run measured_replay(const std::string& keys, long stack_kib) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Freed memory held back by the address checker would blur what the
        // program itself keeps.
        std::string asan = "quarantine_size_mb=0";
        if (const char* old = std::getenv("ASAN_OPTIONS")) {
            asan = std::string(old) + ":" + asan;
        }
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        rlimit stack{rlim_t(stack_kib) * 1024, rlim_t(stack_kib) * 1024};
        setrlimit(RLIMIT_STACK, &stack);
        measured_run m;
        m.status = run_replay(keys).status;
        rusage ru{};
        getrusage(RUSAGE_CHILDREN, &ru);
        m.peak_kib = ru.ru_maxrss;
        if (write(fds[1], &m, sizeof m) != sizeof m) {
            _exit(1);
        }
        _exit(0);
    }
    close(fds[1]);
    measured_run m;
    if (read(fds[0], &m, sizeof m) != sizeof m) {
        m = {};
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return m;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

} // namespace

TEST(MainScreen, StatusLineAndF1HintAtStart) {
    replay_run r = run_replay("");
    ASSERT_EQ(r.status, 100) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.screen.size(), size_t(640 * 480));

    // The status bar shows the hint of "New Graph", the selected cell.
    open_screen();
    quick_help_draw();
    quick_help("Press here to Enter and Graph a New equation or Edit an existing one.");
    picture want = shown_screen();
    for (int y = 425; y <= 451; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(at(r.screen, x, y), at(want, x, y)) << x << "," << y;
        }
    }

    // "Press F1 for HELP" in 8 x 8 characters from x = 500, "F1" and "HELP"
    // white, the rest light grey, nothing else at the top right.
    EXPECT_EQ(colours_in(r.screen, 500, 0, 547, 7), (std::set<int>{0, 7}));  // "Press "
    EXPECT_EQ(colours_in(r.screen, 548, 0, 563, 7), (std::set<int>{0, 15})); // "F1"
    EXPECT_EQ(colours_in(r.screen, 564, 0, 571, 7), (std::set<int>{0}));     // " "
    EXPECT_EQ(colours_in(r.screen, 572, 0, 595, 7), (std::set<int>{0, 7}));  // "for"
    EXPECT_EQ(colours_in(r.screen, 596, 0, 603, 7), (std::set<int>{0}));     // " "
    EXPECT_EQ(colours_in(r.screen, 604, 0, 635, 7), (std::set<int>{0, 15})); // "HELP"
    EXPECT_EQ(colours_in(r.screen, 470, 0, 499, 7), (std::set<int>{0}));
    EXPECT_EQ(colours_in(r.screen, 636, 0, 639, 7), (std::set<int>{0}));
    EXPECT_EQ(colours_in(r.screen, 470, 8, 639, 12), (std::set<int>{0}));
    EXPECT_GT(count_colour(r.screen, 500, 0, 501, 7, 7), 0); // "P" starts the hint
}

TEST(MainScreen, EscEndsTheProgramWithStatusZero) {
    for (const char* keys : {"<Esc>", "<Down><Right><Esc>", "<F5><Esc>"}) {
        replay_run r = run_replay(keys);
        EXPECT_EQ(r.status, 0) << keys << "\n" << r.err;
        EXPECT_EQ(r.out, "") << keys;
    }
}

TEST(MainScreen, NoDisplayEndsWithTheGraphicsError) {
    std::string dir = make_temp_dir();
    std::string cmd = "cd '" + dir +
                      "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "
                      "ASAN_OPTIONS=detect_leaks=0 '" CURVANA_PROGRAM "' 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, f)) {
        out.append(buf, n);
    }
    int status = pclose(f);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(out.rfind("Graphics error: Graphics not initialized (use 'initgraph')", 0), 0u)
        << out;
}

TEST(MainScreen, ThousandsOfRebuildsUseNoMoreMemoryThanAFew) {
    // Scripts of the same length; off-table moves do nothing at all. Nested
    // rebuilds would overflow the small stack; kept heap would show in the
    // peak.
    measured_run few = measured_replay(repeat("<F5>", 10) + repeat("<Up>", 2990), 256);
    measured_run many = measured_replay(repeat("<F5>", 3000), 256);
    EXPECT_EQ(few.status, 100);
    EXPECT_EQ(many.status, 100);
    EXPECT_LE(many.peak_kib, few.peak_kib + 1024)
        << few.peak_kib << " KiB after 10 rebuilds, " << many.peak_kib << " KiB after 3000";
}
