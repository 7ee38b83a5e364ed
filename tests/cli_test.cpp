// The command line: --help and --version answer on standard output with
// status 0 and open no window; anything else is answered on standard error
// with status 2.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What one run of the program leaves behind; run_program fills it once the child has ended, and
// the tests compare its fields.
struct cli_run {
    // Starts at a value that no test expects, as they look for 0, 2 or 255.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the real program with the arguments and no display to be found: a
// program that tried to open its window would end with the graphics error
// (status 255) instead.
cli_run run_program(const std::vector<std::string>& args) {
    // Each run gets a folder of its own, so no run can read the output of another.
    const std::string dir = make_temp_dir();
    std::vector<std::string> command{CURVANA_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    // Holding SDL to X11 while DISPLAY is absent makes opening a window fail on a developer's
    // desktop too.
    const env_change env{{{"SDL_VIDEODRIVER", "x11"}}, {"DISPLAY", "WAYLAND_DISPLAY"}};
    child c = start_child(command, env, dir + "/out", dir + "/err", dir);
    cli_run r;
    // The output files are read only after the child has ended, as they could be incomplete
    // before, and the folder goes only after both reads.
    r.status = finish_child(c, 60s);
    r.out = read_whole_file(dir + "/out");
    r.err = read_whole_file(dir + "/err");
    fs::remove_all(dir);
    return r;
}

// Expected at the start of the help and again after an unknown argument's message, so a change to
// the program's usage lines must be made here too.
const std::string usage_start = "Usage: curvana [--whole-factors] [--speak] [--high-contrast]\n"
                                "               [-h | --help | --version]\n"
                                "       curvana [EQUATION...] [--zoom N] | [--link URL]\n";

// A text shorter than start compares unequal instead of throwing: "cur" does not start with
// "curvana". An empty start matches any text.
bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
    struct answer_case {
        std::vector<std::string> args;
        std::string out_start;
    };
    // Of --help and --version the first one given is answered, hence the rows with both orders.
    const answer_case cases[] = {
        {{"--help"}, usage_start},
        {{"-h"}, usage_start},
        {{"--version"}, std::string("curvana ") + CURVANA_VERSION + "\n"},
        {{"--help", "--version"}, usage_start},
        {{"--version", "--help"}, std::string("curvana ") + CURVANA_VERSION + "\n"},
        // --speak and --whole-factors beside them change nothing.
        {{"--speak", "--version"}, std::string("curvana ") + CURVANA_VERSION + "\n"},
        {{"--help", "--speak"}, usage_start},
        {{"--high-contrast", "--help"}, usage_start},
        {{"--whole-factors", "--help"}, usage_start},
        {{"--version", "--whole-factors"}, std::string("curvana ") + CURVANA_VERSION + "\n"},
    };
    for (const answer_case& c : cases) {
        cli_run r = run_program(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << "\n" << r.err;
        EXPECT_TRUE(starts_with(r.out, c.out_start)) << r.out;
        EXPECT_EQ(r.err, "") << c.args[0];
    }
}

TEST(CommandLine, VersionIsOneLine) {
    cli_run r = run_program({"--version"});
    // Compares the whole output, where the table above checks only its start, so a second line
    // fails here.
    EXPECT_EQ(r.out, std::string("curvana ") + CURVANA_VERSION + "\n");
}

TEST(CommandLine, HelpNamesTheKeysAndWhereHelpFilesAreLookedFor) {
    cli_run r = run_program({"--help"});
    for (const char* text :
         {"F1", "F5", "Esc", "Ctrl+S", "Ctrl+P", "--speak", "--zoom", "--link", "EQUATION", "trace",
          "intro.hlp", "current folder", "beside the program", CURVANA_DATA_DIR}) {
        EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    }
    // A short usage: it fits a terminal of 80 columns.
    size_t line_start = 0;
    // One turn per line; after the last line feed, end + 1 equals the size and the loop ends.
    while (line_start < r.out.size()) {
        size_t end = r.out.find('\n', line_start);
        // Has to be an ASSERT: npos + 1 wraps to 0, and the loop would start over for ever.
        ASSERT_NE(end, std::string::npos) << "the usage ends without a line feed";
        // The length leaves out the line feed: 79 bytes pass, 80 fail.
        EXPECT_LE(end - line_start, 79u) << r.out.substr(line_start, end - line_start);
        line_start = end + 1;
    }
}

// --whole-factors alone starts the program, which here finds no display.
TEST(CommandLine, WholeFactorsAloneStartsTheProgram) {
    // Repeating this option is accepted, unlike --zoom and --link, whose second use is refused.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--whole-factors"},
          std::vector<std::string>{"--whole-factors", "--whole-factors"}}) {
        cli_run r = run_program(args);
        // 255 shows that the arguments were accepted and the program got as far as its graphics;
        // refused ones give 2.
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_EQ(r.out.find("Usage"), std::string::npos) << r.out;
        EXPECT_NE((r.out + r.err).find("Graphics error"), std::string::npos) << r.out << r.err;
    }
}

