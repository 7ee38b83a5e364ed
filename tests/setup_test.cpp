// The set-up script: each job asks for its own Debian packages only, the
// running set holds none of the tools of the tests, the web page, the
// package or the benchmarks, and no package tool (apt-get, sudo) runs when
// nothing is missing. The script runs against stand-ins for dpkg-query,
// apt-get, sudo and id on a PATH of their own, so that nothing on this
// machine is looked at or changed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string source = CURVANA_SOURCE_DIR;

// Where a program is on this machine's PATH; "" when nowhere.
std::string found_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string p = dir + "/" + name;
        if (!dir.empty() && access(p.c_str(), X_OK) == 0) {
            return p;
        }
    }
    return "";
}

void write_script(const std::string& path, const std::string& body) {
    write_whole_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// A machine as the script sees it: which packages are installed, the user,
// whether sudo is there and whether apt-get succeeds.
struct machine {
    const char* installed = "*"; // the installed packages, space-separated; "*": all
    int uid = 1000;
    bool sudo = false;
    bool apt_fails = false;
    bool log_frontend = false; // apt-get's log line starts with its DEBIAN_FRONTEND
};

struct setup_run {
    int status = -1;
    std::string out, err;
    std::vector<std::string> tools; // the package tools that ran, with their arguments
};

// A scratch folder with a bin/ that holds the few real programs the script
// and make need and stand-ins for the rest, each writing its command line
// to a log.
std::string prepare(const machine& m) {
    const std::string dir = make_temp_dir();
    const std::string bin = dir + "/bin";
    fs::create_directory(bin);
    for (const char* tool : {"sh", "grep", "env", "make", "nproc", "dirname"}) {
        std::string real = found_on_path(tool);
        EXPECT_FALSE(real.empty()) << tool;
        fs::create_symlink(real, bin + "/" + tool);
    }
    const std::string log = dir + "/tools.log";
    write_whole_file(log, "");
    // dpkg-query -W -f=... PACKAGE: "install ok installed" for an installed one.
    const std::string installed = m.installed;
    const std::string installed_pattern = installed == "*" ? "*" : "*\" $p \"*";
    write_script(bin + "/dpkg-query",
                 "for p; do :; done\n"
                 "case \" " +
                     installed + " \" in\n" + installed_pattern +
                     ") printf 'install ok installed' ;;\n"
                     "*) echo \"no packages found matching $p\" >&2; exit 1 ;;\n"
                     "esac\n");
    write_script(bin + "/id", "echo " + std::to_string(m.uid) + "\n");
    // A question from a package would need a terminal: with one, apt-get
    // "stops" (status 3).
    const std::string frontend = m.log_frontend ? "DEBIAN_FRONTEND=$DEBIAN_FRONTEND " : "";
    write_script(bin + "/apt-get", "[ -t 0 ] && exit 3\necho \"" + frontend + "apt-get $*\" >> '" +
                                       log + "'\nexit " + (m.apt_fails ? "100" : "0") + "\n");
    if (m.sudo) {
        write_script(bin + "/sudo", "echo \"sudo $*\" >> '" + log + "'\nexec \"$@\"\n");
    }
    return dir;
}

setup_run run_in(const machine& m, const std::vector<std::string>& command) {
    const std::string dir = prepare(m);
    const env_change env{{{"PATH", dir + "/bin"}}, {}};
    child c = start_child(command, env, dir + "/out", dir + "/err", source);
    setup_run r;
    r.status = finish_child(c, 60s);
    r.out = read_whole_file(dir + "/out");
    r.err = read_whole_file(dir + "/err");
    std::istringstream log(read_whole_file(dir + "/tools.log"));
    for (std::string line; std::getline(log, line);) {
        r.tools.push_back(line);
    }
    fs::remove_all(dir);
    return r;
}

setup_run run_setup(const machine& m, const std::vector<std::string>& args) {
    std::vector<std::string> command = {"/bin/sh", source + "/scripts/setup.sh"};
    command.insert(command.end(), args.begin(), args.end());
    return run_in(m, command);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What a job would install on a machine where nothing is installed.
std::vector<std::string> packages_of(const std::vector<std::string>& jobs) {
    std::vector<std::string> args = {"--dry-run"};
    args.insert(args.end(), jobs.begin(), jobs.end());
    setup_run r = run_setup({.installed = ""}, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.tools, std::vector<std::string>{}) << "a dry run installs nothing";
    return lines_of(r.out);
}

std::set<std::string> as_set(const std::vector<std::string>& v) {
    return {v.begin(), v.end()};
}

} // namespace

TEST(Setup, EachJobAsksForItsOwnPackagesOnly) {
    const std::set<std::string> run = as_set(packages_of({"run"}));
    // What building and running the program needs.
    for (const char* p : {"make", "cmake", "g++", "pkg-config", "libsdl2-dev", "libpng-dev",
                          "console-setup-linux", "xfonts-base", "hershey-fonts-data"}) {
        EXPECT_TRUE(run.count(p)) << p;
    }
    // The tools of the tests, the web page, the package and the benchmarks.
    const std::vector<std::string> test_tools = {
        "clang",         "clang-tidy", "libclang-rt-dev", "libgtest-dev", "libgmock-dev",
        "tesseract-ocr", "xvfb",       "xdotool",         "openbox",      "mandoc",
        "appstream",     "chromium",   "chromium-sandbox"};
    const std::vector<std::string> web_tools = {"emscripten", "binaryen", "nodejs"};
    const std::vector<std::string> deb_tools = {"lintian", "dpkg-dev", "fakeroot"};
    const std::vector<std::string> bench_tools = {"libbenchmark-dev", "gnuplot-x11", "libx11-dev"};
    for (const auto* tools : {&test_tools, &web_tools, &deb_tools, &bench_tools}) {
        for (const std::string& p : *tools) {
            EXPECT_FALSE(run.count(p)) << p << " is in the running set";
        }
    }

    struct job_case {
        std::string job;
        std::vector<std::string> holds;
        std::vector<const std::vector<std::string>*> holds_none_of;
    };
    // An ordinary user in a container starts the browser only with its
    // sandbox helper.
    const std::vector<std::string> browser = {"chromium", "chromium-sandbox"};
    const job_case cases[] = {
        {"web", web_tools, {&deb_tools, &bench_tools, &browser}},
        {"deb", deb_tools, {&web_tools, &bench_tools, &browser}},
        {"bench", bench_tools, {&web_tools, &deb_tools, &browser}},
        {"pictures",
         {"emscripten", "nodejs", "chromium", "chromium-sandbox"},
         {&deb_tools, &bench_tools}},
        {"test", test_tools, {}},
    };
    std::set<std::string> all_but_bench;
    for (const job_case& c : cases) {
        SCOPED_TRACE(c.job);
        const std::vector<std::string> listed = packages_of({c.job});
        const std::set<std::string> set = as_set(listed);
        EXPECT_EQ(set.size(), listed.size()) << "a package is named twice";
        // Each of them builds the program first.
        for (const std::string& p : run) {
            EXPECT_TRUE(set.count(p)) << p;
        }
        for (const std::string& p : c.holds) {
            EXPECT_TRUE(set.count(p)) << p;
        }
        for (const auto* none : c.holds_none_of) {
            for (const std::string& p : *none) {
                EXPECT_FALSE(set.count(p)) << p;
            }
        }
        if (c.job != "bench" && c.job != "test") {
            all_but_bench.insert(set.begin(), set.end());
        }
    }
    // The suite builds the web page and the package, and shows the page in
    // the browser: the test set holds them all, so that ./test.sh on a
    // fresh machine can run it.
    const std::set<std::string> test = as_set(packages_of({"test"}));
    for (const std::string& p : all_but_bench) {
        EXPECT_TRUE(test.count(p)) << p << " is not in the test set";
    }
    // Jobs given together: each package once.
    const std::vector<std::string> both = packages_of({"web", "deb"});
    std::set<std::string> each = as_set(packages_of({"web"}));
    for (const std::string& p : packages_of({"deb"})) {
        each.insert(p);
    }
    EXPECT_EQ(as_set(both).size(), both.size());
    EXPECT_EQ(as_set(both), each);
}

TEST(Setup, NothingMissingRunsNoPackageToolForAnyJob) {
    for (const char* job : {"run", "test", "web", "deb", "bench", "pictures"}) {
        for (bool dry : {false, true}) {
            std::vector<std::string> args = {job};
            if (dry) {
                args.insert(args.begin(), "--dry-run");
            }
            setup_run r = run_setup({}, args);
            EXPECT_EQ(r.status, 0) << job << r.err;
            EXPECT_EQ(r.out, "") << job;
            EXPECT_EQ(r.err, "") << job;
            EXPECT_EQ(r.tools, std::vector<std::string>{}) << job;
        }
    }
}

// `make run` first runs the running set-up, and run as a user without root
// or sudo where everything is installed it runs no package tool.
TEST(Setup, MakeRunsSetUpWithoutSudoWhenAllIsInstalled) {
    const std::string dir = make_temp_dir();
    int status = -1;
    const std::string planned =
        output_of({"make", "-s", "-n", "-C", source, "run"}, env_change{}, dir, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(planned.substr(0, planned.find('\n')), "sh scripts/setup.sh run") << planned;
    fs::remove_all(dir);

    setup_run r = run_in({.uid = 1000, .sudo = false}, {"make", "-s", "setup-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.tools, std::vector<std::string>{});
}

TEST(Setup, MissingPackagesAreInstalledOrNamedWithTheLineToRun) {
    const std::string update = "apt-get update -q";
    const std::string install = "apt-get install -y -q --no-install-recommends xfonts-base";
    const std::string as_root =
        "    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install "
        "-y --no-install-recommends xfonts-base\n";
    struct install_case {
        const char* what;
        machine m;
        int status;
        std::vector<std::string> tools;
        std::string err_holds;
    };
    // Every package of the running set but one.
    std::string others;
    for (const std::string& p : packages_of({"run"})) {
        if (p != "xfonts-base") {
            others += p + " ";
        }
    }
    const char* all_but_fonts = others.c_str();
    const install_case cases[] = {
        {"root", {.installed = all_but_fonts, .uid = 0}, 0, {update, install}, "xfonts-base"},
        {"sudo",
         {.installed = all_but_fonts, .sudo = true},
         0,
         {"sudo env DEBIAN_FRONTEND=noninteractive " + update, update,
          "sudo env DEBIAN_FRONTEND=noninteractive " + install, install},
         "xfonts-base"},
        {"neither root nor sudo", {.installed = all_but_fonts}, 1, {}, "as root, run:\n" + as_root},
        {"apt-get fails",
         {.installed = all_but_fonts, .uid = 0, .apt_fails = true},
         1,
         {update},
         as_root},
    };
    for (const install_case& c : cases) {
        SCOPED_TRACE(c.what);
        setup_run r = run_setup(c.m, {"run"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.tools, c.tools);
        EXPECT_NE(r.err.find(c.err_holds), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The line printed for a user without root or sudo, run as root with no
// terminal, fetches the package lists and installs without a question.
TEST(Setup, ThePrintedLineRunsUnattendedAsRoot) {
    for (const char* job : {"run", "test", "pictures"}) {
        SCOPED_TRACE(job);
        setup_run asked = run_setup({.installed = ""}, {job});
        ASSERT_EQ(asked.status, 1);
        const std::string mark = "as root, run:\n    ";
        size_t at = asked.err.find(mark);
        ASSERT_NE(at, std::string::npos) << asked.err;
        const std::string line = asked.err.substr(
            at + mark.size(), asked.err.find('\n', at + mark.size()) - at - mark.size());
        setup_run r =
            run_in({.installed = "", .uid = 0, .log_frontend = true}, {"/bin/sh", "-c", line});
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.tools.size(), 2u);
        EXPECT_EQ(r.tools[0].find("apt-get update"), r.tools[0].find("apt-get"));
        EXPECT_EQ(r.tools[1].rfind("DEBIAN_FRONTEND=noninteractive apt-get install -y ", 0), 0u)
            << r.tools[1];
        for (const std::string& p : packages_of({job})) {
            EXPECT_NE((r.tools[1] + " ").find(" " + p + " "), std::string::npos) << p;
        }
    }
}

// ./run.sh builds, then hands its own arguments to the program, not to make.
TEST(Setup, RunHandsItsArgumentsToTheProgram) {
    const std::string dir = prepare({});
    const std::string tree = dir + "/tree";
    fs::create_directories(tree + "/scripts");
    fs::create_directories(tree + "/build");
    fs::copy_file(source + "/run.sh", tree + "/run.sh");
    fs::copy_file(source + "/scripts/setup.sh", tree + "/scripts/setup.sh");
    const std::string log = dir + "/tools.log";
    fs::remove(dir + "/bin/make");
    write_script(dir + "/bin/make", "echo \"make $*\" >> '" + log + "'\n");
    write_script(tree + "/build/curvana", "echo \"curvana in ${PWD##*/}: $*\"\n");
    child c =
        start_child({"/bin/sh", tree + "/run.sh", "--whole-factors", "--help"},
                    env_change{{{"PATH", dir + "/bin"}}, {}}, dir + "/out", dir + "/err", dir);
    EXPECT_EQ(finish_child(c, 60s), 0) << read_whole_file(dir + "/err");
    EXPECT_EQ(read_whole_file(dir + "/out"), "curvana in build: --whole-factors --help\n");
    EXPECT_EQ(read_whole_file(log), "make build\n");
    fs::remove_all(dir);
}

TEST(Setup, AnUnknownJobOrOptionIsRefused) {
    for (const char* arg : {"tests", "--dryrun", "all"}) {
        setup_run r = run_setup({.installed = ""}, {arg});
        EXPECT_EQ(r.status, 2) << arg;
        EXPECT_NE(r.err.find(arg), std::string::npos) << r.err;
        EXPECT_EQ(r.tools, std::vector<std::string>{}) << arg;
    }
}

// The README's recipe for people who install the packages themselves names
// exactly the running set.
TEST(Setup, TheReadmesRecipeInstallsTheRunningSet) {
    const std::string readme = read_whole_file(source + "/README.md");
    const std::string start = "sudo apt-get install ";
    size_t at = readme.find(start + "make ");
    ASSERT_NE(at, std::string::npos);
    std::string recipe;
    for (size_t i = at + start.size(); i < readme.size(); ++i) {
        if (readme[i] == '\\' && i + 1 < readme.size() && readme[i + 1] == '\n') {
            ++i; // a continued line
        } else if (readme[i] == '\n') {
            break;
        } else {
            recipe += readme[i];
        }
    }
    std::istringstream words(recipe);
    std::set<std::string> named;
    for (std::string w; words >> w;) {
        named.insert(w);
    }
    EXPECT_EQ(named, as_set(packages_of({"run"})));
}
