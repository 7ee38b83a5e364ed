// Waiting: the device sleeps on the display connection until it has input,
// an ending signal arrives or a deadline comes. On X11 that is a poll of
// the connection's socket beside a pipe the signal handler writes to; on
// other displays SDL's own wait, in slices short enough to notice a signal.
// A display that goes away ends the program with a message naming it.
//
// An ending signal is handled where the program next waits, so that the
// window and the audio device close first; should that not happen within
// half a second (the program held up anywhere at all), a timer ends the
// process by the signal from the handler itself.
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/devices/sdl/sdl_internal.h"

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr long long slice_ns = 100'000'000; // without a socket to sleep on

struct wait_state {
    int display_fd = -1; // the X connection, -1 on other displays
    int wake_pipe[2] = {-1, -1};
    void* x_library = nullptr;
    Display* display = nullptr;
    int (*events_queued)(Display*, int) = nullptr; // XEventsQueued
};
wait_state wt;

constexpr long backstop_us = 500'000;

volatile sig_atomic_t pending_signal = 0;

// Ends the process by the signal, at once. Async-signal-safe.
[[noreturn]] void die_by(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

// Stays installed to the end, so that the timer can still fire while the
// window closes.
void on_backstop(int) {
    if (pending_signal != 0) {
        die_by(pending_signal);
    }
}

void on_signal(int sig) {
    if (pending_signal != 0) {
        die_by(pending_signal); // asked again: no more waiting for the way out
    }
    pending_signal = sig;
    itimerval backstop{};
    backstop.it_value.tv_usec = backstop_us;
    setitimer(ITIMER_REAL, &backstop, nullptr);
    if (wt.wake_pipe[1] >= 0) {
        int saved = errno;
        char b = 1;
        [[maybe_unused]] ssize_t n = write(wt.wake_pipe[1], &b, 1);
        errno = saved;
    }
}

void catch_signals() {
    if (pipe2(wt.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wt.wake_pipe[0] = wt.wake_pipe[1] = -1;
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : ending_signals) {
        sigaction(sig, &sa, nullptr);
    }
    sa.sa_handler = on_backstop;
    sigaction(SIGALRM, &sa, nullptr);
}

void release_signals() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : ending_signals) {
        sigaction(sig, &sa, nullptr);
    }
    for (int& fd : wt.wake_pipe) {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
    }
}

void drain_wake_pipe() {
    char buf[64];
    while (wt.wake_pipe[0] >= 0 && read(wt.wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

// Xlib calls this when the connection breaks; it must not return.
int display_lost(Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    std::fflush(stdout);
    std::fprintf(stderr, "lost the connection to display %s\n", name && *name ? name : "(unknown)");
    std::fflush(stderr);
    std::_Exit(1);
}

// Installs display_lost through the X library SDL has loaded, and finds
// how to ask that library what it has read but not yet handed on.
void watch_display(Display* display) {
    using handler = int (*)(Display*);
    using set_handler = handler (*)(handler);
    wt.x_library = SDL_LoadObject("libX11.so.6");
    auto set = reinterpret_cast<set_handler>(
        wt.x_library ? SDL_LoadFunction(wt.x_library, "XSetIOErrorHandler") : nullptr);
    if (set && display) {
        set(display_lost);
    }
    wt.display = display;
    wt.events_queued = reinterpret_cast<int (*)(Display*, int)>(
        wt.x_library ? SDL_LoadFunction(wt.x_library, "XEventsQueued") : nullptr);
}

timespec span_of(long long ns) {
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

bool wait_on_socket(long long deadline_ns) {
    pollfd fds[2] = {{wt.display_fd, POLLIN, 0}, {wt.wake_pipe[0], POLLIN, 0}};
    nfds_t n = wt.wake_pipe[0] >= 0 ? 2 : 1;
    if (deadline_ns == 0) {
        ppoll(fds, n, nullptr, nullptr);
    } else {
        long long left = deadline_ns - monotonic_ns();
        if (left > 0) {
            timespec t = span_of(left);
            ppoll(fds, n, &t, nullptr);
        }
    }
    if (n == 2 && (fds[1].revents & POLLIN)) {
        drain_wake_pipe();
    }
    return fds[0].revents != 0;
}

bool wait_in_slices(long long deadline_ns) {
    long long left = deadline_ns == 0 ? slice_ns : deadline_ns - monotonic_ns();
    if (left <= 0) {
        return true;
    }
    long long ms = (std::min(left, slice_ns) + 999'999) / 1'000'000;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
    return true;
}

} // namespace

long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void wait_open(SDL_Window* window) {
    wt = wait_state{};
    pending_signal = 0;
    catch_signals();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display) {
        wt.display_fd = ConnectionNumber(info.info.x11.display);
        watch_display(info.info.x11.display);
    }
}

void wait_close() {
    release_signals();
    if (wt.x_library) {
        SDL_UnloadObject(wt.x_library);
    }
    wt = wait_state{};
}

bool wait_for_input(long long deadline_ns) {
    if (pending_signal) {
        return false;
    }
    if (wt.display_fd >= 0) {
        return wait_on_socket(deadline_ns);
    }
    return wait_in_slices(deadline_ns);
}

bool display_holds_events() {
    if (wt.display == nullptr || wt.events_queued == nullptr) {
        return true;
    }
    // Not QueuedAlready: the connection's reader may have taken events off
    // the socket while it waited for the reply, which the X library has not
    // queued yet, and the socket then wakes no wait for them.
    return wt.events_queued(wt.display, QueuedAfterReading) > 0;
}

int wait_pending_signal() {
    return pending_signal;
}
