// Speech: the real program started with --speak, in a window under a
// private Xvfb server, with speech-dispatcher's client library pointed (by
// SPEECHD_ADDRESS) at a socket this test listens on. A small server there
// answers the client's commands as the speech service would and records
// what it is asked to speak: exactly the status line's messages of a short
// journey, in order. With nothing listening the program says once on
// standard error that speech is off and runs the journey as the replay tool
// does.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/device.h"
#include "support/harness.h"
#include "support/journey.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const menu_hint =
    "Press here to Enter and Graph a New equation or Edit an existing one.";

// One step of the journey: keys sent to the window, and the messages the
// status line shows for them.
struct speech_step {
    std::vector<std::string> keys;
    std::string script;
    std::vector<std::string> said;
};

const std::vector<speech_step> steps = {
    {{}, "", {menu_hint}},
    {{"Return"},
     "<Enter>",
     {"Use Arrow Keys to select a field, then press ENTER to type in the equation."}},
    {{"Return"},
     "<Enter>",
     {"Type the equation as you would write it, without any special characters."}},
    {{"x", "2", "Return"}, "x2<Enter>", {"Graphing...", "Plotting points...", menu_hint}},
    {{"t"}, "t", {"Use Arrow Keys to select an equation. Press ENTER to trace it."}},
    {{"Return"}, "<Enter>", {"y1   x = 0   y = 0"}},
    {{"Right", "Right"}, "<Right><Right>", {"y1   x = 0.1   y = 0.01", "y1   x = 0.2   y = 0.04"}},
    {{"alt+c"}, "<Alt+C>", {"High contrast on"}},
    {{"alt+c"}, "<Alt+C>", {"High contrast off"}},
    {{"Escape"}, "<Esc>", {menu_hint}},
};

// A stand-in for the speech service on a Unix socket: one client at a time,
// each command answered with the reply the client library waits for, and
// the text of every SPEAK kept.
struct speech_server {
    std::string path;
    int listener = -1;
    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> spoken;
    bool stop = false; // the test is done

    bool start(const std::string& socket_path) {
        path = socket_path;
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (listener < 0 || path.size() >= sizeof addr.sun_path) {
            return false;
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listener, 4) != 0) {
            return false;
        }
        worker = std::thread([this] { serve(); });
        return true;
    }

    void finish() {
        {
            std::lock_guard<std::mutex> g(lock);
            stop = true;
        }
        if (worker.joinable()) {
            worker.join();
        }
        close(listener);
        fs::remove(path);
    }

    bool stopping() {
        std::lock_guard<std::mutex> g(lock);
        return stop;
    }

    // Waits (a slow machine gets a long while) until n texts were spoken.
    bool wait_for(size_t n) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, 90s, [&] { return spoken.size() >= n; });
    }

    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> g(lock);
        return spoken;
    }

    // Waits for input on fd, a tenth of a second at a time, until the test
    // is done; false then.
    bool readable(int fd) {
        while (!stopping()) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                return true;
            }
        }
        return false;
    }

    void serve() {
        while (readable(listener)) {
            const int client = accept(listener, nullptr, nullptr);
            if (client >= 0) {
                talk(client);
                close(client);
            }
        }
    }

    static void reply(int client, const char* text) {
        const std::string line = std::string(text) + "\r\n";
        (void)!write(client, line.data(), line.size());
    }

    // Reads lines ending in CR LF and answers them until the client goes.
    void talk(int client) {
        std::string pending, message;
        bool in_text = false;
        char buf[4096];
        while (readable(client)) {
            const ssize_t n = read(client, buf, sizeof buf);
            if (n <= 0) {
                return;
            }
            pending.append(buf, static_cast<size_t>(n));
            size_t end = 0;
            while ((end = pending.find("\r\n")) != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                if (in_text) {
                    if (line == ".") {
                        in_text = false;
                        {
                            std::lock_guard<std::mutex> g(lock);
                            spoken.push_back(message);
                        }
                        changed.notify_all();
                        reply(client, "225-1");
                        reply(client, "225 OK MESSAGE QUEUED");
                    } else {
                        // A leading dot is doubled on the wire.
                        message += line.rfind("..", 0) == 0 ? line.substr(1) : line;
                    }
                    continue;
                }
                std::string upper = line;
                for (char& c : upper) {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
                // QUIT is the one command answered by closing; a client may
                // also just close its end.
                if (upper.rfind("SET SELF CLIENT_NAME", 0) == 0) {
                    reply(client, "208 OK CLIENT NAME SET");
                } else if (upper.rfind("SET SELF PRIORITY", 0) == 0) {
                    reply(client, "202 OK PRIORITY SET");
                } else if (upper == "SPEAK") {
                    in_text = true;
                    message.clear();
                    reply(client, "230 OK RECEIVING DATA");
                } else if (upper == "QUIT") {
                    reply(client, "231 HAPPY HACKING");
                    return;
                } else {
                    reply(client, "300 ERR UNKNOWN COMMAND");
                }
            }
        }
    }
};

