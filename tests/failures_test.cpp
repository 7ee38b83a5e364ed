// What can fail while the program runs, and how each failure ends: every
// help file missing, empty, huge, a folder or unreadable; no memory for a
// dialog's screen save; no audio device for the real program in a real
// window.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dialogs/roots.h"
#include "dialogs/values.h"
#include "dialogs/zoom.h"
#include "equations/slots.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"
#include "support/screens.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// --- help files ---

// Words, tabs, colour codes and line feeds, `size` characters in all.
std::string text_of_size(size_t size) {
    const std::string line = "Words and ~12~more words,\tthen a tab and a line feed.\n";
    std::string text;
    text.reserve(size + line.size());
    while (text.size() < size) {
        text += line;
    }
    text.resize(size);
    return text;
}

enum class state { missing, bytes, folder, unreadable };

struct help_case {
    const char* name;
    state how;
    std::string bytes;
    bool message; // "Cannot open file NAME" on the standard output
    bool body;    // the topic shows a text
};

// A folder holding a copy of the replay tool and the shipped help files but
// `name`, which is in the given state.
std::string folder_for(const help_case& c, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* other : help_names) {
        if (name != other) {
            files.push_back({other, shipped_help(other)});
        }
    }
    if (c.how == state::bytes || c.how == state::unreadable) {
        files.push_back({name, c.how == state::bytes ? c.bytes : shipped_help(name)});
    }
    const std::string dir = folder_with_replay_tool(files);
    const std::string path = dir + "/" + name;
    if (c.how == state::folder) {
        fs::create_directory(path);
    }
    if (c.how == state::unreadable) {
        chmod(path.c_str(), 0);
    }
    return dir;
}

// Runs the copied replay tool in its own folder, so that no other copy of
// the help files lies beside it or in the current folder; as the user
// nobody when the tests run as root, for whom a file without read permission
// cannot be read.
replay_run replay_in(const std::string& dir, const std::string& keys) {
    replay_options options;
    options.program = dir + "/curvana-replay";
    options.cwd = dir;
    options.env.unprivileged = true;
    return run_replay(keys, options);
}

TEST(Failures, EveryHelpFileMissingEmptyHugeAFolderOrUnreadable) {
    const help_case cases[] = {
        {"missing", state::missing, "", true, false},
        {"empty", state::bytes, "", false, false},
        {"just over 32,767 characters", state::bytes, text_of_size(32768), false, true},
        {"5 MB", state::bytes, text_of_size(5u << 20), false, true},
        {"a folder", state::folder, "", true, false},
        {"without read permission", state::unreadable, "", true, false},
    };
    for (const auto& c : cases) {
        for (int topic = 0; topic < 4; ++topic) {
            const std::string name = help_names[topic];
            SCOPED_TRACE(name + " " + c.name);
            const std::string dir = folder_for(c, name);
            const std::string message = c.message ? "Cannot open file " + name + "\n" : "";
            const std::string digit(1, static_cast<char>('1' + topic));

            // The topic screen: its title and rule, and the body if any.
            const replay_run shown = replay_in(dir, "<F1>" + digit);
            EXPECT_EQ(shown.status, 100) << shown.err;
            EXPECT_EQ(shown.out, message);
            EXPECT_FALSE(checker_report(shown.err)) << shown.err;
            const picture& p = shown.screen;
            ASSERT_EQ(p.size(), static_cast<size_t>(640 * 480));
            EXPECT_GT(count_colour(p, 0, 0, 639, 479, 6), 640 * 480 / 2) << "brown background";
            EXPECT_GT(count_colour(p, 0, 0, 44, 479, 7), 1500) << "title and rule";
            // Stars are of every colour, yellow too; a body brings thousands.
            const int yellow = count_colour(p, 100, 0, 639, 479, 14);
            if (c.body) {
                EXPECT_GT(yellow, 3000);
            } else {
                EXPECT_LT(yellow, 200);
            }

            // And the program goes on: back to the help menu, the main menu
            // and out.
            const replay_run ended = replay_in(dir, "<F1>" + digit + "a<Esc><Esc>");
            EXPECT_EQ(ended.status, 0) << ended.err;
            EXPECT_EQ(ended.out, message);
            EXPECT_FALSE(checker_report(ended.err)) << ended.err;
            fs::remove_all(dir);
        }
    }
}

// --- no audio device ---

// --- no memory for a dialog's screen save ---

struct no_memory_case {
    const char* dialog;
    std::string keys;     // from the start of the program into the dialog
    int status;           // how the program ends
    void (*in_process)(); // the dialog opened straight, its keys loaded
};

TEST(Failures, WithoutMemoryForItsScreenSaveEachDialogEndsTheProgram) {
    const no_memory_case cases[] = {
        {"Roots", "<Right><Enter><Enter>", 1,
         [] {
             load_keys_to_end("<Enter>");
             draw_roots({roots_found, 1.0f, 1.0f}, 0);
         }},
        {"Zoom", "<Right><Down><Enter>", 1,
         [] {
             load_keys_to_end("<Enter>");
             zoom_procedure(20, coord{440.0f, 210.0f});
         }},
        {"Values", "<Enter><Enter>x2<Enter><Right><Down><Down><Enter><Enter>", 0,
         [] {
             std::strcpy(equations(0), "x2");
             load_keys_to_end("<Enter>");
             print_values_procedure();
         }},
    };
    for (const no_memory_case& c : cases) {
        SCOPED_TRACE(c.dialog);
        EXPECT_EXIT(
            {
                open_screen();
                image_alloc_fail(true);
                c.in_process();
                std::exit(7);
            },
            testing::ExitedWithCode(c.status), "");
        replay_options fail;
        fail.fail_alloc = true;
        replay_run r = run_replay(c.keys, fail);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        // With memory the same keys leave the dialog open.
        EXPECT_EQ(run_replay(c.keys).status, 100);
    }
}

TEST(Failures, WithoutAnAudioDeviceTheRealProgramBeepsSilentlyAndGoesOn) {
    if (!on_path("Xvfb") || !on_path("xdotool")) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    xserver x = start_xvfb();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not report a display";

    const std::string dir = make_temp_dir();
    const env_change env = program_env(x, "curvana-no-such-driver");
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    const picture after = run_replay("<Enter><Down><Enter><Up><Enter><Down>").screen;
    child program = start_child({CURVANA_PROGRAM}, env, out, err, dir);
    const std::string window = find_window(env, dir);
    EXPECT_TRUE(window_ready(window, env, dir)) << "no window: " << read_whole_file(err);

    // Each kind of beep: New Graph's chooser moves (800 Hz), the entry refuses
    // both bytes of an arrow (600 Hz), the menu moves (750 Hz). The program
    // still runs after them all.
    if (!window.empty()) {
        send_keys(window, {"--delay", "100", "Return", "Down", "Return", "Up", "Return", "Down"},
                  env, dir);
        EXPECT_TRUE(window_shows(window, env, dir, after));
        int ignored = 0;
        EXPECT_EQ(waitpid(program.pid, &ignored, WNOHANG), 0) << "the program has ended";
        send_keys(window, {"Escape"}, env, dir);
    }
    EXPECT_EQ(finish_child(program, 60s), 0) << read_whole_file(err);
    EXPECT_EQ(read_whole_file(out), "");
    EXPECT_FALSE(checker_report(read_whole_file(err))) << read_whole_file(err);

    stop_xvfb(x);
    fs::remove_all(dir);
}

} // namespace
