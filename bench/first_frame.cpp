// Time from starting a program to the first frame it shows complete: starts
// the command, then looks at the X server's windows every millisecond until
// a window whose name holds NAME shows a pixel of colour RRGGBB (a colour
// drawn last in that program's first frame), and prints the milliseconds.
//
//     curvana-first-frame NAME RRGGBB COMMAND [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

bool named(Display* d, Window w, const char* name) {
    char* title = nullptr;
    bool found = XFetchName(d, w, &title) && title && std::strstr(title, name);
    if (title) {
        XFree(title);
    }
    return found;
}

// The first window below `w` (itself included) whose name holds `name`.
Window find_named(Display* d, Window w, const char* name) {
    if (named(d, w, name)) {
        return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            found = find_named(d, children[i], name);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

bool shows_colour(Display* d, Window w, unsigned long rgb) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) {
        return false;
    }
    XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) {
        return false;
    }
    bool found = false;
    for (int y = 0; y < a.height && !found; y += 1) {
        for (int x = 0; x < a.width && !found; ++x) {
            found = (XGetPixel(img, x, y) & 0xFFFFFF) == rgb;
        }
    }
    XDestroyImage(img);
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: curvana-first-frame NAME RRGGBB COMMAND [ARGS...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    unsigned long rgb = std::strtoul(argv[2], nullptr, 16);
    double start = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    int result = 1;
    while (now_ms() - start < 30000) {
        Window w = find_named(d, DefaultRootWindow(d), argv[1]);
        if (w && shows_colour(d, w, rgb)) {
            std::printf("%.1f\n", now_ms() - start);
            result = 0;
            break;
        }
        usleep(1000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(d);
    return result;
}
