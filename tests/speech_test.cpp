// Speech: the real program started with --speak, in a window under a
// private Xvfb server, its speech pointed (by SPEECHD_ADDRESS) at a socket
// this test listens on. A small server there answers the commands as the
// speech service would and records what it is asked to speak: exactly the
// status line's messages of a short journey, in order. With nothing
// listening, or a service that falls silent, answers slowly or wrongly or
// closes, the program says at most once on standard error that speech is
// off and runs the journey as the replay tool does, never held up: Esc ends
// it with status 0 and SIGTERM within a second with 143.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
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
#include "plot/trace_help.h"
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
    {{"Return"}, "<Enter>", {trace_keys_text}},
    {{"Right", "Right"}, "<Right><Right>", {"y1   x = 0.1   y = 0.01", "y1   x = 0.2   y = 0.04"}},
    {{"alt+c"}, "<Alt+C>", {"High contrast on"}},
    {{"alt+c"}, "<Alt+C>", {"High contrast off"}},
    {{"Escape"}, "<Esc>", {menu_hint}},
};

// How the stand-in service misbehaves.
enum class fault {
    none,
    silent_from_start,    // takes the connection, never answers
    silent_after_one,     // answers the first message, then nothing
    slow,                 // every reply a second late
    bad_reply_after_four, // "2" to the fifth SPEAK
    garbage_at_start,     // bytes of no reply to the first command
    closes_mid_message,   // closes the connection while a message comes
};

// A stand-in for the speech service on a Unix socket: one client at a time,
// each command answered with the reply a client waits for, and the text of
// every SPEAK kept.
struct speech_server {
    fault how = fault::none;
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

