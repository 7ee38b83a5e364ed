// What the package ships beside the program: the manual page renders
// without a warning, the AppStream metadata and the desktop entry pass
// their validators, and the versions and notices agree with the source.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string source = CURVANA_SOURCE_DIR;

struct checked {
    int status = -1;
    std::string output; // standard output and error
};

// Runs a checker with LC_ALL=C.UTF-8, its two streams in one file.
checked check(const std::vector<std::string>& args) {
    const std::string dir = make_temp_dir();
    child c =
        start_child(args, env_change{{{"LC_ALL", "C.UTF-8"}}, {}}, dir + "/out", dir + "/out", dir);
    checked r;
    r.status = finish_child(c, 120s);
    r.output = read_whole_file(dir + "/out");
    fs::remove_all(dir);
    return r;
}

// The lines of a text with the white space around each taken off, blank
// lines left out.
std::vector<std::string> trimmed_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos) {
            lines.push_back(line.substr(start, line.find_last_not_of(" \t") + 1 - start));
        }
    }
    return lines;
}

} // namespace

TEST(Docs, CheckersFindNothingWrong) {
    const std::string page = source + "/doc/curvana.1";
    const std::string metainfo = source + "/desktop/io.github.curvana.Curvana.metainfo.xml";
    struct checker_case {
        std::vector<std::string> command;
        bool says_nothing; // else: no error, warning or informational line
    };
    const checker_case cases[] = {
        {{"mandoc", "-T", "lint", "-W", "all", page}, true},
        {{"groff", "-ww", "-man", "-z", page}, true},
        {{"desktop-file-validate", source + "/desktop/curvana.desktop"}, true},
        // Its pedantic notes (upper-case letters in the id) are no fault.
        {{"appstreamcli", "validate", "--no-net", "--no-color", metainfo}, false},
    };
    for (const checker_case& c : cases) {
        if (!on_path(c.command[0])) {
            ADD_FAILURE() << c.command[0] << " is not installed (scripts/setup.sh installs it)";
            continue;
        }
        checked r = check(c.command);
        EXPECT_EQ(r.status, 0) << c.command[0] << ":\n" << r.output;
        if (c.says_nothing) {
            EXPECT_EQ(r.output, "") << c.command[0];
        }
        for (const std::string& line : trimmed_lines(r.output)) {
            for (const char* mark : {"E: ", "W: ", "I: "}) {
                EXPECT_NE(line.rfind(mark, 0), 0u) << c.command[0] << ": " << line;
            }
        }
    }
}

