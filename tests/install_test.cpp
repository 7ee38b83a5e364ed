// Installing: the program, its help files, a desktop entry and its icon,
// the manual page, the AppStream metadata and the copyright file go into
// the usual places under the prefix, and an installed program finds its
// help from any folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

unsigned big_endian(const std::string& bytes, size_t at) {
    unsigned v = 0;
    for (size_t i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return v;
}

struct installed {
    std::string prefix = make_temp_dir();
    int status = -1;
    installed() {
        std::string command = std::string("'") + CURVANA_CMAKE + "' --install '" +
                              CURVANA_BUILD_DIR + "' --prefix '" + prefix + "' > '" + prefix +
                              "/install.log' 2>&1";
        status = std::system(command.c_str());
    }
    ~installed() {
        std::error_code ec;
        fs::remove_all(prefix, ec);
    }
};

} // namespace

// One install serves all the checks: installs from one build folder write
// the same manifest there, so they do not run side by side.
TEST(Install, PutsProgramHelpDesktopEntryAndIconUnderThePrefixAndTheProgramFindsItsHelp) {
    installed tree;
    ASSERT_EQ(tree.status, 0) << read_whole_file(tree.prefix + "/install.log");
    fs::path p(tree.prefix);

    EXPECT_TRUE(fs::is_regular_file(p / "bin/curvana"));
    EXPECT_NE(fs::status(p / "bin/curvana").permissions() & fs::perms::owner_exec, fs::perms::none);
    for (const char* name : help_names) {
        EXPECT_EQ(read_whole_file(p / "share/curvana" / name), shipped_help(name)) << name;
    }

    std::string entry = read_whole_file(p / "share/applications/curvana.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=curvana\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=curvana\n"), std::string::npos);

    // The manual page, the AppStream metadata and the copyright file.
    EXPECT_TRUE(fs::is_regular_file(p / "share/man/man1/curvana.1.gz"));
    EXPECT_EQ(read_whole_file(p / "share/metainfo/io.github.curvana.Curvana.metainfo.xml"),
              read_whole_file(std::string(CURVANA_SOURCE_DIR) +
                              "/desktop/io.github.curvana.Curvana.metainfo.xml"));
    EXPECT_EQ(read_whole_file(p / "share/doc/curvana/copyright"),
              read_whole_file(std::string(CURVANA_SOURCE_DIR) + "/packaging/copyright"));

    // The icon at each of the theme's usual sizes, and a scalable one: the
    // program's own grid square, pixel for pixel.
    for (unsigned size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::string icon =
            read_whole_file(p / ("share/icons/hicolor/" + name + "/apps/curvana.png"));
        ASSERT_GE(icon.size(), 24u) << name;
        EXPECT_EQ(icon.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(icon.substr(12, 4), "IHDR");
        EXPECT_EQ(big_endian(icon, 16), size);
        EXPECT_EQ(big_endian(icon, 20), size);
    }
    const std::string svg = read_whole_file(p / "share/icons/hicolor/scalable/apps/curvana.svg");
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"384\" height=\"384\""),
              std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // The curves' colours and the grid's are there.
    for (const char* fill : {"fill=\"#ffff55\"", "fill=\"#ff55ff\""}) {
        EXPECT_NE(svg.find(fill), std::string::npos) << fill;
    }

    // The replay tool placed where the program was installed runs the same
    // program, so it looks for help files as the installed program does.
    fs::path program = fs::path(tree.prefix) / "bin/curvana-replay";
    fs::copy_file(CURVANA_REPLAY, program);
    std::string elsewhere = make_temp_dir();

    replay_options options;
    options.program = program.string();
    options.cwd = elsewhere;
    replay_run installed_run = run_replay("<F1>2", options);
    replay_run build_run = run_replay("<F1>2");
    fs::remove_all(elsewhere);

    EXPECT_EQ(installed_run.status, 100);
    EXPECT_EQ(installed_run.out, "");
    ASSERT_FALSE(installed_run.screen.empty());
    EXPECT_TRUE(installed_run.screen == build_run.screen) << "the help topic differs";
}
