// The help: reading the help files, the help menu, the topic screens and the
// shipped help files, checked in-process and through the replay tool.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "help/help.h"
#include "help/wordwrap.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// The text a help file holds: carriage returns dropped, up to a Ctrl-Z.
std::string text_of(const std::string& bytes) {
    std::string text;
    for (char c : bytes) {
        if (c == 26) {
            break;
        }
        if (c != '\r') {
            text += c;
        }
    }
    return text;
}

// Puts the generator where it stands after `drawn` stars of a run.
void stars_already_drawn(int drawn) {
    open_screen();
    std::srand(1);
    stars(drawn);
}

// A topic screen as it must look: brown, the next 1000 stars, the title up
// the left edge (32-pixel characters, centred on row 240), the rule at
// x = 42, and the body with its shadow 2 pixels down and right.
picture topic_reference(const char* title, const std::string* text, int size) {
    open_screen();
    setbkcolor(6);
    stars(1000);
    settextstyle(0, 1, 4);
    setcolor(7);
    outtextxy(37, 240 - 16 * static_cast<int>(std::strlen(title)), title);
    setlinestyle(0, 0, 3);
    line(42, 0, 42, 479);
    if (text != nullptr) {
        settextstyle(2, 0, size);
        setcolor(8);
        wordwrap(text->c_str(), 102, 602, 12);
        setcolor(14);
        wordwrap(text->c_str(), 100, 600, 10);
    }
    return shown_screen();
}

// The help menu as it must look, over the next 500 stars.
picture menu_reference() {
    open_screen();
    stars(500);
    setlinestyle(0, 0, 3);
    settextstyle(0, 0, 2);
    const char* items[4] = {"1.Introduction", "2.General Help", "3.FAQ", "4.About"};
    for (int o : {3, 0}) {
        setcolor(o == 3 ? 2 : 10);
        line(175 + o, 150 + o, 125 + o, 479);
        line(150 + o, 175 + o, 639, 175 + o);
        for (int k = 0; k < 4; ++k) {
            outtextxy(200 + o, 200 + o + 26 * k, items[k]);
        }
        line(433 + o, 354 + o, 483 + o, 0);
        line(458 + o, 329 + o, 0, 329 + o);
    }
    settextstyle(0, 0, 0);
    setcolor(7);
    outtextxy(175, 304, "Press the number of your choice");
    settextstyle(0, 0, 5);
    setcolor(8);
    outtextxy(79, 79, "Help");
    outtextxy(304, 404, "Curvana");
    setcolor(15);
    outtextxy(75, 75, "Help");
    outtextxy(300, 400, "Curvana");
    return shown_screen();
}

// Runs the copied replay tool of program_dir in cwd.
replay_run run_copy(const std::string& program_dir, const std::string& cwd,
                    const std::string& keys) {
    replay_options options;
    options.program = program_dir + "/curvana-replay";
    options.cwd = cwd;
    return run_replay(keys, options);
}

// Runs the program in a folder holding general.hlp with these bytes and
// opens General Help.
replay_run general_help_with(const std::string& bytes) {
    std::string dir = make_temp_dir();
    write_whole_file(dir + "/general.hlp", bytes);
    replay_options options;
    options.cwd = dir;
    replay_run run = run_replay("<F1>2", options);
    fs::remove_all(dir);
    return run;
}

// In-process reading runs in a folder of its own; the file names used here
// lie neither beside the test nor in the data folder.
struct in_folder {
    std::string dir = make_temp_dir();
    fs::path old = fs::current_path();
    in_folder() {
        fs::current_path(dir);
    }
    ~in_folder() {
        fs::current_path(old);
        fs::remove_all(dir);
    }
};

TEST(LoadFile, ReadsTheTextAsATextReadDelivers) {
    std::string long_text;
    while (long_text.size() < 100000) {
        long_text += "Forty thousand and more characters.\n";
    }
    struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"line feeds", "one\ntwo\n", "one\ntwo\n"},
        {"carriage returns dropped", "one\r\ntwo\r\n\r", "one\ntwo\n"},
        {"Ctrl-Z ends the text", "one\x1atwo", "one"},
        {"empty file", "", ""},
        {"more than 32,767 characters", long_text, long_text},
        {"more than 32,767 with CR LF", std::string(40000, 'a') + "\r\n",
         std::string(40000, 'a') + "\n"},
    };
    in_folder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_whole_file("case.hlp", c.bytes);
        testing::internal::CaptureStdout();
        char* text = load_file("case.hlp");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.text);
        std::free(text);
    }
}

TEST(LoadFile, FilesizeCountsTextCharacters) {
    const std::string bytes = "ab\r\ncd\x1a"
                              "ef";
    EXPECT_EQ(filesize(bytes.data(), bytes.size()), 5);
    EXPECT_EQ(filesize(bytes.data(), 3), 2);
}

