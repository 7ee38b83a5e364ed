// The Debian package: built as `make deb` builds it, lintian finds nothing
// wrong with it, it holds exactly the files an installed program needs with
// Debian's owners and modes, its fields and dependencies are filled in, and
// the program it installs finds its help files from any folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/device.h"
#include "support/harness.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string deb_version = std::string(CURVANA_VERSION) + "-1";

std::string run(const std::vector<std::string>& args, const std::string& dir, int& status) {
    return output_of(args, env_change{}, dir, status);
}

// One line of `dpkg-deb -c`: mode, owner and path (no leading "./").
struct entry {
    std::string mode;
    std::string owner;
};

std::map<std::string, entry> contents(const std::string& deb, const std::string& dir) {
    int status = -1;
    std::istringstream in(run({"dpkg-deb", "-c", deb}, dir, status));
    std::map<std::string, entry> files;
    std::string mode, owner, size, date, time, path;
    while (in >> mode >> owner >> size >> date >> time >> path) {
        files[path.substr(path.rfind("./", 0) == 0 ? 2 : 0)] = {mode, owner};
    }
    return files;
}

std::string field(const std::string& deb, const std::string& name, const std::string& dir) {
    int status = -1;
    std::string value = run({"dpkg-deb", "-f", deb, name}, dir, status);
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

// Shows the General Help topic with the program in a private X server,
// started from an empty folder, and compares the window with the replay
// tool's picture of the same topic.
void expect_help_found(const std::string& program) {
    replay_run replay = run_replay("<F1>2");
    ASSERT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
    xserver x = start_xvfb();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not report a display";
    const std::string dir = make_temp_dir();
    const env_change env = program_env(x, "dummy");
    child c = start_child({program}, env, dir + "/out", dir + "/err", dir);

    // No ASSERT from here on: the program and the server are always stopped.
    const std::string window = find_window(env, dir);
    EXPECT_TRUE(window_ready(window, env, dir)) << read_whole_file(dir + "/err");
    size_t diff = replay.screen.size();
    if (!window.empty()) {
        send_keys(window, {"F1", "2"}, env, dir);
        for (int attempt = 0; attempt < 100 && diff != 0; ++attempt) {
            std::this_thread::sleep_for(200ms);
            std::vector<int> shown = capture_window(window, env, dir);
            diff = shown.empty() ? diff : differences_but_blink(shown, replay.screen);
        }
        // The topic, the help menu, then the main menu.
        send_keys(window, {"Escape", "Escape", "Escape"}, env, dir);
    }
    EXPECT_EQ(diff, 0u) << "the installed program's help topic differs";
    EXPECT_EQ(finish_child(c, 60s), 0) << read_whole_file(dir + "/err");
    EXPECT_EQ(read_whole_file(dir + "/out"), "");
    stop_xvfb(x);
    fs::remove_all(dir);
}

} // namespace

