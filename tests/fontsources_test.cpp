// Configuring the build finds the font sources in Debian's folders; when one
// is missing it stops with the name of the package to install.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

struct configured {
    int status = -1;
    std::string log;
};

// Configures the source tree afresh with the given folders searched for one
// kind of font source.
configured configure_with(const std::string& variable, const std::string& folders) {
    std::string dir = make_temp_dir();
    std::string command = std::string("'") + CURVANA_CMAKE + "' -S '" + CURVANA_SOURCE_DIR +
                          "' -B '" + dir + "/build' -D" + variable + "='" + folders + "' > '" +
                          dir + "/configure.log' 2>&1";
    configured c;
    c.status = std::system(command.c_str());
    std::ifstream in(dir + "/configure.log");
    // the words of the log, one space apart: CMake wraps its messages
    for (std::string word; in >> word;) {
        c.log += word + " ";
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return c;
}

} // namespace

TEST(FontSources, AMissingOneNamesThePackageToInstall) {
    const std::string nowhere = "/nonexistent/curvana-fonts";
    struct {
        const char* variable;
        const char* file;
        const char* package;
    } cases[] = {
        {"CURVANA_CONSOLE_FONT_DIRS", "Lat15-VGA8.psf.gz", "console-setup-linux"},
        {"CURVANA_HERSHEY_DIRS", "scripts.jhf", "hershey-fonts-data"},
        {"CURVANA_MISC_FONT_DIRS", "4x6.pcf.gz", "xfonts-base"},
    };
    for (const auto& c : cases) {
        configured r = configure_with(c.variable, nowhere);
        EXPECT_NE(r.status, 0) << c.variable;
        EXPECT_NE(r.log.find(std::string("Font file ") + c.file + " not found"), std::string::npos)
            << r.log;
        EXPECT_NE(r.log.find(std::string("sudo apt-get install ") + c.package), std::string::npos)
            << r.log;
    }
}

TEST(FontSources, TheUsualFoldersConfigure) {
    configured r = configure_with("CURVANA_MISC_FONT_DIRS",
                                  "/nonexistent/curvana-fonts;/usr/share/fonts/X11/misc");
    EXPECT_EQ(r.status, 0) << r.log;
}
