// Files from the outside world: the bounded read of a regular file, and
// finding the program's data files in the current folder, the program's own
// folder and the installed data folders.
#include "platform/host/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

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

// Reads size bytes of fd into bytes, fewer when the file ends first.
file_read read_size(int fd, size_t size, std::string& bytes) {
    bytes.resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            bytes.clear();
            return {FILE_READ_FAILED, error};
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return {FILE_READ_OK, 0};
}

} // namespace

file_read read_regular_file(const char* path, size_t limit, std::string& bytes) {
    bytes.clear();
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {FILE_READ_CANNOT_OPEN, errno};
    }
    struct stat info;
    file_read r{FILE_READ_OK, 0};
    if (fstat(fd, &info) != 0) {
        r = {FILE_READ_FAILED, errno};
    } else if (!S_ISREG(info.st_mode)) {
        r = {FILE_READ_NOT_REGULAR, 0};
    } else if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) {
        r = {FILE_READ_TOO_LARGE, 0};
    } else {
        r = read_size(fd, static_cast<size_t>(info.st_size), bytes);
    }
    close(fd);
    return r;
}

std::string file_read_reason(file_read r, const char* limit_text) {
    switch (r.status) {
    case FILE_READ_OK:
        return "read";
    case FILE_READ_NOT_REGULAR:
        return "not a regular file";
    case FILE_READ_TOO_LARGE:
        return std::string("larger than ") + limit_text;
    case FILE_READ_CANNOT_OPEN:
    case FILE_READ_FAILED:
        break;
    }
    return std::strerror(r.error != 0 ? r.error : EIO);
}

file_read read_data_file(const char* name, size_t limit, std::string& bytes) {
    std::string places[4] = {name};
    int count = 1;
    const std::string beside = program_folder();
    if (!beside.empty()) {
        places[count++] = beside + name;
        places[count++] = beside + "../share/curvana/" + name;
    }
#ifdef CURVANA_DATA_DIR
    places[count++] = std::string(CURVANA_DATA_DIR) + "/" + name;
#endif
    file_read r{FILE_READ_CANNOT_OPEN, ENOENT};
    for (int i = 0; i < count; ++i) {
        r = read_regular_file(places[i].c_str(), limit, bytes);
        if (r.status != FILE_READ_CANNOT_OPEN && r.status != FILE_READ_NOT_REGULAR) {
            return r;
        }
    }
    return r;
}
