// Finding data files: the current folder first, then beside the program,
// then the data folder of the tree the program sits in; only regular files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host/datafile.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// The whole content of a data file as open_data_file finds it, or "(none)".
std::string found(const char* name) {
    std::FILE* f = open_data_file(name);
    if (f == nullptr) {
        return "(none)";
    }
    std::string text;
    for (int c = std::getc(f); c != EOF; c = std::getc(f)) {
        text += static_cast<char>(c);
    }
    std::fclose(f);
    return text;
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

} // namespace
