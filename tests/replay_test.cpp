// The replay tool: its options and their errors, how a run ends, and the
// screen dump, PNG and tone list it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/device.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t screen_bytes = SCREEN_WIDTH * SCREEN_HEIGHT;

TEST(ReplayTool, BadOptionsAndScriptsEndWithStatusTwo) {
    struct row {
        std::string keys;
        std::vector<std::string> extra;
        const char* mentions;
    };
    const row rows[] = {
        {"", {"--bogus"}, "--bogus"},
        {"", {"stray"}, "stray"},
        {"", {"--keys"}, "--keys"},
        {"", {"--png"}, "--png"},
        {"", {"--time", "25:00:00.00"}, "--time"},
        {"", {"--time", "12:60:00.00"}, "--time"},
        {"", {"--time", "12:00"}, "--time"},
        {"", {"--time", "1:00:00.00"}, "--time"},
        {"", {"--settle", "-5"}, "--settle"},
        {"", {"--settle", "ten"}, "--settle"},
        {"", {"--fail-alloc=yes"}, "--fail-alloc"},
        {"", {"--dump", "/nonexistent-folder/x.dump"}, "nonexistent-folder"},
        {"<Nope>", {}, "<Nope>"},
        {"abc<Enter", {}, "'<'"},
        {"<wait soon>", {}, "<wait soon>"},
        // Pauses and the settle time are held to ten minutes of virtual time.
        {"", {"--settle", "600001"}, "--settle"},
        {"", {"--settle", "999999999"}, "--settle"},
        {"<wait 600001>", {}, "<wait 600001>"},
        {"<wait 31536000000>", {}, "<wait 31536000000>"},
        {"a<wait 300000><wait 300001>b", {}, "<wait 300001>"},
        {"", {"--keys-file"}, "--keys-file"},
        {"", {"--keys-file", "/dev/null"}, "not both"},
        // Empty file names, repeated options, two outputs in one file.
        {"", {"--png", ""}, "--png needs a file name"},
        {"", {"--dump="}, "--dump needs a file name"},
        {"", {"--tones", ""}, "--tones needs a file name"},
        {"", {"--png", "a.png", "--png", "b.png"}, "--png given twice"},
        {"", {"--keys", "x"}, "--keys given twice"},
        {"", {"--settle", "1", "--settle=2"}, "--settle given twice"},
        {"", {"--fail-alloc", "--fail-alloc"}, "--fail-alloc given twice"},
        {"", {"--png", "same", "--dump", "same"}, "name the same file"},
        {"", {"--png", "same", "--tones", "./same"}, "name the same file"},
        {"", {"--dump", "/dev/null", "--tones", "/dev/null"}, "name the same file"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.keys + (r.extra.empty() ? "" : " " + r.extra[0]));
        replay_options options;
        options.extra = r.extra;
        replay_run run = run_replay(r.keys, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.mentions), std::string::npos) << run.err;
        EXPECT_TRUE(run.screen.empty());
    }
}

TEST(ReplayTool, ScriptEndGivesStatus100AndAFullDump) {
    replay_run run = run_replay("");
    EXPECT_EQ(run.status, 100) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.screen.size(), screen_bytes);
    for (unsigned char c : run.screen) {
        ASSERT_LT(c, 16);
    }
    EXPECT_TRUE(run.tones.empty());
    // Same keys, same picture.
    EXPECT_EQ(run_replay("").screen, run.screen);
}

TEST(ReplayTool, AcceptedOptionsRunToTheScriptEnd) {
    const std::vector<std::vector<std::string>> rows = {
        {"--time", "00:00:00.00"}, {"--time", "23:59:59.99"},
        {"--settle", "0"},         {"--settle", "2000"},
        {"--fail-alloc"},          {"--settle=100", "--time=07:05:09.30"},
        {"--settle", "600000"},
    };
    for (const auto& extra : rows) {
        SCOPED_TRACE(extra[0]);
        replay_options options;
        options.extra = extra;
        replay_run run = run_replay("<wait 100>", options);
        EXPECT_EQ(run.status, 100) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.screen.size(), screen_bytes);
    }
}

TEST(ReplayTool, LongestPausesRunToTheScriptEnd) {
    // Two pauses of ten minutes each, made of several waits.
    replay_run run = run_replay("<wait 600000><F2><wait 100000><wait 500000>");
    EXPECT_EQ(run.status, 100) << run.err;
    EXPECT_EQ(run.screen.size(), screen_bytes);
    EXPECT_EQ(run.tones, (std::vector<tone>{{750, 50}}));
}