TEST(Package, BuildsCleanHoldsEverythingAndItsProgramFindsItsHelp) {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "fakeroot", "lintian"}) {
        if (!on_path(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    const std::string dir = make_temp_dir();
    const std::string build = std::string(CURVANA_BUILD_DIR) + "/package-check";
    // Built as `make deb` builds it, on two cores, in at most ten minutes.
    child maker =
        start_child({"sh", std::string(CURVANA_SOURCE_DIR) + "/scripts/make-deb.sh", build},
                    env_change{{{"JOBS", "2"}}, {}}, dir + "/deb.out", dir + "/deb.err");
    int status = finish_child(maker, 600s);
    ASSERT_EQ(status, 0) << read_whole_file(dir + "/deb.err");
    std::string deb = read_whole_file(dir + "/deb.out");
    deb = deb.substr(0, deb.find('\n'));
    const std::string arch = run({"dpkg", "--print-architecture"}, dir, status);
    EXPECT_EQ(fs::path(deb).filename().string(),
              "curvana_" + deb_version + "_" + arch.substr(0, arch.find('\n')) + ".deb");

    // lintian: no error and no warning (its informational notes may remain).
    std::string report = run({"lintian", "--fail-on", "error,warning", deb}, dir, status);
    EXPECT_EQ(status, 0) << report;

    const std::map<std::string, std::string> files = {
        {"usr/bin/curvana", "-rwxr-xr-x"},
        {"usr/share/applications/curvana.desktop", "-rw-r--r--"},
        {"usr/share/curvana/intro.hlp", "-rw-r--r--"},
        {"usr/share/curvana/general.hlp", "-rw-r--r--"},
        {"usr/share/curvana/faq.hlp", "-rw-r--r--"},
        {"usr/share/curvana/about.hlp", "-rw-r--r--"},
        {"usr/share/curvana/trace.hlp", "-rw-r--r--"},
        {"usr/share/doc/curvana/changelog.Debian.gz", "-rw-r--r--"},
        {"usr/share/doc/curvana/copyright", "-rw-r--r--"},
        {"usr/share/icons/hicolor/16x16/apps/curvana.png", "-rw-r--r--"},
        {"usr/share/icons/hicolor/32x32/apps/curvana.png", "-rw-r--r--"},
        {"usr/share/icons/hicolor/48x48/apps/curvana.png", "-rw-r--r--"},
        {"usr/share/icons/hicolor/64x64/apps/curvana.png", "-rw-r--r--"},
        {"usr/share/icons/hicolor/128x128/apps/curvana.png", "-rw-r--r--"},
        {"usr/share/icons/hicolor/256x256/apps/curvana.png", "-rw-r--r--"},
        {"usr/share/icons/hicolor/scalable/apps/curvana.svg", "-rw-r--r--"},
        {"usr/share/lintian/overrides/curvana", "-rw-r--r--"},
        {"usr/share/man/man1/curvana.1.gz", "-rw-r--r--"},
        {"usr/share/metainfo/io.github.curvana.Curvana.metainfo.xml", "-rw-r--r--"},
    };
    std::map<std::string, std::string> held;
    for (const auto& [path, e] : contents(deb, dir)) {
        EXPECT_EQ(e.owner, "root/root") << path;
        if (e.mode[0] == 'd') {
            EXPECT_EQ(e.mode, "drwxr-xr-x") << path;
        } else {
            held[path] = e.mode;
        }
    }
    EXPECT_EQ(held, files);

    EXPECT_EQ(field(deb, "Package", dir), "curvana");
    EXPECT_EQ(field(deb, "Version", dir), deb_version);
    EXPECT_EQ(field(deb, "Section", dir), "math");
    EXPECT_EQ(field(deb, "Priority", dir), "optional");
    EXPECT_NE(field(deb, "Maintainer", dir).find('@'), std::string::npos);
    // Worked out from the binary: versioned, and the window library among them.
    const std::string depends = field(deb, "Depends", dir);
    EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
    EXPECT_NE(depends.find("libsdl2-2.0-0 (>= "), std::string::npos) << depends;
    // --speak talks to the desktop's speech service.
    EXPECT_EQ(field(deb, "Suggests", dir), "speech-dispatcher");

    // What it installs is what the source holds; the program is stripped.
    const fs::path root = fs::path(dir) / "root";
    run({"dpkg-deb", "-x", deb, root.string()}, dir, status);
    ASSERT_EQ(status, 0);
    for (const char* name : help_names) {
        EXPECT_EQ(read_whole_file(root / "usr/share/curvana" / name), shipped_help(name)) << name;
    }
    const std::string source = CURVANA_SOURCE_DIR;
    EXPECT_EQ(read_whole_file(root / "usr/share/doc/curvana/copyright"),
              read_whole_file(source + "/packaging/copyright"));
    int man_status = -1;
    EXPECT_EQ(
        run({"gzip", "-dc", (root / "usr/share/man/man1/curvana.1.gz").string()}, dir, man_status),
        read_whole_file(source + "/doc/curvana.1"));
    const std::string gz = read_whole_file(root / "usr/share/man/man1/curvana.1.gz");
    ASSERT_GE(gz.size(), 10u);
    EXPECT_EQ(gz[3], '\0') << "a file name in the gzip header";
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << "a time stamp in the gzip header";
    EXPECT_EQ(gz[8], '\2') << "not compressed with -9";
    const std::string kind = run({"file", (root / "usr/bin/curvana").string()}, dir, status);
    EXPECT_NE(kind.find(", stripped"), std::string::npos) << kind;

    // Built for /usr, and from its own tree it finds its help anywhere.
    const std::string program = (root / "usr/bin/curvana").string();
    std::string usage = run({program, "--help"}, dir, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(usage.find("then in /usr/share/curvana."), std::string::npos) << usage;
    if (on_path("Xvfb") && on_path("xdotool")) {
        expect_help_found(program);
    }
    fs::remove_all(dir);
}