// A FIFO, a folder, a device, a file over the limit: each is refused at once
// with the message; a file at the limit is read.
TEST(LoadFile, OnlyARegularFileWithinTheLimitIsRead) {
    in_folder folder;
    ASSERT_EQ(mkfifo("fifo.hlp", 0600), 0);
    fs::create_directory("folder.hlp");
    fs::create_symlink("/dev/zero", "zero.hlp");
    write_whole_file("huge.hlp", "big");
    ASSERT_EQ(truncate("huge.hlp", 20LL << 30), 0);
    write_whole_file("over.hlp", "over");
    ASSERT_EQ(truncate("over.hlp", static_cast<off_t>(help_file_limit) + 1), 0);
    write_whole_file("limit.hlp", "At\r\nthe limit");
    ASSERT_EQ(truncate("limit.hlp", static_cast<off_t>(help_file_limit)), 0);
    struct row {
        const char* name;
        const char* text; // null: refused
    };
    const row rows[] = {
        {"missing.hlp", nullptr},       {"fifo.hlp", nullptr}, {"folder.hlp", nullptr},
        {"zero.hlp", nullptr},          {"huge.hlp", nullptr}, {"over.hlp", nullptr},
        {"limit.hlp", "At\nthe limit"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        testing::internal::CaptureStdout();
        char* text = load_file(r.name);
        const std::string out = testing::internal::GetCapturedStdout();
        if (r.text == nullptr) {
            EXPECT_EQ(out, std::string("Cannot open file ") + r.name + "\n");
            EXPECT_EQ(text, nullptr);
        } else {
            EXPECT_EQ(out, "");
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, r.text);
        }
        std::free(text);
    }
}

TEST(HelpFiles, EachFitsOnItsScreen) {
    // Drawn 240 pixels higher than on the topic screen, the text must leave
    // the lower half empty; then nothing of it is below row 479 there.
    const int sizes[4] = {6, 5, 4, 6};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(help_names[i]);
        std::string text = text_of(shipped_help(help_names[i]));
        ASSERT_GT(text.size(), 200u);
        open_screen();
        settextstyle(2, 0, sizes[i]);
        setcolor(8);
        wordwrap_spaced(text.c_str(), 102, 602, 12 - 240, help_body_pitch());
        setcolor(14);
        wordwrap_spaced(text.c_str(), 100, 600, 10 - 240, help_body_pitch());
        picture p = shown_screen();
        EXPECT_EQ(count_colour(p, 0, 240, 639, 479, 0), 640 * 240);
        EXPECT_EQ(count_colour(p, 615, 0, 639, 479, 0), 25 * 480) << "right edge";
        EXPECT_LT(count_colour(p, 0, 0, 639, 239, 0), 640 * 240) << "some text shows";
    }
}

TEST(HelpFiles, NoShadowTouchesTheNextLine) {
    // Descenders over capitals, drawn as a topic screen draws its body at
    // each size: the lowest shadow row of the first line stays a row above
    // the first ink of the second.
    const char* text = "gjpqy, gjpqy;\nHETF bdhk";
    for (int size : {4, 5, 6}) {
        open_screen();
        settextstyle(2, 0, size);
        const int pitch = help_body_pitch(), h = textheight("X");
        setcolor(8);
        wordwrap_spaced(text, 102, 602, 12, pitch);
        setcolor(14);
        wordwrap_spaced(text, 100, 600, 10, pitch);
        picture p = shown_screen();
        int shadow_bottom = -1, next_top = 480;
        for (int y = 12; y < 12 + h; ++y) {
            shadow_bottom = count_colour(p, 0, y, 639, y, 8) > 0 ? y : shadow_bottom;
        }
        for (int y = 479; y >= 10 + pitch; --y) {
            next_top = count_colour(p, 0, y, 639, y, 14) > 0 ? y : next_top;
        }
        EXPECT_LT(shadow_bottom, next_top - 1) << "size " << size;
    }
}

TEST(HelpReplay, F1ShowsTheHelpMenu) {
    replay_run run = run_replay("<F1>");
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.out, "");
    std::srand(1);
    EXPECT_EQ(picture_diff(run.screen, menu_reference()), "");
}