TEST(CommandLine, AnyOtherArgumentIsAnErrorWithTheUsageOnStandardError) {
    // The bad argument must stand last in each row, because the loop takes args.back() for the
    // expected message. The valid ones before it show that not even --version or --help gets its
    // answer then.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"-help"},
        {"-X2"},
        {"--version", "--extra"},
        {"--help", "--help=all"},
        {"x2", "--zoomed"},
        {"--speak", "--speak=yes"},
        {"--speak", "--speech"},
        {"--whole-factors", "--whole"},
    };
    for (const std::vector<std::string>& args : cases) {
        const std::string& bad = args.back();
        cli_run r = run_program(args);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, "") << bad;
        const std::string first = "curvana: unknown argument '" + bad + "'\n";
        EXPECT_TRUE(starts_with(r.err, first)) << r.err;
        // The min keeps substr from throwing when the output is shorter than the first line; the
        // remainder is then empty and the check fails normally. rfind from 0 matches only at the
        // very start.
        EXPECT_EQ(r.err.substr(std::min(first.size(), r.err.size())).rfind(usage_start, 0), 0u)
            << r.err;
    }
}

TEST(CommandLine, ABadGraphIsRefusedWithWhatAndWhyAndStatus2BeforeAnyWindow) {
    const std::string characters = "is not one of the characters of an equation (0 to 9, x, -, + "
                                   "and .)";
    struct bad_case {
        std::vector<std::string> args;
        std::string err;
    };
    // Equations are counted from 1 without the options, so in "--version x2 2*x" the faulty one is
    // number 2. The limits are tried one step beyond: 14 characters against 13, 7 equations
    // against 6 slots. In the link, %5E decodes to '^', and its three faults each get a line, in
    // the order they stand there.
    const bad_case cases[] = {
        {{"x^2"}, "curvana: equation 1 'x^2': '^' " + characters + "\n"},
        {{"help"}, "curvana: equation 1 'help': 'h' " + characters + "\n"},
        {{"--version", "x2", "2*x"}, "curvana: equation 2 '2*x': '*' " + characters + "\n"},
        {{"12345678901234"},
         "curvana: equation 1 '12345678901234': it has 14 characters, and an equation has at "
         "most 13\n"},
        {{"1", "2", "3", "4", "5", "6", "7"},
         "curvana: 7 equations given, and there are 6 slots\n"},
        {{"x2", "--zoom", "7"},
         "curvana: --zoom '7' is not a zoom step (1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 18, 20, 30, "
         "36, 45, 60, 90 or 180)\n"},
        {{"--zoom=ten"},
         "curvana: --zoom 'ten' is not a zoom step (1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 18, 20, 30, "
         "36, 45, 60, 90 or 180)\n"},
        {{"--zoom"}, "curvana: --zoom needs a value\n"},
        {{"--zoom", "10", "--zoom", "10"}, "curvana: --zoom given twice\n"},
        {{"--link", "https://example.org/curvana/"},
         "curvana: --link 'https://example.org/curvana/' holds no graph: a link with one ends in "
         "'#' and its equations, as in #y1=2x2%2B3x-5&zoom=10\n"},
        {{"--link", "#y1=x2&y2=x%5E2&zoom=7&theme=dark"},
         "curvana: --link: y2 'x^2': '^' " + characters +
             "\n"
             "curvana: --link: zoom '7' is not a zoom step\n"
             "curvana: --link: 'theme' is not a part of a graph (y1 to y6, zoom)\n"},
        {{"--link", "#y1=x2", "x3"},
         "curvana: --link gives the whole graph: give it without equations or --zoom\n"},
        {{"--link=#zoom=10", "--link", "#zoom=10"}, "curvana: --link given twice\n"},
    };
    for (const bad_case& c : cases) {
        cli_run r = run_program(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        // The exact match also proves that no usage follows, unlike after an unknown argument.
        EXPECT_EQ(r.err, c.err);
    }
}

// A good graph starts the program, which here finds no display.
TEST(CommandLine, AGoodGraphStartsTheProgram) {
    // Covers an empty equation between two others, all six slots filled, both ends of the zoom
    // steps (1 and 180), a zoom without equations, and a link that leaves out y2 and writes '+' as
    // %2B.
    const std::vector<std::vector<std::string>> cases = {
        {"2x2+3x-5", "x3-3x", "--zoom", "10"},
        {"-x2+4", "", "-.5x", "--zoom=180"},
        {"x", "x", "x", "x", "x", "x", "--whole-factors"},
        {"--link", "https://example.org/curvana/#y1=2x2%2B3x-5&y3=x3-3x&zoom=10"},
        {"--zoom", "1"},
    };
    for (const std::vector<std::string>& args : cases) {
        cli_run r = run_program(args);
        EXPECT_EQ(r.status, 255) << args[0] << "\n" << r.err;
        // The two streams are searched together, so the test does not depend on which one carries
        // the message.
        EXPECT_NE((r.out + r.err).find("Graphics error"), std::string::npos) << r.out << r.err;
    }
}
