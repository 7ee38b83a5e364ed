// Files from outside: the bounded read that refuses FIFOs, devices, folders
// and files over the limit before reading a byte, and finding data files in
// the current folder first, then beside the program, then the data folder of
// the tree the program sits in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host/datafile.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// The whole content of a data file as read_data_file finds it, or "(none)".
std::string found(const char* name) {
    std::string bytes;
    if (read_data_file(name, 1 << 20, bytes).status != FILE_READ_OK) {
        return "(none)";
    }
    return bytes;
}

// A file of `size` bytes that holds `start` and then a hole, taking no room.
void make_sparse(const std::string& path, const std::string& start, off_t size) {
    write_whole_file(path, start);
    ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
}

fs::path program_folder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Runs in a folder of its own; every file it places is removed again.
class DataFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_temp_dir();
        old = fs::current_path();
        fs::current_path(dir);
        name = "datafile-test-" + std::to_string(getpid()) + ".txt";
    }
    void TearDown() override {
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::remove(beside(), ec);
        fs::remove(installed(), ec);
        fs::remove(installed().parent_path(), ec);
        fs::remove(installed().parent_path().parent_path(), ec);
    }
    fs::path beside() const {
        return program_folder() / name;
    }
    fs::path installed() const {
        return program_folder() / ".." / "share" / "curvana" / name;
    }
    std::string dir;
    fs::path old;
    std::string name;
};

TEST_F(DataFile, EachPlaceInTurnAndTheFirstCopyWins) {
    EXPECT_EQ(found(name.c_str()), "(none)");

    fs::create_directories(installed().parent_path());
    write_whole_file(installed().string(), "installed");
    EXPECT_EQ(found(name.c_str()), "installed");

    write_whole_file(beside().string(), "beside");
    EXPECT_EQ(found(name.c_str()), "beside");

    write_whole_file(dir + "/" + name, "here");
    EXPECT_EQ(found(name.c_str()), "here");
}

TEST_F(DataFile, AFolderOfThatNameIsPassedOver) {
    fs::create_directory(dir + "/" + name);
    EXPECT_EQ(found(name.c_str()), "(none)");
    write_whole_file(beside().string(), "beside");
    EXPECT_EQ(found(name.c_str()), "beside");
}

TEST_F(DataFile, BytesComeAsTheyAreInTheFile) {
    const std::string bytes = std::string("a\r\nb\x1a") + '\0' + "c";
    write_whole_file(dir + "/" + name, bytes);
    EXPECT_EQ(found(name.c_str()), bytes);
}

TEST_F(DataFile, AFifoOrAFolderOfThatNameIsPassedOver) {
    ASSERT_EQ(mkfifo((dir + "/" + name).c_str(), 0600), 0);
    EXPECT_EQ(found(name.c_str()), "(none)");
    write_whole_file(beside().string(), "beside");
    EXPECT_EQ(found(name.c_str()), "beside");
}

TEST_F(DataFile, ATooLargeFileIsRefusedNotPassedOver) {
    make_sparse(dir + "/" + name, "here", 2 << 20);
    write_whole_file(beside().string(), "beside");
    std::string bytes = "left over";
    EXPECT_EQ(read_data_file(name.c_str(), 1 << 20, bytes).status, FILE_READ_TOO_LARGE);
    EXPECT_EQ(bytes, "");
}

// What can sit where a file is expected: each is refused before a byte is
// read, so that none can block or flood; the limit is inclusive.
TEST_F(DataFile, OnlyRegularFilesWithinTheLimitAreRead) {
    constexpr size_t limit = 16 << 20;
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    fs::create_directory("folder");
    fs::create_symlink("/dev/zero", "zero-link");
    make_sparse("huge", "big", 20LL << 30);
    make_sparse("over", "over", limit + 1);
    make_sparse("at-limit", "at the limit", limit);
    fs::create_symlink("at-limit", "link-to-file");
    write_whole_file("empty", "");
    struct row {
        const char* path;
        file_read_status status;
        const char* starts; // the bytes read begin so
        size_t size;
        const char* reason;
    };
    const row rows[] = {
        {"fifo", FILE_READ_NOT_REGULAR, "", 0, "not a regular file"},
        {"folder", FILE_READ_NOT_REGULAR, "", 0, "not a regular file"},
        {"zero-link", FILE_READ_NOT_REGULAR, "", 0, "not a regular file"},
        {"/dev/null", FILE_READ_NOT_REGULAR, "", 0, "not a regular file"},
        {"huge", FILE_READ_TOO_LARGE, "", 0, "larger than 16 MiB"},
        {"over", FILE_READ_TOO_LARGE, "", 0, "larger than 16 MiB"},
        {"missing", FILE_READ_CANNOT_OPEN, "", 0, "No such file or directory"},
        {"at-limit", FILE_READ_OK, "at the limit", limit, ""},
        {"link-to-file", FILE_READ_OK, "at the limit", limit, ""},
        {"empty", FILE_READ_OK, "", 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        std::string bytes = "left over";
        const file_read got = read_regular_file(r.path, limit, bytes);
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(bytes.size(), r.size);
        EXPECT_EQ(bytes.rfind(r.starts, 0), 0u);
        if (r.status != FILE_READ_OK) {
            EXPECT_EQ(file_read_reason(got, "16 MiB"), r.reason);
        }
    }
}

} // namespace