TEST(HelpReplay, LeavingTheHelpRebuildsTheMainScreen) {
    replay_run main_screen = run_replay("");
    ASSERT_EQ(main_screen.status, 100);
    // Esc leaves; so does any key that is not a topic's digit.
    for (const char* keys : {"<F1><Esc>", "<F1>q", "<F1><F2>"}) {
        SCOPED_TRACE(keys);
        replay_run run = run_replay(keys);
        EXPECT_EQ(run.status, 100);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(run.screen.size(), main_screen.screen.size());
        // Only the blinking menu highlight (blue) may be at another phase.
        int differing = 0;
        for (size_t i = 0; i < run.screen.size(); ++i) {
            differing += run.screen[i] != main_screen.screen[i] && run.screen[i] != 1 &&
                         main_screen.screen[i] != 1;
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(HelpReplay, GeneralHelpTopic) {
    replay_run run = run_replay("<F1>2");
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.out, "");
    std::string text = text_of(shipped_help("general.hlp"));
    stars_already_drawn(500);
    picture expected = topic_reference("General Help", &text, 5);
    EXPECT_EQ(picture_diff(run.screen, expected), "");
    // Yellow text on brown with its dark grey shadow.
    EXPECT_GT(count_colour(run.screen, 100, 10, 600, 470, 14), 2000);
    EXPECT_GT(count_colour(run.screen, 100, 10, 604, 472, 8), 1000);
}

TEST(HelpReplay, AMissingFileShowsTitleAndRuleOnly) {
    std::string dir = folder_with_replay_tool({{"intro.hlp", shipped_help("intro.hlp")},
                                               {"general.hlp", shipped_help("general.hlp")},
                                               {"about.hlp", shipped_help("about.hlp")}});
    replay_run run = run_copy(dir, dir, "<F1>3");
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.out, "Cannot open file faq.hlp\n");
    stars_already_drawn(500);
    EXPECT_EQ(picture_diff(run.screen, topic_reference("FAQ", nullptr, 4)), "");
    fs::remove_all(dir);
}

// A FIFO, a device or a huge file named like a help file: the topic shows
// its title and rule with the message, and the next key brings back the
// help menu, as for a missing file.
TEST(HelpReplay, AHostileHelpFileIsRefusedAndTheHelpGoesOn) {
    struct row {
        const char* what;
        void (*make)(const std::string& path);
    };
    const row rows[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"/dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"20 GiB",
         [](const std::string& path) {
             write_whole_file(path, "big");
             ASSERT_EQ(truncate(path.c_str(), 20LL << 30), 0);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string dir = folder_with_replay_tool({});
        r.make(dir + "/faq.hlp");
        replay_run topic = run_copy(dir, dir, "<F1>3");
        EXPECT_EQ(topic.status, 100);
        EXPECT_EQ(topic.out, "Cannot open file faq.hlp\n");
        stars_already_drawn(500);
        EXPECT_EQ(picture_diff(topic.screen, topic_reference("FAQ", nullptr, 4)), "");
        replay_run back = run_copy(dir, dir, "<F1>3x");
        EXPECT_EQ(back.status, 100);
        stars_already_drawn(1500);
        EXPECT_EQ(picture_diff(back.screen, menu_reference()), "");
        fs::remove_all(dir);
    }
}

TEST(HelpReplay, HelpFilesAreFoundBesideTheProgram) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : help_names) {
        files.push_back({name, shipped_help(name)});
    }
    std::string dir = folder_with_replay_tool(files);
    std::string elsewhere = make_temp_dir();
    replay_run run = run_copy(dir, elsewhere, "<F1>2");
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.out, "");
    std::string text = text_of(shipped_help("general.hlp"));
    stars_already_drawn(500);
    EXPECT_EQ(picture_diff(run.screen, topic_reference("General Help", &text, 5)), "");
    fs::remove_all(dir);
    fs::remove_all(elsewhere);
}

TEST(HelpReplay, CarriageReturnsAndCtrlZDoNotChangeTheLayout) {
    std::string lf = "~11~Line ~11~ends\nOne line,\n\tanother after a tab,\n\nand ~12~red.\n";
    std::string crlf;
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    replay_run with_lf = general_help_with(lf);
    EXPECT_EQ(with_lf.status, 100);
    stars_already_drawn(500);
    EXPECT_EQ(picture_diff(with_lf.screen, topic_reference("General Help", &lf, 5)), "");
    for (const std::string& bytes : {crlf, lf + "\x1a" + "not shown\n"}) {
        replay_run run = general_help_with(bytes);
        EXPECT_EQ(run.status, 100);
        EXPECT_EQ(picture_diff(run.screen, with_lf.screen), "");
    }
}

TEST(HelpReplay, LargeAndRandomFilesAreShown) {
    std::string large;
    while (large.size() < 100000) {
        large += "Words and ~10~more words,\tthen a line feed\n";
    }
    large.resize(100000);
    std::mt19937 generator(7);
    std::string random_bytes;
    for (int i = 0; i < 20000; ++i) {
        random_bytes += static_cast<char>(generator() % 256);
    }
    for (const std::string& bytes : {large, random_bytes}) {
        SCOPED_TRACE(bytes.size());
        replay_run run = general_help_with(bytes);
        EXPECT_EQ(run.status, 100);
        EXPECT_EQ(run.out, "");
        std::string text = text_of(bytes);
        stars_already_drawn(500);
        EXPECT_EQ(picture_diff(run.screen, topic_reference("General Help", &text, 5)), "");
    }
}

TEST(HelpReplay, ManyTopicsInARowComeBackToTheMenu) {
    std::string keys = "<F1>";
    for (int i = 0; i < 4; ++i) {
        keys += "1a2b3<Enter>4<Up>";
    }
    replay_run run = run_replay(keys);
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.out, "");
    // 16 topics of 1000 stars each and 16 menus of 500 came before.
    stars_already_drawn(16 * 1500);
    EXPECT_EQ(picture_diff(run.screen, menu_reference()), "");
    std::srand(1);
    EXPECT_NE(picture_diff(run.screen, menu_reference()), "") << "a new star field";
}

} // namespace