// An output that cannot be written fails the run with status 2 and a message
// naming the file, whether the script ran out or the program ended by itself
// (Esc); the other outputs are still written.
TEST(ReplayTool, FailedOutputsEndWithStatusTwo) {
    const std::string tool_dir = folder_with_replay_tool({});
    const std::string locked = make_temp_dir();
    chmod(locked.c_str(), 0555);
    struct row {
        const char* option;
        std::string path;
    };
    const row rows[] = {
        {"--dump", "/dev/full"},
        {"--png", "/dev/full"},
        {"--tones", "/dev/full"},
        {"--png", locked + "/screen.png"},
        {"--tones", locked + "/tones.txt"},
    };
    for (const row& r : rows) {
        for (const char* keys : {"<F2>", "<F2><Esc>"}) {
            SCOPED_TRACE(std::string(r.option) + " " + r.path + " " + keys);
            replay_options options;
            options.program = tool_dir + "/curvana-replay";
            options.env.unprivileged = true; // file permissions hold for the user nobody
            options.extra = {r.option, r.path};
            replay_run run = run_replay(keys, options);
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(r.path), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(r.option), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            if (r.path == "/dev/full" && std::string(r.option) != "--dump") {
                EXPECT_EQ(run.screen.size(), screen_bytes);
            }
        }
    }
    fs::remove_all(locked);
    fs::remove_all(tool_dir);
}

TEST(ReplayTool, FailedOutputKeepsTheProgramsOwnOutput) {
    // A help topic whose file is missing is reported on standard output (the
    // tool's copy has no help files beside it); a failed tone list does not
    // swallow that line.
    const std::string dir = folder_with_replay_tool({});
    replay_options options;
    options.program = dir + "/curvana-replay";
    options.cwd = dir;
    options.extra = {"--tones", "/dev/full"};
    replay_run run = run_replay("<F2><F1>1", options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "Cannot open file intro.hlp\n");
    EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
    fs::remove_all(dir);
}

// A script from a file or standard input runs as the same script given with
// --keys; 10 MB of waits and white space between its keys change nothing.
TEST(ReplayTool, KeysFileRunsAsTheSameKeys) {
    const std::string keys = "<Enter><Enter>x2-3<Enter><F2>";
    std::string padding;
    while (padding.size() < (10u << 20)) {
        padding += "<wait 0>\n<WAIT 0> \t";
    }
    const std::string dir = make_temp_dir();
    write_whole_file(dir + "/plain.keys", keys);
    write_whole_file(dir + "/padded.keys",
                     "<Enter><Enter>x2" + padding + "-3<Enter><F2>" + padding);
    const replay_run expected = run_replay(keys);
    ASSERT_EQ(expected.status, 100) << expected.err;
    ASSERT_EQ(expected.screen.size(), screen_bytes);

    struct row {
        const char* name;
        std::string file;  // --keys-file
        std::string input; // standard input
    };
    const row rows[] = {
        {"file", dir + "/plain.keys", ""},
        {"standard input", "-", dir + "/plain.keys"},
        {"10 MB file", dir + "/padded.keys", ""},
        {"10 MB on standard input", "-", dir + "/padded.keys"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        replay_options options;
        options.keys_file = r.file;
        options.env.input = r.input;
        const replay_run run = run_replay("", options);
        EXPECT_EQ(run.status, 100) << run.err;
        EXPECT_EQ(picture_diff(run.screen, expected.screen), "");
        EXPECT_EQ(run.tones, expected.tones);
    }
    fs::remove_all(dir);
}

TEST(ReplayTool, ARepeatedKeysFileIsRefused) {
    const std::string dir = make_temp_dir();
    write_whole_file(dir + "/ok.keys", "<F2>");
    replay_options options;
    options.keys_file = dir + "/ok.keys";
    options.extra = {"--keys-file", "/nonexistent"};
    const replay_run run = run_replay("", options);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--keys-file given twice"), std::string::npos) << run.err;
    EXPECT_TRUE(run.screen.empty());
    fs::remove_all(dir);
}

// What can stand where a key script is read: each is refused at once with
// status 2, before more than the limit is read; memory stays within the
// limit's reach.
TEST(ReplayTool, AKeysFileThatIsNoRegularFileOrTooLargeIsRefused) {
    const std::string dir = make_temp_dir();
    ASSERT_EQ(mkfifo((dir + "/fifo.keys").c_str(), 0600), 0);
    fs::create_directory(dir + "/folder.keys");
    fs::create_symlink("/dev/zero", dir + "/zero.keys");
    const off_t limit = 64 << 20;
    write_whole_file(dir + "/over.keys", "<F2>");
    ASSERT_EQ(truncate((dir + "/over.keys").c_str(), limit + 1), 0);
    write_whole_file(dir + "/huge.keys", "<F2>");
    ASSERT_EQ(truncate((dir + "/huge.keys").c_str(), 20LL << 30), 0);
    write_whole_file(dir + "/limit.keys", "<F2>");
    ASSERT_EQ(truncate((dir + "/limit.keys").c_str(), limit), 0);
    write_whole_file(dir + "/spaces.keys", std::string(limit + 1, ' '));
    const replay_run plain = run_replay("<F2>");
    ASSERT_EQ(plain.status, 100);
    struct row {
        std::string file;  // --keys-file
        std::string input; // standard input
        const char* mentions;
    };
    const row rows[] = {
        {dir + "/fifo.keys", "", "not a regular file"},
        {dir + "/folder.keys", "", "not a regular file"},
        {dir + "/zero.keys", "", "not a regular file"},
        {"/dev/urandom", "", "not a regular file"},
        {dir + "/over.keys", "", "larger than 64 MiB"},
        {dir + "/huge.keys", "", "larger than 64 MiB"},
        {"-", "/dev/zero", "zero byte"},
        {"-", "/dev/urandom", "zero byte"},
        {"-", dir + "/huge.keys", "zero byte"},
        {"-", dir + "/spaces.keys", "larger than 64 MiB"},
        // Read whole, the script at the limit holds zero bytes after its key.
        {dir + "/limit.keys", "", "zero byte"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file + " " + r.input);
        replay_options options;
        options.keys_file = r.file;
        options.env.input = r.input;
        const replay_run run = run_replay("", options);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(r.mentions), std::string::npos) << run.err;
        EXPECT_TRUE(run.screen.empty());
        if (run.peak_kib >= 0 && plain.peak_kib >= 0) {
            EXPECT_LT(run.peak_kib, plain.peak_kib + 2 * (limit >> 10));
        }
    }
    fs::remove_all(dir);
}

