// The include rule of src/layers.txt: a source file under src/ includes the
// headers of its own layer and of the layers below it, never one above.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Reads a table of layers, lowest first, and checks the quoted includes of a set of source files
// against it. Each file and each included header is placed in the layer of its longest matching
// entry, and an include is at fault when the header's layer has the higher index. The position in
// the vector from read_layers is thus the rank itself, so the order of lines in the table carries
// the rule. layer_faults works on plain text and gives its findings as messages, which lets one
// test run it over the real tree and the other over small made-up trees with known faults.
struct layer {
    std::string name;
    std::vector<std::string> paths; // a folder ending in '/', or a file without its extension
};

struct source_file {
    std::string path; // from the tree's top, as "src/plot/grid.cpp"
    std::string text;
};

std::vector<layer> read_layers(const std::string& text) {
    std::vector<layer> layers;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        layer l;
        // A blank line yields no word, so the extraction fails before name[0] is looked at. Only a
        // first word starting with '#' makes a comment; a '#' further along would be read as a
        // path.
        if (!(words >> l.name) || l.name[0] == '#') {
            continue;
        }
        for (std::string p; words >> p;) {
            l.paths.push_back(p);
        }
        layers.push_back(l);
    }
    return layers;
}

// Whether path lies in the folder, or is the file (any extension).
bool matches(const std::string& path, const std::string& entry) {
    if (path.compare(0, entry.size(), entry) != 0) {
        return false;
    }
    // A file entry must be followed at once by a dot: "src/mid/base" takes "src/mid/base.h" but
    // not "src/mid/baseline.cpp". entry must not be empty here, which holds for words read by
    // read_layers.
    return entry.back() == '/' || path.find('.', entry.size()) == entry.size();
}

// The index of the layer path belongs to by its longest matching entry; -1
// for none.
int layer_of(const std::vector<layer>& layers, const std::string& path) {
    int found = -1;
    size_t longest = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        for (const std::string& entry : layers[i].paths) {
            // The longest entry wins whatever the order of the layers: "src/mid/base.cpp" matches
            // both "src/mid/" (8 characters) and "src/mid/base" (12), so it belongs to the layer
            // of the latter. Of equal entries the first stays.
            if (entry.size() > longest && matches(path, entry)) {
                found = static_cast<int>(i);
                longest = entry.size();
            }
        }
    }
    return found;
}

// Every break of the rule, one "file:line: ..." message each; also a file
// in no layer and an entry that matches no file.
std::vector<std::string> layer_faults(const std::string& layers_text,
                                      const std::vector<source_file>& files) {
    const std::vector<layer> layers = read_layers(layers_text);
    std::vector<std::string> faults;
    // Unused entries are reported before the files' own faults; the fixtures compare whole
    // vectors, so this order matters.
    for (const layer& l : layers) {
        for (const std::string& entry : l.paths) {
            bool used = false;
            for (const source_file& f : files) {
                used = used || matches(f.path, entry);
            }
            if (!used) {
                faults.push_back("src/layers.txt: " + entry + " of layer " + l.name +
                                 " names no file");
            }
        }
    }
    for (const source_file& f : files) {
        const int own = layer_of(layers, f.path);
        if (own < 0) {
            faults.push_back(f.path + ": in no layer of src/layers.txt");
            continue;
        }
        std::istringstream lines(f.text);
        std::string line;
        // The count goes up in the loop header so that lines skipped by continue are numbered too.
        for (int number = 1; std::getline(lines, line); ++number) {
            const std::string mark = "#include \"";
            size_t at = line.find_first_not_of(" \t");
            // The npos test has to come first, since compare throws when its start lies past the
            // end of the line. Includes in angle brackets fail the comparison and are passed over.
            if (at == std::string::npos || line.compare(at, mark.size(), mark) != 0) {
                continue;
            }
            at += mark.size();
            // For two spaces and then #include "high/c.h", at is 2 + 10 = 12 and the closing quote
            // is at 20, which leaves the 8 characters high/c.h.
            const std::string header = line.substr(at, line.find('"', at) - at);
            const int theirs = layer_of(layers, "src/" + header);
            // A header in no layer gives -1, which is never above own, as own is at least 0 here;
            // so layers[theirs] is indexed only with a valid layer.
            if (theirs > own) {
                faults.push_back(f.path + ":" + std::to_string(number) + ": includes " + header +
                                 " of layer " + layers[theirs].name + ", above its own layer " +
                                 layers[own].name);
            }
        }
    }
    return faults;
}

