// The help menu, the topic screens and the reading of the help files.
#include "help/help.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "help/wordwrap.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {

constexpr int ctrl_z = 26;

// Opens path for reading when it names a regular file that can be read;
// a folder, a device or an unreadable file counts as one that cannot be
// opened.
std::FILE* open_regular(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return nullptr;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// The folder of the running program, with a trailing '/', or "" when it
// cannot be found.
std::string program_folder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return std::string();
    }
    path[n] = '\0';
    std::string folder(path);
    std::string::size_type slash = folder.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return folder.substr(0, slash + 1);
}

// The help file by its bare name in the current folder, else beside the
// program, else in the data folder of an installed tree (share/curvana next
// to the program's bin folder, wherever the tree was installed), else in the
// data folder the build was configured for.
std::FILE* open_help_file(const char* filename) {
    std::FILE* file = open_regular(filename);
    if (file != nullptr) {
        return file;
    }
    std::string beside = program_folder();
    if (!beside.empty()) {
        file = open_regular(beside + filename);
        if (file != nullptr) {
            return file;
        }
        file = open_regular(beside + "../share/curvana/" + filename);
        if (file != nullptr) {
            return file;
        }
    }
#ifdef CURVANA_DATA_DIR
    file = open_regular(std::string(CURVANA_DATA_DIR) + "/" + filename);
#endif
    return file;
}

// Reads one whole key: an extended key's scan code is read with its leading
// zero, so that it cannot reach the next screen as a key of its own.
int read_key() {
    int key = getch();
    if (key == 0) {
        getch();
    }
    return key;
}

void cannot_open(const char* filename) {
    std::printf("Cannot open file %s", filename);
    std::fflush(stdout);
}

} // namespace

void help_procedure() {
    for (;;) {
        cleardevice();
        draw_help();
        int opt = help_select();
        if (opt < 0 || opt > 3) {
            return;
        }
        help_branch(opt);
    }
}

void draw_help() {
    setbkcolor(0);
    stars(500);

    // A green shadow 3 pixels down and right, then the light green front.
    const int anchors[2] = {203, 200};
    const int colours[2] = {2, 10};
    int x = 0;
    int y = 0;
    for (int pass = 0; pass < 2; ++pass) {
        x = anchors[pass];
        y = anchors[pass];
        setcolor(colours[pass]);
        setlinestyle(0, 0, 3);
        settextstyle(0, 0, 2);
        line(x - 25, y - 50, x - 75, getmaxy());
        line(x - 50, y - 25, getmaxx(), y - 25);
        const char* items[4] = {"1.Introduction", "2.General Help", "3.FAQ", "4.About"};
        for (const char* item : items) {
            outtextxy(x, y, item);
            y += textheight("X") + 10;
        }
        int w = 13 * textwidth("X");
        line(x + w + 25, y + 50, x + w + 75, 0);
        line(x + w + 50, y + 25, 0, y + 25);
    }

    settextstyle(0, 0, 0);
    setcolor(7);
    outtextxy(x - 25, y, "Press the number of your choice");

    settextstyle(0, 0, 5);
    setcolor(8);
    outtextxy(79, 79, "Help");
    outtextxy(304, 404, "Curvana");
    setcolor(15);
    outtextxy(75, 75, "Help");
    outtextxy(300, 400, "Curvana");
}

int help_select() {
    int key = read_key();
    if (key >= '1' && key <= '4') {
        return key - '1';
    }
    return 27;
}

void help_branch(int opt) {
    switch (opt) {
    case 0:
        help_topic_display("Introduction", "intro.hlp", 6);
        break;
    case 1:
        help_topic_display("General Help", "general.hlp", 5);
        break;
    case 2:
        help_topic_display("FAQ", "faq.hlp", 4);
        break;
    case 3:
        help_topic_display("About", "about.hlp", 6);
        break;
    default:
        break;
    }
}

void help_topic_display(const char* title, const char* filename, int txtsize) {
    cleardevice();
    setbkcolor(6);
    stars(1000);

    settextstyle(0, 1, 4);
    setcolor(7);
    outtextxy(textheight("X") + 5, 240 - textwidth(title) / 2, title);
    setlinestyle(0, 0, 3);
    int rule = textheight("X") + 10;
    line(rule, 0, rule, getmaxy());

    settextstyle(2, 0, txtsize);
    char* text = load_file(filename);
    if (text != nullptr) {
        setcolor(8);
        wordwrap(text, 102, 602, 12);
        setcolor(14);
        wordwrap(text, 100, 600, 10);
    }
    read_key();
    std::free(text);
}

char* load_file(const char* filename) {
    std::FILE* file = open_help_file(filename);
    if (file == nullptr) {
        cannot_open(filename);
        return nullptr;
    }
    long count = filesize(file);
    char* text = nullptr;
    if (count >= 0 && count <= help_file_limit) {
        text = static_cast<char*>(std::malloc(static_cast<size_t>(count) + 1));
    }
    if (text == nullptr) {
        std::fclose(file);
        cannot_open(filename);
        return nullptr;
    }
    // The same text reading as the count: carriage returns dropped, a Ctrl-Z
    // ends the text. A file that shrank meanwhile gives a shorter text.
    long n = 0;
    while (n < count) {
        int c = std::getc(file);
        if (c == EOF || c == ctrl_z) {
            break;
        }
        if (c != '\r') {
            text[n++] = static_cast<char>(c);
        }
    }
    text[n] = '\0';
    std::fclose(file);
    return text;
}

long filesize(std::FILE* file) {
    long count = 0;
    for (;;) {
        int c = std::getc(file);
        if (c == EOF || c == ctrl_z) {
            break;
        }
        if (c != '\r' && count < LONG_MAX) {
            ++count;
        }
    }
    std::rewind(file);
    return count;
}
