// Fuzzes the reading of user-dirs.dirs: the bounded read of the file, then
// the pictures folder taken from its lines. The first byte picks the read's
// limit; the rest is the file. A file within the limit is read to the same
// bytes and one over it is refused; a folder found is a whole path, the one
// its last line naming a folder names on that line alone.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/host/datafile.h"
#include "platform/host/snapshot.h"

namespace {

const char home[] = "/home/fuzz";

// The bytes read back through a memory file, as a file on disk would be.
std::string read_back(const std::string& bytes, size_t limit, file_read& r) {
    const int fd = memfd_create("user-dirs.dirs", 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string got = "not cleared";
    r = read_regular_file(path.c_str(), limit, got);
    close(fd);
    return got;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const size_t limit = static_cast<size_t>(data[0]) * 16;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    file_read r{};
    const std::string got = read_back(bytes, limit, r);
    if (bytes.size() <= limit ? (r.status != FILE_READ_OK || got != bytes)
                              : (r.status != FILE_READ_TOO_LARGE || !got.empty())) {
        std::abort();
    }

    std::string folder;
    const bool found = user_dirs_pictures(bytes, home, folder);
    if (found && (folder.empty() || folder[0] != '/' || folder.find('\0') != std::string::npos)) {
        std::abort();
    }
    // The same answer line by line: the last line that names a folder wins.
    std::string last;
    bool any = false;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string one;
        if (user_dirs_pictures(bytes.substr(start, end - start), home, one)) {
            last = one;
            any = true;
        }
        start = end + 1;
    }
    if (any != found || (found && last != folder)) {
        std::abort();
    }
    return 0;
}
