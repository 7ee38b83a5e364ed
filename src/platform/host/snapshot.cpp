// Keeping a picture of the shown screen: a 640 x 480 PNG named by the local
// time, in the user's pictures folder.
#include "platform/host/snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/devices/device.h"
#include "platform/host/datafile.h"
#include "platform/host/screen_png.h"

namespace {

// The largest user-dirs.dirs read; the desktop writes a few hundred bytes.
constexpr size_t user_dirs_limit = size_t{64} * 1024;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// $HOME or ${HOME} at p (before end): the length of the reference, 0 when
// there is none.
size_t home_reference(const char* p, const char* end) {
    const size_t left = static_cast<size_t>(end - p);
    if (left >= 7 && std::strncmp(p, "${HOME}", 7) == 0) {
        return 7;
    }
    if (left >= 5 && std::strncmp(p, "$HOME", 5) == 0 &&
        (left == 5 || !(std::isalnum(static_cast<unsigned char>(p[5])) || p[5] == '_'))) {
        return 5;
    }
    return 0;
}

// What reading a value has come to: the text so far, whether the reading
// stopped at something the shell would treat otherwise (another variable, a
// command, a redirection), and where it stands.
struct value_reader {
    const char* p;
    const char* end;
    const char* home;
    std::string value;
    bool refused = false;
};

// A '$' at r.p: $HOME or ${HOME} at the very start of the value is the home
// folder; any other expansion is not read.
void read_dollar(value_reader& r) {
    const size_t n = home_reference(r.p, r.end);
    if (n == 0 || !r.value.empty()) {
        r.refused = true;
        return;
    }
    r.value = r.home;
    r.p += n;
}

// The inside of a double-quoted part, r.p just past its opening quote. A
// missing closing quote ends the part at the end of the line.
void read_double_quoted(value_reader& r) {
    while (r.p < r.end && *r.p != '"' && !r.refused) {
        if (*r.p == '\\' && r.p + 1 < r.end && std::strchr("$`\"\\", r.p[1]) != nullptr) {
            r.value += r.p[1];
            r.p += 2;
        } else if (*r.p == '$') {
            read_dollar(r);
        } else if (*r.p == '`') {
            r.refused = true;
        } else {
            r.value += *r.p++;
        }
    }
    if (r.p < r.end) {
        ++r.p;
    }
}

// The inside of a single-quoted part, taken as it is.
void read_single_quoted(value_reader& r) {
    while (r.p < r.end && *r.p != '\'') {
        r.value += *r.p++;
    }
    if (r.p < r.end) {
        ++r.p;
    }
}

// One shell word: unquoted, double-quoted and single-quoted parts side by
// side, up to a blank, a ';' or the end of the line.
void read_word(value_reader& r) {
    while (r.p < r.end && !r.refused && !is_blank(*r.p) && *r.p != ';') {
        const char c = *r.p;
        if (c == '"') {
            ++r.p;
            read_double_quoted(r);
        } else if (c == '\'') {
            ++r.p;
            read_single_quoted(r);
        } else if (c == '\\') {
            if (r.p + 1 < r.end) {
                r.value += r.p[1];
            }
            r.p += r.p + 1 < r.end ? 2 : 1;
        } else if (c == '$') {
            read_dollar(r);
        } else if (std::strchr("`|&<>()", c) != nullptr) {
            r.refused = true;
        } else {
            r.value += c;
            ++r.p;
        }
    }
}

// The folder of one line of user-dirs.dirs when it sets XDG_PICTURES_DIR to
// a whole path, as the shell that reads the file would: leading blanks and
// "export" allowed, the value's quotes and backslashes taken away, $HOME or
// ${HOME} at its start expanded.
bool pictures_line(const char* line, const char* end, const char* home, std::string& folder) {
    const char* p = line;
    while (p < end && is_blank(*p)) {
        ++p;
    }
    static const char export_word[] = "export";
    constexpr size_t export_length = sizeof export_word - 1;
    if (static_cast<size_t>(end - p) > export_length &&
        std::strncmp(p, export_word, export_length) == 0 && is_blank(p[export_length])) {
        p += export_length;
        while (p < end && is_blank(*p)) {
            ++p;
        }
    }
    static const char key[] = "XDG_PICTURES_DIR=";
    constexpr size_t key_length = sizeof key - 1;
    if (static_cast<size_t>(end - p) < key_length || std::strncmp(p, key, key_length) != 0) {
        return false;
    }
    value_reader r{p + key_length, end, home, std::string()};
    read_word(r);
    if (r.refused || r.value.empty() || r.value[0] != '/' ||
        r.value.find('\0') != std::string::npos) {
        return false;
    }
    folder = r.value;
    return true;
}

// user-dirs.dirs as named by $XDG_CONFIG_HOME, else in ~/.config.
std::string user_dirs_file(const char* home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/user-dirs.dirs";
    }
    return std::string(home) + "/.config/user-dirs.dirs";
}

