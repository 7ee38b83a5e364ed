// Finding the program's data files: the current folder, the program's own
// folder and the installed data folders.
#include "platform/host/datafile.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

} // namespace

std::FILE* open_data_file(const char* name) {
    std::FILE* file = open_regular(name);
    if (file != nullptr) {
        return file;
    }
    std::string beside = program_folder();
    if (!beside.empty()) {
        file = open_regular(beside + name);
        if (file != nullptr) {
            return file;
        }
        file = open_regular(beside + "../share/curvana/" + name);
        if (file != nullptr) {
            return file;
        }
    }
#ifdef CURVANA_DATA_DIR
    file = open_regular(std::string(CURVANA_DATA_DIR) + "/" + name);
#endif
    return file;
}