TEST(ReplayTool, KeysFileWithAZeroByteOrABadScriptIsRefused) {
    const std::string dir = make_temp_dir();
    write_whole_file(dir + "/zero.keys", std::string("ab\0c", 4));
    write_whole_file(dir + "/bad.keys", "abc\n\n<Nope>");
    struct row {
        std::string file;
        const char* mentions;
    };
    const row rows[] = {
        {dir + "/zero.keys", "zero byte"},
        {dir + "/bad.keys", "character 6: unknown key \"<Nope>\""},
        {dir, dir.c_str()},
        {"/nonexistent-folder/k.keys", "nonexistent-folder"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        replay_options options;
        options.keys_file = r.file;
        const replay_run run = run_replay("", options);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(r.mentions), std::string::npos) << run.err;
        EXPECT_TRUE(run.screen.empty());
    }
    fs::remove_all(dir);
}

namespace {

// Each file of a folder with its bytes, to see that nothing changed or
// was left behind.
std::vector<std::pair<std::string, std::string>> folder_contents(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        files.push_back({name, entry.is_symlink() ? "-> " + fs::read_symlink(entry).string()
                                                  : read_whole_file(entry.path().string())});
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// An output that fails leaves the file in its place as it was and no part
// of itself beside it, whether it fails before the run (a folder that is
// not there) or while it is written (a full disk); two outputs in one file
// are refused before either is touched.
TEST(ReplayTool, AFailedOutputLeavesEveryFileAsItWas) {
    struct row {
        const char* what;
        std::vector<std::string> extra; // @ for the case's folder
        long file_bytes;
        const char* mentions;
    };
    const row rows[] = {
        {"a missing folder",
         {"--dump", "@/keep.dump", "--png", "/nonexistent/x.png"},
         0,
         "/nonexistent/x.png"},
        {"a full disk",
         {"--dump", "@/keep.dump", "--png", "@/keep.png", "--tones", "@/keep.tones"},
         4096,
         "keep.dump"},
        {"one file twice", {"--png", "@/keep.png", "--dump", "@/keep.png"}, 0, "the same file"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string dir = make_temp_dir();
        write_whole_file(dir + "/keep.dump", "the dump before");
        write_whole_file(dir + "/keep.png", "the picture before");
        write_whole_file(dir + "/keep.tones", "the tones before");
        const auto before = folder_contents(dir);
        replay_options options;
        for (std::string e : r.extra) {
            if (e[0] == '@') {
                e.replace(0, 1, dir);
            }
            options.extra.push_back(e);
        }
        options.env.file_bytes = r.file_bytes;
        const replay_run run = run_replay("<F2>", options);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(r.mentions), std::string::npos) << run.err;
        auto after = folder_contents(dir);
        if (r.file_bytes > 0) {
            // The outputs that fit are written in full: the tone list, and
            // the PNG when it is as small as a full disk leaves room for.
            for (auto& [name, bytes] : after) {
                if (name == "keep.tones") {
                    EXPECT_EQ(bytes, "750 50 43200062 0\n");
                    bytes = "the tones before";
                }
                if (name == "keep.png" && bytes != "the picture before") {
                    EXPECT_EQ(bytes.substr(1, 3), "PNG");
                    bytes = "the picture before";
                }
            }
        }
        EXPECT_EQ(after, before);
        fs::remove_all(dir);
    }
}

// An output that is a link is replaced by the file, the link's target left
// alone; an existing file keeps its permissions; a device or the tool's own
// standard output is written straight to, never replaced.
TEST(ReplayTool, LinksAreReplacedAndDevicesWrittenStraight) {
    const std::string dir = make_temp_dir();
    const std::string outside = make_temp_dir();
    write_whole_file(outside + "/target", "not to be overwritten");
    fs::create_symlink(outside + "/target", dir + "/link.png");
    write_whole_file(dir + "/private.tones", "old");
    chmod((dir + "/private.tones").c_str(), 0640);
    replay_options options;
    options.extra = {"--png", dir + "/link.png", "--tones", dir + "/private.tones"};
    replay_run run = run_replay("<F2>", options);
    EXPECT_EQ(run.status, 100) << run.err;
    EXPECT_EQ(read_whole_file(outside + "/target"), "not to be overwritten");
    EXPECT_FALSE(fs::is_symlink(dir + "/link.png"));
    EXPECT_EQ(read_whole_file(dir + "/link.png").substr(1, 3), "PNG");
    EXPECT_EQ(read_whole_file(dir + "/private.tones"), "750 50 43200062 0\n");
    struct stat info;
    ASSERT_EQ(stat((dir + "/private.tones").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    for (const char* device : {"/dev/stdout", "/proc/self/fd/1", "/dev/null"}) {
        SCOPED_TRACE(device);
        replay_options straight;
        straight.extra = {"--png", device};
        run = run_replay("<F2>", straight);
        EXPECT_EQ(run.status, 100) << run.err;
        EXPECT_EQ(run.out.substr(0, 4), std::string(device) == "/dev/null" ? "" : "\x89PNG");
    }
    struct stat null_info;
    ASSERT_EQ(stat("/dev/null", &null_info), 0);
    EXPECT_TRUE(S_ISCHR(null_info.st_mode));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    fs::remove_all(dir);
    fs::remove_all(outside);
}

TEST(ReplayTool, OutputFilesHoldTheDumpInThePaletteAndEachToneOnALine) {
    // Any extended key the main menu does not handle beeps at 750 Hz for 50
    // ms. Each line holds the tone's pitch, its length, its start on the
    // virtual clock and its pan: the first key is read 62 ms after noon, the
    // second the key gap and the wait (360 ms) after it, 2 ms of polls later.
    std::string dir = make_temp_dir();
    replay_options options;
    options.extra = {"--png", dir + "/screen.png", "--tones", dir + "/tones.txt"};
    replay_run run = run_replay("<F2><wait 300><PgUp>", options);
    ASSERT_EQ(run.status, 100) << run.err;
    EXPECT_EQ(read_whole_file(dir + "/tones.txt"), "750 50 43200062 0\n750 50 43200424 0\n");
    ASSERT_EQ(run.screen.size(), screen_bytes);
    int w = 0, h = 0;
    std::vector<unsigned> rgb = read_png_rgb(dir + "/screen.png", w, h);
    EXPECT_EQ(w, SCREEN_WIDTH);
    EXPECT_EQ(h, SCREEN_HEIGHT);
    ASSERT_EQ(rgb.size(), screen_bytes);
    size_t wrong = 0;
    for (size_t i = 0; i < screen_bytes; ++i) {
        wrong += rgb[i] != palette_rgb(run.screen[i]);
    }
    EXPECT_EQ(wrong, 0u);

    // The harness writes the same picture.
    save_png(run.screen, dir + "/again.png");
    EXPECT_EQ(read_png_rgb(dir + "/again.png", w, h), rgb);
    fs::remove_all(dir);
}

TEST(ReplayTool, ProgramEndingByItselfKeepsItsStatusAndLastScreen) {
    // Esc in the main menu ends the program with status 0; the dump still
    // shows the screen as it was last drawn.
    replay_run idle = run_replay("");
    replay_run run = run_replay("<Esc>");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.screen.size(), screen_bytes);
    // Only the blinking highlight (colour 1 or 4) may differ.
    EXPECT_EQ(differences_but_blink(run.screen, idle.screen), 0u);
}

TEST(ReplayTool, RunsInTheCurrentFolder) {
    // Relative output paths land in the folder the tool was started in.
    std::string dir = make_temp_dir();
    replay_options options;
    options.cwd = dir;
    options.extra = {"--png", "here.png"};
    replay_run run = run_replay("", options);
    EXPECT_EQ(run.status, 100) << run.err;
    EXPECT_TRUE(fs::exists(dir + "/here.png"));
    fs::remove_all(dir);
}

} // namespace
