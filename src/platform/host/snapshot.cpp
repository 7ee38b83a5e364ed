// Keeping a picture of the shown screen: a 640 x 480 PNG named by the local
// time, in the user's pictures folder.
#include "platform/host/snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/devices/device.h"
#include "platform/host/screen_png.h"

namespace {

constexpr int path_size = 4096;

bool is_folder(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of a line XDG_PICTURES_DIR="$HOME/..." or XDG_PICTURES_DIR="/..."
// of user-dirs.dirs into out; false for any other line.
bool pictures_line(const char* line, char* out, int out_size, const char* home) {
    static const char key[] = "XDG_PICTURES_DIR=\"";
    if (std::strncmp(line, key, sizeof key - 1) != 0) {
        return false;
    }
    const char* value = line + sizeof key - 1;
    const char* end = std::strchr(value, '"');
    if (end == nullptr) {
        return false;
    }
    const int length = static_cast<int>(end - value);
    if (std::strncmp(value, "$HOME", 5) == 0 && (value[5] == '/' || value + 5 == end)) {
        std::snprintf(out, static_cast<size_t>(out_size), "%s%.*s", home, length - 5, value + 5);
        return true;
    }
    if (value[0] == '/') {
        std::snprintf(out, static_cast<size_t>(out_size), "%.*s", length, value);
        return true;
    }
    return false;
}

// The pictures folder the desktop's user-dirs.dirs names ($XDG_CONFIG_HOME,
// else ~/.config), when that folder exists.
bool configured_pictures_folder(const char* home, char* out, int out_size) {
    char file[path_size];
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        std::snprintf(file, sizeof file, "%s/user-dirs.dirs", config);
    } else {
        std::snprintf(file, sizeof file, "%s/.config/user-dirs.dirs", home);
    }
    std::FILE* f = std::fopen(file, "r");
    if (f == nullptr) {
        return false;
    }
    char line[path_size];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f) != nullptr) {
        found = pictures_line(line, out, out_size, home);
    }
    std::fclose(f);
    return found && is_folder(out);
}

// The folder pictures go to, without a trailing '/': XDG_PICTURES_DIR from
// the environment, else from user-dirs.dirs, else ~/Pictures when that
// folder exists, else the current folder (empty when even its name cannot
// be had).
void pictures_folder_name(char* out, int out_size) {
    const char* xdg = std::getenv("XDG_PICTURES_DIR");
    if (xdg != nullptr && xdg[0] != '\0') {
        std::snprintf(out, static_cast<size_t>(out_size), "%s", xdg);
        return;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        if (configured_pictures_folder(home, out, out_size)) {
            return;
        }
        std::snprintf(out, static_cast<size_t>(out_size), "%s/Pictures", home);
        if (is_folder(out)) {
            return;
        }
    }
    if (getcwd(out, static_cast<size_t>(out_size)) == nullptr) {
        out[0] = '\0';
    }
}

// The pictures folder with a trailing '/', so that a file name can follow.
void pictures_folder(char* out, int out_size) {
    pictures_folder_name(out, out_size - 1);
    size_t n = std::strlen(out);
    if (n > 0 && out[n - 1] != '/') {
        out[n] = '/';
        out[n + 1] = '\0';
    }
}

// Opens a new file curvana-YYYYMMDD-HHMMSS.png in folder; a second picture
// within the same second gets -2, -3 ... before the extension rather than
// replacing the first. Null with errno set when none can be made.
std::FILE* open_new_picture(const char* folder, char* path, int path_size) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int n = 1; n < 100; ++n) {
        if (n == 1) {
            std::snprintf(path, static_cast<size_t>(path_size), "%scurvana-%s.png", folder, stamp);
        } else {
            std::snprintf(path, static_cast<size_t>(path_size), "%scurvana-%s-%d.png", folder,
                          stamp, n);
        }
        std::FILE* f = std::fopen(path, "wbx");
        if (f != nullptr || errno != EEXIST) {
            return f;
        }
    }
    return nullptr;
}

// "cannot save PATH: REASON" into the caller's message buffer.
void tell_failure(char* message, int message_size, const char* path, int error) {
    if (message != nullptr && message_size > 0) {
        std::snprintf(message, static_cast<size_t>(message_size), "cannot save %s: %s", path,
                      error != 0 ? std::strerror(error) : "write failed");
    }
}

} // namespace

bool snapshot_save(char* message, int message_size) {
    static unsigned char shown[SCREEN_WIDTH * SCREEN_HEIGHT];
    shown_picture(shown);

    char folder[path_size];
    pictures_folder(folder, sizeof folder);
    char path[path_size + 64];
    std::FILE* f = open_new_picture(folder, path, sizeof path);
    if (f == nullptr) {
        tell_failure(message, message_size, path, errno);
        return false;
    }
    errno = 0;
    bool ok = write_screen_png(f, shown);
    ok = std::fflush(f) == 0 && std::ferror(f) == 0 && ok;
    int error = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(path);
        tell_failure(message, message_size, path, error != 0 ? error : errno);
        return false;
    }
    if (message != nullptr && message_size > 0) {
        std::snprintf(message, static_cast<size_t>(message_size), "%s", path);
    }
    return true;
}