TEST(Docs, VersionsAgreeWithTheBuild) {
    const std::string version = CURVANA_VERSION;
    const std::string page = read_whole_file(source + "/doc/curvana.1");
    EXPECT_NE(page.find("\"Curvana " + version + "\""), std::string::npos);
    const std::string metainfo =
        read_whole_file(source + "/desktop/io.github.curvana.Curvana.metainfo.xml");
    EXPECT_NE(metainfo.find("<release version=\"" + version + "\""), std::string::npos);
    const std::string changelog = read_whole_file(source + "/packaging/changelog.Debian");
    EXPECT_EQ(changelog.rfind("curvana (" + version + "-1) ", 0), 0u);
    // The screenshot is the README's main picture, as the repository holds it.
    EXPECT_NE(metainfo.find("/main/doc/pictures/main.png</image>"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(source + "/doc/pictures/main.png"));
    EXPECT_NE(read_whole_file(source + "/README.md").find("(doc/pictures/main.png)"),
              std::string::npos);
}

TEST(Docs, TheCopyrightFileHoldsTheLicenceAndEveryFontNotice) {
    const std::string copyright = read_whole_file(source + "/packaging/copyright");
    ASSERT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                              "copyright-format/1.0/\n",
                              0),
              0u);
    const std::vector<std::string> held = trimmed_lines(copyright);
    auto holds = [&](const std::string& line) {
        for (const std::string& h : held) {
            if (h.find(line) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // LICENSE from its permission notice on; LICENSE.fonts from the notices
    // on (its headings and introductions are its own).
    for (const char* name : {"LICENSE", "LICENSE.fonts"}) {
        const std::string text = read_whole_file(source + "/" + name);
        const char* first = name == std::string("LICENSE") ? "Permission is hereby granted"
                                                           : "This distribution of the Hershey";
        size_t from = text.find(first);
        ASSERT_NE(from, std::string::npos) << name;
        for (const std::string& line : trimmed_lines(text.substr(from))) {
            if (line.rfind("== ", 0) != 0 && line.find("copyright file:") == std::string::npos &&
                line.find("licences of the X.Org") == std::string::npos) {
                EXPECT_TRUE(holds(line)) << name << ": " << line;
            }
        }
    }
    EXPECT_TRUE(holds("All console fonts are public domain by nature."));
}

// The banner, the About topic and the package give one address to write to.
TEST(Docs, OneAddressEverywhere) {
    const std::regex address("[A-Za-z0-9._+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+");
    std::set<std::string> found;
    for (const char* name : {"src/shell/status.cpp", "help/about.hlp", "packaging/CMakeLists.txt",
                             "packaging/changelog.Debian", "README.md", "doc/curvana.1"}) {
        const std::string text = read_whole_file(source + "/" + name);
        for (std::sregex_iterator m(text.begin(), text.end(), address), end; m != end; ++m) {
            found.insert(m->str());
        }
    }
    // The copyright file's own contact; the font notices below it give theirs.
    const std::string copyright = read_whole_file(source + "/packaging/copyright");
    std::smatch contact;
    const std::string head = copyright.substr(0, copyright.find("\n\n"));
    ASSERT_TRUE(std::regex_search(head, contact, address)) << head;
    found.insert(contact.str());
    EXPECT_EQ(found, std::set<std::string>{"curvana@example.org"});
}

// Every link and picture of the README and the pages in doc/ that stays in
// the source tree leads to a file there.
TEST(Docs, EveryLinkLeadsToAFileOfTheTree) {
    const std::regex link("\\]\\(([^)#]+)(#[^)]*)?\\)");
    std::vector<fs::path> pages = {fs::path(source) / "README.md"};
    for (const auto& entry : fs::directory_iterator(source + "/doc")) {
        if (entry.path().extension() == ".md") {
            pages.push_back(entry.path());
        }
    }
    int links = 0;
    for (const fs::path& page : pages) {
        const std::string text = read_whole_file(page);
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
            const std::string target = (*m)[1].str();
            if (target.find("://") != std::string::npos) {
                continue;
            }
            ++links;
            EXPECT_TRUE(fs::exists(page.parent_path() / target))
                << page.filename() << " links to " << target;
        }
    }
    EXPECT_GT(links, 0);
}

// The developer's page names every fuzz target of the tree, and counts them
// right.
TEST(Docs, TheFuzzTargetsAreTheTreesOwn) {
    std::set<std::string> in_tree;
    for (const auto& entry : fs::directory_iterator(source + "/tests/fuzz")) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() == ".cpp" && name.size() > 5 &&
            name.compare(name.size() - 5, 5, "_fuzz") == 0) {
            in_tree.insert(name);
        }
    }
    ASSERT_FALSE(in_tree.empty());
    const std::string page = read_whole_file(source + "/doc/developing.md");
    std::set<std::string> named;
    const std::regex target("`([a-z_]+_fuzz)`");
    for (std::sregex_iterator m(page.begin(), page.end(), target), end; m != end; ++m) {
        named.insert((*m)[1].str());
    }
    EXPECT_EQ(named, in_tree);
    EXPECT_NE(page.find("There are " + std::to_string(in_tree.size()) + " fuzz targets"),
              std::string::npos);
}

// Every picture of doc/pictures is made again by `make pictures`: each has
// the key script it is made from beside it, and each script its picture.
TEST(Docs, EveryPictureHasItsKeyScript) {
    std::set<std::string> pictures, scripts;
    for (const auto& entry : fs::directory_iterator(source + "/doc/pictures")) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".png") {
            pictures.insert(entry.path().stem().string());
        } else if (ext == ".keys") {
            scripts.insert(entry.path().stem().string());
        }
    }
    EXPECT_FALSE(pictures.empty());
    EXPECT_EQ(pictures, scripts);
}