std::vector<source_file> sources_of_tree() {
    std::vector<source_file> files;
    const fs::path top = CURVANA_SOURCE_DIR;
    for (const auto& e : fs::recursive_directory_iterator(top / "src")) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
            // Paths are made relative to the tree's top so that they begin with "src/", as the
            // table's entries do.
            files.push_back({fs::relative(e.path(), top).string(), read_whole_file(e.path())});
        }
    }
    return files;
}

TEST(Layers, NoSourceFileIncludesAHeaderOfALayerAboveItsOwn) {
    const std::string layers = read_whole_file(std::string(CURVANA_SOURCE_DIR) + "/src/layers.txt");
    // With no layers every source file would be reported as being in none; stopping here gives a
    // single failure instead.
    ASSERT_FALSE(read_layers(layers).empty());
    for (const std::string& fault : layer_faults(layers, sources_of_tree())) {
        ADD_FAILURE() << fault;
    }
}

TEST(Layers, EachWrongIncludeIsNamedWithItsFileAndLine) {
    // The low layer claims one file inside mid's folder, so the cases also cover an entry nested
    // in another layer's. The comment and the blank line must not count as layers.
    const std::string layers = "# lowest first\n"
                               "low    src/low/ src/mid/base\n"
                               "mid    src/mid/\n"
                               "\n"
                               "high   src/high/\n";
    struct fixture {
        const char* what;
        std::vector<source_file> files;
        std::vector<std::string> faults;
    };
    // These give the table's entries something to match: a case that leaves one unmatched also
    // gets a "names no file" fault. Their empty text adds no includes.
    const source_file low{"src/low/a.h", ""}, mid{"src/mid/b.h", ""}, high{"src/high/c.h", ""};
    const source_file base{"src/mid/base.h", ""};
    const fixture cases[] = {
        {"own layer and below",
         {low,
          mid,
          high,
          base,
          {"src/high/c.cpp",
           "#include \"high/c.h\"\n#include \"mid/b.h\"\n#include \"low/a.h\"\n"}},
         {}},
        {"a file of a folder named on a lower line",
         {low, mid, high, {"src/mid/base.cpp", "// base\n#include \"mid/b.h\"\n"}},
         {"src/mid/base.cpp:2: includes mid/b.h of layer mid, above its own layer low"}},
        {"a lower folder including a higher one, indented",
         {low,
          mid,
          high,
          base,
          {"src/low/a.cpp", "#include <vector>\n\n  #include \"high/c.h\"\n"}},
         {"src/low/a.cpp:3: includes high/c.h of layer high, above its own layer low"}},
        {"a header outside every layer is no one's",
         {low, mid, high, base, {"src/low/a.cpp", "#include \"support/harness.h\"\n"}},
         {}},
        {"a file in no layer, and an entry naming no file",
         {low, high, {"src/other/d.cpp", ""}},
         {"src/layers.txt: src/mid/base of layer low names no file",
          "src/layers.txt: src/mid/ of layer mid names no file",
          "src/other/d.cpp: in no layer of src/layers.txt"}},
        {"a file whose name only begins like an entry",
         {low, mid, high, base, {"src/mid/baseline.cpp", "#include \"high/c.h\"\n"}},
         {"src/mid/baseline.cpp:1: includes high/c.h of layer high, above its own layer mid"}},
    };
    for (const fixture& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(layer_faults(layers, c.files), c.faults);
    }
}

} // namespace