bool have_tools() {
    return on_path("Xvfb") && on_path("xdotool") && on_path("xwd");
}

// The real program with --speak on the server, in dir, its speech client
// pointed at the socket, and its window (empty when none appeared).
struct speaking_program {
    env_change env;
    child proc;
    std::string window;
};

speaking_program start_speaking(const xserver& x, const std::string& dir,
                                const std::string& socket) {
    copy_help_files_to(dir);
    speaking_program p;
    p.env = program_env(x, "dummy");
    p.env.set.push_back({"SPEECHD_ADDRESS", "unix_socket:" + socket});
    p.proc = start_child({CURVANA_PROGRAM, "--speak"}, p.env, dir + "/program.out",
                         dir + "/program.err", dir);
    p.window = find_window(p.env, dir);
    EXPECT_FALSE(p.window.empty()) << "no window: " << read_whole_file(dir + "/program.err");
    return p;
}

TEST(Speech, TheServiceHearsExactlyTheStatusLineMessagesInOrder) {
    if (!have_tools()) {
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    }
    const std::string dir = make_temp_dir();
    xserver x = start_xvfb();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not report a display";
    // No ASSERT from here on: the program, the servers and the thread are
    // always stopped.
    speech_server server;
    const bool listening = server.start(dir + "/speechd.sock");
    EXPECT_TRUE(listening) << std::strerror(errno);
    speaking_program p = start_speaking(x, dir, dir + "/speechd.sock");
    std::vector<std::string> expected;
    bool on_track = listening && !p.window.empty();
    for (const speech_step& s : steps) {
        if (!on_track) {
            break;
        }
        if (!s.keys.empty()) {
            send_keys(p.window, s.keys, p.env, dir);
        }
        expected.insert(expected.end(), s.said.begin(), s.said.end());
        on_track = server.wait_for(expected.size());
        EXPECT_TRUE(on_track) << "after " << s.script << ", heard so far:\n"
                              << testing::PrintToString(server.texts());
    }
    if (on_track) {
        send_keys(p.window, {"Escape"}, p.env, dir);
        EXPECT_EQ(finish_child(p.proc, 60s), 0) << read_whole_file(dir + "/program.err");
    } else {
        finish_child(p.proc, 0ms);
    }
    EXPECT_EQ(server.texts(), expected);
    EXPECT_EQ(read_whole_file(dir + "/program.err").find("speech is off"), std::string::npos);
    server.finish();
    stop_xvfb(x);
    fs::remove_all(dir);
}

TEST(Speech, WithNothingListeningSpeechIsOffAndTheJourneyRunsUnchanged) {
    if (!have_tools()) {
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    }
    std::string script;
    for (const speech_step& s : steps) {
        script += s.script;
    }
    const replay_run replay = run_replay(script);
    ASSERT_EQ(replay.status, 100) << replay.err;
    stop at_end;
    at_end.col = 0;
    at_end.row = 0;
    const std::vector<blink_pixel> blink = blinking(at_end);

    const std::string dir = make_temp_dir();
    xserver x = start_xvfb();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not report a display";
    speaking_program p = start_speaking(x, dir, dir + "/nobody-listens.sock");
    size_t diff = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT;
    if (!p.window.empty()) {
        for (const speech_step& s : steps) {
            if (!s.keys.empty()) {
                send_keys(p.window, s.keys, p.env, dir);
            }
        }
        // Settled when two captures in a row show the replay's picture.
        auto deadline = std::chrono::steady_clock::now() + 90s;
        int agreeing = 0;
        while (agreeing < 2 && std::chrono::steady_clock::now() < deadline) {
            diff = differences(capture_window(p.window, p.env, dir), replay.screen, blink);
            agreeing = diff == 0 ? agreeing + 1 : 0;
            if (diff != 0) {
                std::this_thread::sleep_for(50ms);
            }
        }
        send_keys(p.window, {"Escape"}, p.env, dir);
        EXPECT_EQ(finish_child(p.proc, 60s), 0) << read_whole_file(dir + "/program.err");
    } else {
        finish_child(p.proc, 0ms);
    }
    EXPECT_EQ(diff, 0u);
    EXPECT_EQ(read_whole_file(dir + "/program.err"),
              "curvana: speech is off: no speech service answers\n");
    EXPECT_EQ(read_whole_file(dir + "/program.out"), "");
    stop_xvfb(x);
    fs::remove_all(dir);
}

} // namespace
