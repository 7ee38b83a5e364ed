// The window device's speech: announced messages go to the desktop's speech
// service (speech-dispatcher), once --speak asked for it.
//
// The program never talks to the service itself. announce() puts the
// message into a small queue and returns; a thread of the device's own
// speaks the queue to the service over its socket in the service's plain
// text protocol (SSIP), with a client of our own rather than the service's
// client library, whose fatal-error path ends the whole process from inside
// a call. Here a service that does not answer within about a second, answers
// wrongly or closes only ends that thread: one line on standard error says
// so, and the program goes on as without --speak.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/devices/console.h"
#include "platform/devices/speech.h"

extern char** environ;

namespace {

// The newest messages kept for the service; an older one is dropped when a
// new one comes to a full queue.
constexpr int queue_size = 8;
constexpr int text_size = 512;
// A kept message this old is out of date once a newer one waits behind it
// (a Trace reading the pointer has moved on from): it is dropped unspoken.
constexpr long long stale_ns = 1'000'000'000;
// How long the service has for each reply: about a second, with room for
// a loaded machine.
constexpr int reply_ms = 1500;

struct queued_message {
    char text[text_size];
    long long at; // when announce() queued it, CLOCK_MONOTONIC ns
};

// What announce() and the speaking thread share, under `lock`. Nothing here
// has a destructor: the thread may still run while the process ends.
struct speech_state {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    bool on = false;
    int wake[2] = {-1, -1}; // a byte on it: a message was queued
    queued_message queue[queue_size]{};
    int first = 0;
    int count = 0;
};
speech_state speech;

// The connection's own state, the speaking thread's alone.
struct client_state {
    int fd = -1;
    char in[1024]{};
    int in_count = 0;
};
client_state client;

long long now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// One line on standard error in one write, past stdio's locks, which the
// program's own exit may hold.
void say_off(const char* why) {
    char line[256];
    int n = std::snprintf(line, sizeof line, "curvana: speech is off: %s\n", why);
    if (n > 0) {
        [[maybe_unused]] ssize_t w =
            write(STDERR_FILENO, line, static_cast<size_t>(n < 256 ? n : 255));
    }
}

// Turns speech off for good: announce() drops everything from now on.
void speech_off(const char* why) {
    pthread_mutex_lock(&speech.lock);
    speech.on = false;
    speech.count = 0;
    pthread_mutex_unlock(&speech.lock);
    if (client.fd >= 0) {
        close(client.fd);
        client.fd = -1;
    }
    say_off(why);
}

// --- the connection ---

enum talk_result { TALK_OK, TALK_SLOW, TALK_WRONG, TALK_CLOSED };

const char* why_off(talk_result r) {
    switch (r) {
    case TALK_SLOW:
        return "the speech service did not answer in time";
    case TALK_WRONG:
        return "the speech service answered wrongly";
    default:
        return "the speech service closed the connection";
    }
}

// Waits for the socket until `deadline` (ns); false when it did not come.
bool wait_socket(short events, long long deadline) {
    for (;;) {
        long long left = deadline - now_ns();
        if (left <= 0) {
            return false;
        }
        pollfd p{client.fd, events, 0};
        int ms = static_cast<int>((left + 999'999) / 1'000'000);
        int n = poll(&p, 1, ms);
        if (n > 0) {
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

talk_result send_all(const char* bytes, size_t n) {
    long long deadline = now_ns() + static_cast<long long>(reply_ms) * 1'000'000;
    while (n > 0) {
        ssize_t w = send(client.fd, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            bytes += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_socket(POLLOUT, deadline)) {
                return TALK_SLOW;
            }
        } else {
            return TALK_CLOSED;
        }
    }
    return TALK_OK;
}

// Takes one line (without its CR LF) off the front of what has been read,
// into `line`; false when no whole line is there yet.
bool take_line(char* line, int line_size) {
    for (int i = 0; i + 1 < client.in_count; ++i) {
        if (client.in[i] == '\r' && client.in[i + 1] == '\n') {
            int kept = i < line_size - 1 ? i : line_size - 1;
            std::memcpy(line, client.in, static_cast<size_t>(kept));
            line[kept] = 0;
            client.in_count -= i + 2;
            std::memmove(client.in, client.in + i + 2, static_cast<size_t>(client.in_count));
            return true;
        }
    }
    return false;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether what has been read so far can no longer begin a reply line: every
// line starts with three digits and a blank or a dash.
bool begins_wrongly() {
    for (int i = 0; i < client.in_count && i < 4; ++i) {
        char c = client.in[i];
        if (i < 3 ? !is_digit(c) : c != ' ' && c != '-') {
            return true;
        }
    }
    return false;
}

talk_result read_line(char* line, int line_size, long long deadline) {
    while (!take_line(line, line_size)) {
        if (begins_wrongly() || client.in_count == static_cast<int>(sizeof client.in)) {
            return TALK_WRONG;
        }
        if (!wait_socket(POLLIN, deadline)) {
            return TALK_SLOW;
        }
        ssize_t n = recv(client.fd, client.in + client.in_count,
                         sizeof client.in - static_cast<size_t>(client.in_count), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            return TALK_CLOSED;
        }
        client.in_count += n > 0 ? static_cast<int>(n) : 0;
    }
    return TALK_OK;
}

// Reads one reply, its "NNN-" lines and the closing "NNN " line, and checks
// that its code is `code`.
talk_result expect_reply(int code) {
    long long deadline = now_ns() + static_cast<long long>(reply_ms) * 1'000'000;
    char line[256];
    for (;;) {
        talk_result r = read_line(line, sizeof line, deadline);
        if (r != TALK_OK) {
            return r;
        }
        if (!is_digit(line[0]) || !is_digit(line[1]) || !is_digit(line[2]) ||
            (line[3] != ' ' && line[3] != '-')) {
            return TALK_WRONG;
        }
        int got = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        if (got != code) {
            return TALK_WRONG;
        }
        if (line[3] == ' ') {
            return TALK_OK;
        }
    }
}

talk_result command(const char* text, int code) {
    talk_result r = send_all(text, std::strlen(text));
    return r == TALK_OK ? expect_reply(code) : r;
}

// A message as the SPEAK command's data: lines ending in CR LF, a leading
// dot doubled, control characters as spaces, then the lone dot.
int message_data(const char* text, char* out, int out_size) {
    int n = 0;
    bool line_start = true;
    for (const char* p = text; *p && n < out_size - 8; ++p) {
        char c = *p;
        if (c == '\n') {
            out[n++] = '\r';
            out[n++] = '\n';
            line_start = true;
            continue;
        }
        if (line_start && c == '.') {
            out[n++] = '.';
        }
        out[n++] = static_cast<unsigned char>(c) < ' ' ? ' ' : c;
        line_start = false;
    }
    const char end[] = "\r\n.\r\n";
    for (int i = 0; end[i] != 0; ++i) {
        out[n++] = end[i];
    }
    return n;
}

talk_result speak(const char* text) {
    talk_result r = command("SPEAK\r\n", 230);
    if (r != TALK_OK) {
        return r;
    }
    char data[2 * text_size + 8];
    int n = message_data(text, data, static_cast<int>(sizeof data));
    r = send_all(data, static_cast<size_t>(n));
    return r == TALK_OK ? expect_reply(225) : r;
}

// --- finding the service ---

struct service_address {
    bool given = false; // named by SPEECHD_ADDRESS
    bool inet = false;
    char path[sizeof(sockaddr_un::sun_path)] = {};
    char host[256] = {};
    char port[16] = {};
};

void copy_text(char* to, size_t size, const char* from, size_t n) {
    n = n < size - 1 ? n : size - 1;
    std::memcpy(to, from, n);
    to[n] = 0;
}

// SPEECHD_ADDRESS is "unix_socket:PATH", "inet_socket:HOST:PORT" (or just
// the method, for its default place); without it, the desktop's usual
// socket.
service_address find_address() {
    service_address a;
    const char* given = std::getenv("SPEECHD_ADDRESS");
    a.given = given != nullptr && given[0] != 0;
    copy_text(a.host, sizeof a.host, "127.0.0.1", 9);
    copy_text(a.port, sizeof a.port, "6560", 4);
    if (a.given && std::strncmp(given, "inet_socket", 11) == 0) {
        a.inet = true;
        const char* host = given[11] == ':' ? given + 12 : "";
        const char* colon = std::strrchr(host, ':');
        if (colon != nullptr) {
            copy_text(a.host, sizeof a.host, host, static_cast<size_t>(colon - host));
            copy_text(a.port, sizeof a.port, colon + 1, std::strlen(colon + 1));
        } else if (*host) {
            copy_text(a.host, sizeof a.host, host, std::strlen(host));
        }
        return a;
    }
    if (a.given && std::strncmp(given, "unix_socket:", 12) == 0 && given[12] != 0) {
        copy_text(a.path, sizeof a.path, given + 12, std::strlen(given + 12));
        return a;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != 0) {
        std::snprintf(a.path, sizeof a.path, "%s/speech-dispatcher/speechd.sock", runtime);
    } else {
        const char* home = std::getenv("HOME");
        std::snprintf(a.path, sizeof a.path, "%s/.cache/speech-dispatcher/speechd.sock",
                      home ? home : "");
    }
    return a;
}

// A connected socket to the service within a reply's time, or -1.
int connect_within(int fd, const sockaddr* addr, socklen_t len) {
    if (fd < 0) {
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (connect(fd, addr, len) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    client.fd = fd;
    int error = 0;
    socklen_t error_len = sizeof error;
    if (!wait_socket(POLLOUT, now_ns() + static_cast<long long>(reply_ms) * 1'000'000) ||
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &error_len) != 0 || error != 0) {
        close(fd);
        client.fd = -1;
        return -1;
    }
    return fd;
}

int connect_service(const service_address& a) {
    if (!a.inet) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        copy_text(addr.sun_path, sizeof addr.sun_path, a.path, std::strlen(a.path));
        return connect_within(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0),
                              reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(a.host, a.port, &hints, &found) != 0 || found == nullptr) {
        return -1;
    }
    int fd = connect_within(socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0), found->ai_addr,
                            found->ai_addrlen);
    freeaddrinfo(found);
    return fd;
}

// Starts the desktop's service as its client library would, and waits (on
// this thread only) for the starter to say it is up.
void start_service(const service_address& a) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char path_arg[sizeof a.path];
    copy_text(path_arg, sizeof path_arg, a.path, std::strlen(a.path));
    char name[] = "speech-dispatcher";
    char spawn[] = "--spawn";
    char method_opt[] = "--communication-method";
    char method[] = "unix_socket";
    char path_opt[] = "--socket-path";
    char* argv[] = {name, spawn, method_opt, method, path_opt, path_arg, nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, name, &files, nullptr, argv, environ) == 0) {
        // The starter returns once the service listens, or has failed to.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&files);
}

// Connects and names the program to the service.
talk_result open_connection() {
    service_address a = find_address();
    if (connect_service(a) < 0 && !a.given && !a.inet) {
        start_service(a);
        connect_service(a);
    }
    if (client.fd < 0) {
        return TALK_CLOSED;
    }
    const char* user = std::getenv("USER");
    char hello[128];
    std::snprintf(
        hello, sizeof hello, "SET SELF CLIENT_NAME %s:curvana:main\r\n",
        user && *user && std::strlen(user) < 64 && !std::strpbrk(user, " :\r\n") ? user : "user");
    return command(hello, 208);
}

// --- the queue ---

void drain_wake() {
    char buf[64];
    while (read(speech.wake[0], buf, sizeof buf) > 0) {
    }
}

// The next message to speak, into `text`; false when none is waiting. Out
// of date messages with a newer one behind them are dropped.
bool next_message(char* text) {
    pthread_mutex_lock(&speech.lock);
    long long now = now_ns();
    while (speech.count > 1 && now - speech.queue[speech.first].at > stale_ns) {
        speech.first = (speech.first + 1) % queue_size;
        --speech.count;
    }
    bool any = speech.count > 0;
    if (any) {
        std::memcpy(text, speech.queue[speech.first].text, text_size);
        speech.first = (speech.first + 1) % queue_size;
        --speech.count;
    }
    pthread_mutex_unlock(&speech.lock);
    return any;
}

// Sleeps until a message is queued; false when the service closed or sent
// something unasked meanwhile.
talk_result wait_for_message() {
    pollfd fds[2] = {{speech.wake[0], POLLIN, 0}, {client.fd, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
        if (errno != EINTR) {
            return TALK_CLOSED;
        }
    }
    if (fds[1].revents != 0) {
        char b;
        return recv(client.fd, &b, 1, MSG_DONTWAIT | MSG_PEEK) > 0 ? TALK_WRONG : TALK_CLOSED;
    }
    drain_wake();
    return TALK_OK;
}

void* speaking_thread(void*) {
    talk_result r = open_connection();
    if (client.fd < 0) {
        speech_off("no speech service answers");
        return nullptr;
    }
    char text[text_size];
    while (r == TALK_OK) {
        while (r == TALK_OK && next_message(text)) {
            r = speak(text);
        }
        if (r == TALK_OK) {
            r = wait_for_message();
        }
    }
    speech_off(why_off(r));
    return nullptr;
}

} // namespace

void speech_on() {
    pthread_mutex_lock(&speech.lock);
    bool was_on = speech.on;
    pthread_mutex_unlock(&speech.lock);
    if (was_on || speech.wake[0] >= 0) {
        return; // once per run
    }
    if (pipe2(speech.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        speech.wake[0] = speech.wake[1] = -1;
        say_off("no speech service answers");
        return;
    }
    speech.on = true;
    // The thread takes none of the program's signals: they stay with the
    // thread that handles them.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &attr, speaking_thread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!started) {
        speech.on = false;
        say_off("no speech service answers");
    }
}

void announce(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    pthread_mutex_lock(&speech.lock);
    bool on = speech.on;
    if (on) {
        if (speech.count == queue_size) {
            speech.first = (speech.first + 1) % queue_size;
            --speech.count;
        }
        queued_message& m = speech.queue[(speech.first + speech.count) % queue_size];
        std::snprintf(m.text, sizeof m.text, "%s", text);
        m.at = now_ns();
        ++speech.count;
    }
    pthread_mutex_unlock(&speech.lock);
    if (on) {
        char b = 1;
        [[maybe_unused]] ssize_t w = write(speech.wake[1], &b, 1);
    }
}