    // Waits until the last text heard is `text`, after at least n in all.
    bool wait_for_last(const std::string& text, size_t n, std::chrono::seconds limit) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, limit,
                                [&] { return spoken.size() >= n && spoken.back() == text; });
    }

    size_t heard() {
        std::lock_guard<std::mutex> g(lock);
        return spoken.size();
    }

    // Whether the service still answers, given what it has heard.
    bool answering(bool first_command) {
        switch (how) {
        case fault::silent_from_start:
            return false;
        case fault::silent_after_one:
            return first_command || heard() < 2;
        default:
            return true;
        }
    }

    void reply(int client, const char* text) {
        if (how == fault::slow) {
            std::this_thread::sleep_for(1s); // the service's own slowness
        }
        const std::string line = std::string(text) + "\r\n";
        (void)!send(client, line.data(), line.size(), MSG_NOSIGNAL);
    }

    // Reads lines ending in CR LF and answers them until the client goes.
    void talk(int client) {
        std::string pending, message;
        bool in_text = false;
        bool named = false;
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
                const bool first_command = !named;
                named = true;
                if (how == fault::garbage_at_start && first_command) {
                    const char junk[] = "\x17\xe2\x9c\x93 hello\r\n";
                    (void)!send(client, junk, sizeof junk - 1, MSG_NOSIGNAL);
                    continue;
                }
                if (!answering(first_command)) {
                    continue;
                }
                if (in_text) {
                    if (line == ".") {
                        in_text = false;
                        {
                            std::lock_guard<std::mutex> g(lock);
                            spoken.push_back(message);
                        }
                        changed.notify_all();
                        reply(client, "225-1\r\n225 OK MESSAGE QUEUED");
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
                } else if (upper == "SPEAK" && how == fault::bad_reply_after_four && heard() == 4) {
                    reply(client, "2");
                } else if (upper == "SPEAK") {
                    in_text = true;
                    message.clear();
                    reply(client, "230 OK RECEIVING DATA");
                    if (how == fault::closes_mid_message && heard() == 1) {
                        return;
                    }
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
    EXPECT_TRUE(window_ready(p.window, p.env, dir)) << read_whole_file(dir + "/program.err");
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

// --- a service that misbehaves ---

struct fault_case {
    const char* name;
    fault how;
    const char* off; // the line on standard error; "" for none, nullptr: either
};

std::ostream& operator<<(std::ostream& os, const fault_case& c) {
    return os << c.name;
}

const char* const no_answer = "curvana: speech is off: the speech service did not answer in time\n";

const fault_case fault_cases[] = {
    {"SilentFromTheStart", fault::silent_from_start, no_answer},
    {"SilentAfterOneMessage", fault::silent_after_one, no_answer},
    // A second is within what the service is given, or past it on a
    // loaded machine: either way nothing waits for it.
    {"OneSecondPerReply", fault::slow, nullptr},
    {"BadReplyAfterFourMessages", fault::bad_reply_after_four,
     "curvana: speech is off: the speech service answered wrongly\n"},
    {"GarbageAtTheStart", fault::garbage_at_start,
     "curvana: speech is off: the speech service answered wrongly\n"},
    {"ClosingMidMessage", fault::closes_mid_message,
     "curvana: speech is off: the speech service closed the connection\n"},
};

// New Graph, x2, Enter, Trace, 20 steps right, Esc back to the menu.
std::vector<std::string> short_journey_keys() {
    std::vector<std::string> keys = {"Return", "Return", "x", "2", "Return", "t", "Return"};
    keys.insert(keys.end(), 20, "Right");
    keys.push_back("Escape");
    return keys;
}

const char* const short_journey_script = "<Enter><Enter>x2<Enter>t<Enter>"
                                         "<Right><Right><Right><Right><Right><Right><Right>"
                                         "<Right><Right><Right><Right><Right><Right><Right>"
                                         "<Right><Right><Right><Right><Right><Right><Esc>";

// Captures the window until two in a row show the picture or the time is
// up; the differing pixels of the last capture.
size_t settle_on(const speaking_program& p, const picture& want, std::chrono::seconds limit,
                 const std::string& dir) {
    const std::vector<blink_pixel> blink = blinking(stop{.col = 0, .row = 0});
    auto deadline = std::chrono::steady_clock::now() + limit;
    size_t diff = want.size();
    int agreeing = 0;
    while (agreeing < 2 && std::chrono::steady_clock::now() < deadline) {
        diff = differences(capture_window(p.window, p.env, dir), want, blink);
        agreeing = diff == 0 ? agreeing + 1 : 0;
    }
    return diff;
}

class SpeechFault : public testing::TestWithParam<fault_case> {};

TEST_P(SpeechFault, NeverHoldsTheProgramAndEndsOnEscOrSigterm) {
    if (!have_tools()) {
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    }
    const fault_case& c = GetParam();
    const replay_run start = run_replay("");
    const replay_run end = run_replay(short_journey_script);
    ASSERT_EQ(start.status, 100) << start.err;
    ASSERT_EQ(end.status, 100) << end.err;
    const std::string dir = make_temp_dir();
    xserver x = start_xvfb();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not report a display";
    speech_server server;
    server.how = c.how;
    EXPECT_TRUE(server.start(dir + "/speechd.sock")) << std::strerror(errno);

    // The journey: the first screen, then the replay's screen a few seconds
    // after the keys, then Esc.
    speaking_program p = start_speaking(x, dir, dir + "/speechd.sock");
    if (!p.window.empty()) {
        EXPECT_EQ(settle_on(p, start.screen, 20s, dir), 0u) << "the first screen";
        send_keys(p.window, short_journey_keys(), p.env, dir);
        EXPECT_EQ(settle_on(p, end.screen, 10s, dir), 0u) << "the journey's screen";
        if (c.how == fault::slow) {
            // A slow service hears the newest message soon, the older ones
            // dropped: speaking them all would take a minute.
            EXPECT_TRUE(server.wait_for_last(menu_hint, 2, 20s))
                << testing::PrintToString(server.texts());
        }
        if (c.off != nullptr && *c.off != 0) {
            // The service's second runs out on its own time: wait for it.
            auto deadline = std::chrono::steady_clock::now() + 20s;
            while (read_whole_file(dir + "/program.err").empty() &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(20ms);
            }
        }
        send_keys(p.window, {"Escape"}, p.env, dir);
    }
    EXPECT_EQ(finish_child(p.proc, 20s), 0) << read_whole_file(dir + "/program.err");
    std::string err = read_whole_file(dir + "/program.err");
    if (c.off != nullptr) {
        EXPECT_EQ(err, c.off);
    } else {
        EXPECT_TRUE(err.empty() || err == no_answer) << err;
    }

    // SIGTERM while the service is being waited on.
    speaking_program q = start_speaking(x, dir, dir + "/speechd.sock");
    if (!q.window.empty()) {
        send_keys(q.window, {"Return", "Return", "x"}, q.env, dir);
        kill(q.proc.pid, SIGTERM);
        EXPECT_EQ(finish_child(q.proc, 1s), 128 + SIGTERM);
    } else {
        finish_child(q.proc, 0ms);
    }
    server.finish();
    stop_xvfb(x);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Service, SpeechFault, testing::ValuesIn(fault_cases),
                         [](const testing::TestParamInfo<fault_case>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