bool is_folder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder pictures go to: XDG_PICTURES_DIR from the environment, else
// from user-dirs.dirs (whether or not that folder exists, so that a missing
// one is reported as the environment's is), else ~/Pictures when that
// folder exists, else the current folder (empty when even its name cannot
// be had). A user-dirs.dirs that is not a regular file of at most 64 KiB is
// not read.
std::string pictures_folder_name() {
    const char* xdg = std::getenv("XDG_PICTURES_DIR");
    if (xdg != nullptr && xdg[0] != '\0') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        std::string text;
        std::string folder;
        if (read_regular_file(user_dirs_file(home).c_str(), user_dirs_limit, text).status ==
                FILE_READ_OK &&
            user_dirs_pictures(text, home, folder)) {
            return folder;
        }
        folder = std::string(home) + "/Pictures";
        if (is_folder(folder)) {
            return folder;
        }
    }
    char here[4096];
    return getcwd(here, sizeof here) != nullptr ? std::string(here) : std::string();
}

// The pictures folder with a trailing '/', so that a file name can follow.
std::string pictures_folder() {
    std::string folder = pictures_folder_name();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// Opens a new file curvana-YYYYMMDD-HHMMSS.png in folder; a second picture
// within the same second gets -2, -3 ... before the extension rather than
// replacing the first. Null with errno set when none can be made; path is
// the last name tried.
std::FILE* open_new_picture(const std::string& folder, std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int n = 1; n < 100; ++n) {
        path = folder + "curvana-" + stamp;
        if (n > 1) {
            path += '-';
            path += std::to_string(n);
        }
        path += ".png";
        std::FILE* f = std::fopen(path.c_str(), "wbx");
        if (f != nullptr || errno != EEXIST) {
            return f;
        }
    }
    return nullptr;
}

// head and then path into the caller's message buffer; a path too long for
// it loses its start instead of its end ("..." in its place, cut between
// whole UTF-8 characters), so the file's own name still shows.
void tell(char* message, int message_size, const std::string& head, const std::string& path) {
    if (message == nullptr || message_size <= 0) {
        return;
    }
    const size_t room = static_cast<size_t>(message_size) - 1;
    std::string text = head + path;
    if (text.size() > room && head.size() + 3 < room) {
        size_t from = path.size() - (room - head.size() - 3);
        while (from < path.size() && (static_cast<unsigned char>(path[from]) & 0xC0) == 0x80) {
            ++from;
        }
        text = head + "..." + path.substr(from);
    }
    std::snprintf(message, static_cast<size_t>(message_size), "%s", text.c_str());
}

// "cannot save: REASON: PATH", the reason first so that it always shows.
void tell_failure(char* message, int message_size, const std::string& path, int error) {
    tell(message, message_size,
         std::string("cannot save: ") + (error != 0 ? std::strerror(error) : "write failed") + ": ",
         path);
}

} // namespace

bool user_dirs_pictures(const std::string& text, const char* home, std::string& folder) {
    bool found = false;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* line_end = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (line_end == nullptr) {
            line_end = end;
        }
        // The file is read as the shell reads it: the last setting counts.
        found = pictures_line(p, line_end, home, folder) || found;
        p = line_end + 1;
    }
    return found;
}

namespace {

// Writes the shown screen, on paper (in the normal mode's picture, whichever
// mode is shown) or as it is, to a new picture in the pictures folder.
bool save_picture(bool paper, char* message, int message_size) {
    static unsigned char shown[SCREEN_WIDTH * SCREEN_HEIGHT];
    if (paper) {
        normal_picture(shown);
    } else {
        shown_picture(shown);
    }

    std::string path;
    std::FILE* f = open_new_picture(pictures_folder(), path);
    if (f == nullptr) {
        tell_failure(message, message_size, path, errno);
        return false;
    }
    errno = 0;
    bool ok = paper ? write_paper_png(f, shown) : write_screen_png(f, shown);
    ok = std::fflush(f) == 0 && std::ferror(f) == 0 && ok;
    int error = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(path.c_str());
        tell_failure(message, message_size, path, error != 0 ? error : errno);
        return false;
    }
    tell(message, message_size, "", path);
    return true;
}

} // namespace

bool snapshot_save(char* message, int message_size) {
    return save_picture(false, message, message_size);
}

bool snapshot_save_paper(char* message, int message_size) {
    return save_picture(true, message, message_size);
}
