// Keeping a picture of the screen: the PNG is the replay tool's picture of
// the same screen, lands in the pictures folder the environment names, is
// named by the local time, and a failure is reported with the screen left
// as it was.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "equations/slots.h"
#include "platform/devices/device.h"
#include "platform/devices/headless/headless.h"
#include "platform/host/snapshot.h"
#include "platform/screen/graphics.h"
#include "shell/shell.h"
#include "support/harness.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// Saves and puts back the variables and the current folder the pictures
// folder is chosen by, around a scratch folder.
class Snapshot : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"XDG_PICTURES_DIR", "XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        old_cwd = fs::current_path();
        scratch = make_temp_dir();
        open_screen();
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::current_path(old_cwd);
        fs::remove_all(scratch);
    }

    // Saves the screen; the message is the path or the reason.
    bool save(std::string& message) {
        char text[8192] = "";
        bool ok = snapshot_save(text, sizeof text);
        message = text;
        return ok;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    fs::path old_cwd;
    std::string scratch;
};

// The files in a folder, by name.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

std::string local_stamp(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A PNG read back: its size and its pixels as 0xRRGGBB (none when it
// cannot be read).
struct read_back {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned> rgb;
};

read_back read_png_rgb(const std::string& path) {
    read_back r;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return r;
    }
    image.format = PNG_FORMAT_RGB;
    r.width = image.width;
    r.height = image.height;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        return r;
    }
    r.rgb.resize(bytes.size() / 3);
    for (size_t i = 0; i < r.rgb.size(); ++i) {
        r.rgb[i] =
            unsigned(bytes[3 * i]) << 16 | unsigned(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    }
    return r;
}

} // namespace

TEST_F(Snapshot, IsTheReplayToolsPictureOfTheSameScreen) {
    // A help topic: many colours on a brown background.
    const std::string replay_png = scratch + "/replay.png";
    replay_options options;
    options.extra = {"--png", replay_png};
    replay_run r = run_replay("<F1>2", options);
    ASSERT_EQ(r.status, 100) << r.err;
    ASSERT_FALSE(r.screen.empty());

    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            putpixel(x, y, at(r.screen, x, y));
        }
    }
    setenv("XDG_PICTURES_DIR", scratch.c_str(), 1);
    std::string path;
    ASSERT_TRUE(save(path)) << path;
    EXPECT_EQ(read_whole_file(path), read_whole_file(replay_png));
}

TEST_F(Snapshot, HoldsTheScreenAsShownAt640By480) {
    // Colour 0 is shown in the background colour.
    setbkcolor(6);
    setcolor(14);
    line(0, 0, 639, 479);
    setfillstyle(1, 9);
    bar(100, 100, 200, 150);
    putpixel(639, 0, 15);
    setenv("XDG_PICTURES_DIR", scratch.c_str(), 1);
    std::string path;
    ASSERT_TRUE(save(path)) << path;

    const read_back png = read_png_rgb(path);
    const std::vector<unsigned>& rgb = png.rgb;
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 480u);
    picture shown = shown_screen();
    ASSERT_EQ(rgb.size(), shown.size());
    size_t wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        wrong += rgb[i] != palette_rgb(shown[i]);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(rgb[0], palette_rgb(14));
    EXPECT_EQ(rgb[1], palette_rgb(6));
    EXPECT_EQ(rgb[639], palette_rgb(15));
    EXPECT_EQ(rgb[120 * 640 + 150], palette_rgb(9));
}

namespace {

// Sets the variable to the value, or unsets it for null.
void set_or_unset(const char* name, const char* value) {
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

} // namespace

// What can stand where user-dirs.dirs is read.
enum user_dirs_kind { DIRS_TEXT, DIRS_FIFO, DIRS_ZERO, DIRS_FOLDER, DIRS_HUGE };

// Places user-dirs.dirs at path: the text, or a FIFO, a link to /dev/zero, a
// folder or a file of 1 GiB (mostly a hole) beginning with the text.
void place_user_dirs(const fs::path& path, user_dirs_kind kind, const std::string& text) {
    switch (kind) {
    case DIRS_TEXT:
        write_whole_file(path.string(), text);
        break;
    case DIRS_FIFO:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    case DIRS_ZERO:
        fs::create_symlink("/dev/zero", path);
        break;
    case DIRS_FOLDER:
        fs::create_directory(path);
        break;
    case DIRS_HUGE:
        write_whole_file(path.string(), text);
        ASSERT_EQ(truncate(path.c_str(), 1LL << 30), 0);
        break;
    }
}

TEST_F(Snapshot, InHighContrastHoldsTheScreenAsHighContrastShowsIt) {
    setbkcolor(6); // high contrast keeps a black ground
    setfillstyle(1, ground_colour(DARK_GREY));
    bar(100, 100, 200, 150);
    setcolor(9);
    line(100, 120, 200, 120);
    set_high_contrast(true);
    setenv("XDG_PICTURES_DIR", scratch.c_str(), 1);
    std::string path;
    ASSERT_TRUE(save(path)) << path;

    const std::vector<unsigned> rgb = read_png_rgb(path).rgb;
    ASSERT_EQ(rgb.size(), static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
    EXPECT_EQ(rgb[0], 0x000000u);
    EXPECT_EQ(rgb[110 * 640 + 150], 0x000000u) << "the ground, black";
    EXPECT_EQ(rgb[120 * 640 + 150], high_palette_rgb(9));
    EXPECT_NE(high_palette_rgb(9), normal_palette_rgb(9));
}

TEST_F(Snapshot, GoesToThePicturesFolderNamedByTheLocalTime) {
    struct folder_case {
        const char* what;
        const char* xdg;       // XDG_PICTURES_DIR under the case's folder; null: unset
        std::string user_dirs; // user-dirs.dirs, @ROOT@ for the case's folder; "": none
        bool dirs_in_home;     // user-dirs.dirs in ~/.config, XDG_CONFIG_HOME unset
        bool home_has_pictures;
        const char* expected; // under the case's folder
        user_dirs_kind kind = DIRS_TEXT;
    };
    const std::string bilder = "# written by xdg-user-dirs-update\n"
                               "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // Cut after 4095 characters, this comment would end in a setting.
    const std::string long_comment = "# " + std::string(4093, 'x') + "XDG_PICTURES_DIR=\"$HOME\"\n";
    const folder_case cases[] = {
        {"XDG_PICTURES_DIR first", "xdg", bilder, false, true, "xdg"},
        {"XDG_PICTURES_DIR without ~/Pictures", "xdg", "", false, false, "xdg"},
        {"user-dirs.dirs in XDG_CONFIG_HOME", nullptr, bilder, false, true, "home/Bilder"},
        {"user-dirs.dirs in ~/.config", nullptr, bilder, true, true, "home/Bilder"},
        {"user-dirs.dirs with a whole path", nullptr, "XDG_PICTURES_DIR=\"@ROOT@/elsewhere\"\n",
         false, false, "elsewhere"},
        {"user-dirs.dirs naming the home folder itself", nullptr, "XDG_PICTURES_DIR=\"$HOME\"\n",
         false, true, "home"},
        {"${HOME}, export and leading blanks", nullptr,
         " \texport  XDG_PICTURES_DIR=\"${HOME}/Bilder\"\n", false, true, "home/Bilder"},
        {"no closing quote", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\n", false, true,
         "home/Bilder"},
        {"the last setting counts", nullptr,
         "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_PICTURES_DIR=$HOME/'Bilder'\n", false, true,
         "home/Bilder"},
        {"a long line is one line", nullptr,
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"" + std::string(5000, ' ') + "# end\n" + long_comment,
         false, true, "home/Bilder"},
        {"a relative value names none", nullptr, "XDG_PICTURES_DIR=\"Bilder\"\n", false, true,
         "home/Pictures"},
        {"user-dirs.dirs a FIFO", nullptr, "", false, true, "home/Pictures", DIRS_FIFO},
        {"user-dirs.dirs a link to /dev/zero", nullptr, "", true, true, "home/Pictures", DIRS_ZERO},
        {"user-dirs.dirs a folder", nullptr, "", false, true, "home/Pictures", DIRS_FOLDER},
        {"user-dirs.dirs of 1 GiB", nullptr, bilder, false, true, "home/Pictures", DIRS_HUGE},
        {"~/Pictures when XDG_PICTURES_DIR is unset", nullptr, "", false, true, "home/Pictures"},
        {"~/Pictures when XDG_PICTURES_DIR is empty", "", "", false, true, "home/Pictures"},
        {"the current folder without either", nullptr, "", false, false, "here"},
    };
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = fs::path(scratch) / "case";
        for (const char* folder :
             {"xdg", "home/.config", "home/Bilder", "here", "elsewhere", "config"}) {
            fs::create_directories(root / folder);
        }
        if (c.home_has_pictures) {
            fs::create_directories(root / "home/Pictures");
        }
        if (!c.user_dirs.empty() || c.kind != DIRS_TEXT) {
            std::string text = c.user_dirs;
            if (size_t at = text.find("@ROOT@"); at != std::string::npos) {
                text.replace(at, 6, root.string());
            }
            place_user_dirs(root / (c.dirs_in_home ? "home/.config" : "config") / "user-dirs.dirs",
                            c.kind, text);
        }
        const std::string xdg = c.xdg != nullptr && c.xdg[0] ? (root / c.xdg).string() : "";
        set_or_unset("XDG_PICTURES_DIR", c.xdg != nullptr ? xdg.c_str() : nullptr);
        const std::string config = (root / "config").string();
        set_or_unset("XDG_CONFIG_HOME", c.dirs_in_home ? nullptr : config.c_str());
        setenv("HOME", (root / "home").c_str(), 1);
        fs::current_path(root / "here");

        const std::time_t before = std::time(nullptr);
        std::string path;
        bool ok = save(path);
        const std::time_t after = std::time(nullptr);
        fs::current_path(old_cwd);
        ASSERT_TRUE(ok) << path;

        const fs::path expected = root / c.expected;
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(fs::path(path).parent_path(), expected);
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_TRUE(std::regex_match(name, std::regex("curvana-[0-9]{8}-[0-9]{6}\\.png"))) << name;
        const std::string stamp = name.substr(8, 15);
        EXPECT_TRUE(stamp == local_stamp(before) || stamp == local_stamp(after)) << name;
        size_t pictures = 0;
        for (const std::string& n : names_in(expected)) {
            pictures += n.rfind("curvana-", 0) == 0;
        }
        EXPECT_EQ(pictures, 1u);
        fs::remove_all(root);
    }
}

// A folder named by user-dirs.dirs that does not exist is a failure that
// names it, as one named by XDG_PICTURES_DIR is; nothing goes elsewhere.
TEST_F(Snapshot, AMissingFolderFromUserDirsIsReported) {
    const fs::path home = fs::path(scratch) / "home";
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Pictures");
    write_whole_file((home / ".config/user-dirs.dirs").string(),
                     "XDG_PICTURES_DIR=\"$HOME/Missing\"\n");
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    std::string reason;
    EXPECT_FALSE(save(reason));
    EXPECT_EQ(reason.rfind("cannot save: No such file or directory: " +
                               (home / "Missing").string() + "/curvana-",
                           0),
              0u)
        << reason;
    EXPECT_EQ(names_in(home / "Pictures"), std::vector<std::string>{});
}

TEST_F(Snapshot, ASecondPictureInTheSameSecondKeepsTheFirst) {
    setenv("XDG_PICTURES_DIR", scratch.c_str(), 1);
    std::string first, second;
    ASSERT_TRUE(save(first));
    setcolor(12);
    line(0, 0, 639, 0);
    ASSERT_TRUE(save(second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_regular_file(first));
    EXPECT_TRUE(fs::is_regular_file(second));
    EXPECT_NE(read_whole_file(first), read_whole_file(second));
}

TEST_F(Snapshot, AFailureIsReportedAndChangesNothing) {
    setbkcolor(3);
    setcolor(14);
    line(10, 10, 600, 400);
    const picture before = shown_screen();
    unsigned char rows[SCREEN_HEIGHT];
    screen_take_changed_rows(rows); // a fresh record of changes

    const std::string missing = scratch + "/no such folder";
    setenv("XDG_PICTURES_DIR", missing.c_str(), 1);
    std::string reason;
    EXPECT_FALSE(save(reason));
    EXPECT_EQ(reason.rfind("cannot save: No such file or directory: " + missing + "/curvana-", 0),
              0u)
        << reason;
    EXPECT_EQ(picture_diff(shown_screen(), before), "");
    EXPECT_FALSE(screen_take_changed_rows(rows));
    EXPECT_EQ(names_in(scratch), std::vector<std::string>{});

    // A path too long for the window's title loses its start, never the
    // reason or the file's name, and is cut between whole UTF-8 characters.
    std::string long_missing = scratch;
    while (long_missing.size() < 1000) {
        long_missing += "/\xc3\xa9t\xc3\xa9";
    }
    setenv("XDG_PICTURES_DIR", long_missing.c_str(), 1);
    char title[512];
    EXPECT_FALSE(snapshot_save(title, sizeof title));
    const std::string shown(title);
    const std::string head = "cannot save: No such file or directory: ...";
    EXPECT_EQ(shown.rfind(head, 0), 0u) << shown;
    EXPECT_TRUE(std::regex_search(shown, std::regex("/curvana-[0-9]{8}-[0-9]{6}\\.png$"))) << shown;
    EXPECT_GE(shown.size(), sizeof title - 2);
    EXPECT_NE(static_cast<unsigned char>(shown[head.size()]) & 0xC0, 0x80);
    setenv("XDG_PICTURES_DIR", missing.c_str(), 1);

    // A message buffer too small for the reason is cut short, never overrun.
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_FALSE(snapshot_save(small, 6));
    EXPECT_STREQ(small, "canno");
    EXPECT_EQ(small[6], 'x');
    EXPECT_FALSE(snapshot_save(nullptr, 0));
}

namespace {

// The pictures folder /usr/bin/xdg-user-dir, the desktop's own reader,
// finds in this user-dirs.dirs text ("" when it cannot be run).
std::string desktop_reads(const std::string& text, const std::string& home) {
    const std::string dir = make_temp_dir();
    write_whole_file(dir + "/user-dirs.dirs", text);
    env_change env;
    env.set = {{"HOME", home}, {"XDG_CONFIG_HOME", dir}};
    int status = -1;
    std::string out = output_of({"xdg-user-dir", "PICTURES"}, env, dir, status);
    fs::remove_all(dir);
    if (status != 0) {
        return "";
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

} // namespace

// Lines the shell reads as a pictures folder are read to the same folder as
// the desktop's tool finds; lines that need more of the shell name none.
TEST(UserDirs, ReadAsTheDesktopsOwnToolReadsThem) {
    const char* home = "/home/ann";
    const char* agreed[] = {
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
        "XDG_PICTURES_DIR=\"${HOME}/Bilder\"",
        "export XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
        " \t XDG_PICTURES_DIR=\"$HOME/My Pictures\"\n",
        "XDG_PICTURES_DIR=\"$HOME/say \\\"cheese\\\"\"\n",
        "XDG_PICTURES_DIR=$HOME/Bilder\n",
        "XDG_PICTURES_DIR='/srv/$HOME'\n",
        "XDG_PICTURES_DIR=\"/a b\"'/c'\\ d\n",
        "XDG_PICTURES_DIR=\"$HOME\"\n",
        "XDG_PICTURES_DIR=\"$HOME/back\\\\slash\"\n",
        "XDG_PICTURES_DIR=\"$HOME/a\"; XDG_MUSIC_DIR=\"$HOME/b\"\n",
        "XDG_PICTURES_DIR=\"$HOME/a\" # a comment\n",
        "XDG_PICTURES_DIR=\"$HOME/first\"\nXDG_PICTURES_DIR=\"$HOME/second\"\n",
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_PICTURES_DIRS=\"$HOME/not this\"\n",
        "XDG_PICTURES_DIR=\"$HOME/\xc3\xa9t\xc3\xa9\"\n",
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n# XDG_PICTURES_DIR=\"$HOME/commented\"\n",
    };
    const bool have_tool = on_path("xdg-user-dir");
    for (const char* text : agreed) {
        SCOPED_TRACE(text);
        std::string folder = "(none)";
        EXPECT_TRUE(user_dirs_pictures(text, home, folder));
        if (have_tool) {
            EXPECT_EQ(folder, desktop_reads(text, home));
        }
        EXPECT_EQ(folder.rfind('/', 0), 0u);
    }
    const char* none[] = {
        "",
        "# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
        "XDG_PICTURES_DIR=\"\"\n",
        "XDG_PICTURES_DIR=\"Bilder\"\n",
        "XDG_PICTURES_DIR = \"$HOME/Bilder\"\n",
        "XDG_PICTURES_DIR=\"$HOMEWORK/Bilder\"\n",
        "XDG_PICTURES_DIR=\"$OTHER/Bilder\"\n",
        "XDG_PICTURES_DIR=\"/srv/$HOME\"\n",
        "XDG_PICTURES_DIR=\"`id -un`\"\n",
        "XDG_PICTURES_DIR=/a>b\n",
        "exportXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n",
    };
    for (const char* text : none) {
        SCOPED_TRACE(text);
        std::string folder = "(none)";
        EXPECT_FALSE(user_dirs_pictures(text, home, folder));
        EXPECT_EQ(folder, "(none)");
    }
}

namespace {

// The contrast of a colour against white, as WCAG reckons it.
double contrast_on_white(unsigned rgb) {
    auto channel = [](unsigned v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * channel(rgb >> 16 & 255) + 0.7152 * channel(rgb >> 8 & 255) +
                     0.0722 * channel(rgb & 255);
    return 1.05 / (l + 0.05);
}

} // namespace

TEST_F(Snapshot, ThePictureForPaperIsTheScreenInPaperColoursFourTimesAsLarge) {
    // A curve in every slot over the grid, with its dots, at zoom 20.
    const std::string keys = "<Enter><Enter>x<Enter><Enter><Down><Enter>x2<Enter>"
                             "<Enter><Down><Enter>-x<Enter><Enter><Down><Enter>2x-3<Enter>"
                             "<Enter><Down><Enter>x3<Enter><Enter><Down><Enter>-x2+4<Enter>";
    load_keys(keys);
    headless_throw_at_end(true);
    EXPECT_THROW(start(), headless_script_end);
    headless_throw_at_end(false);
    const picture before = shown_screen();
    setenv("XDG_PICTURES_DIR", scratch.c_str(), 1);
    char message[4096] = "";
    ASSERT_TRUE(snapshot_save_paper(message, sizeof message)) << message;
    EXPECT_EQ(picture_diff(shown_screen(), before), "");
    const std::regex name(scratch + "/curvana-[0-9]{8}-[0-9]{6}\\.png");
    EXPECT_TRUE(std::regex_match(std::string(message), name)) << message;

    const read_back png = read_png_rgb(message);
    ASSERT_EQ(png.width, 2560u);
    ASSERT_EQ(png.height, 1920u);
    size_t wrong = 0;
    for (unsigned y = 0; y < png.height; ++y) {
        for (unsigned x = 0; x < png.width; ++x) {
            wrong += png.rgb[y * png.width + x] != paper_rgb(at(before, int(x / 4), int(y / 4)));
        }
    }
    EXPECT_EQ(wrong, 0u);

    // The ground white, a grid line mid grey, the axes black, the numbers
    // and the dots black, and each slot's curve dark enough on white.
    auto paper_at = [&](int x, int y) { return png.rgb[(4 * y + 1) * png.width + 4 * x + 2]; };
    EXPECT_EQ(paper_at(590, 280), 0xFFFFFFu);
    EXPECT_EQ(paper_at(280, 35), 0x808080u);
    EXPECT_EQ(paper_at(440, 100), 0x000000u);
    EXPECT_EQ(paper_at(300, 210), 0x000000u);
    EXPECT_EQ(at(before, 440, 210), 4); // the dot of y = x at the origin
    EXPECT_EQ(paper_at(440, 210), 0x000000u);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(count_colour(before, 255, 25, 625, 395, slot_bright(k)), 100);
        EXPECT_GE(contrast_on_white(paper_rgb(slot_bright(k))), 4.5);
        const unsigned screen = palette_rgb(slot_bright(k));
        const unsigned paper = paper_rgb(slot_bright(k));
        // Of the same hue: the strongest channel of the screen's colour
        // is the strongest on paper too.
        for (int ch = 0; ch < 24; ch += 8) {
            if ((screen >> ch & 255) == 0xFF) {
                for (int other = 0; other < 24; other += 8) {
                    EXPECT_GE(paper >> ch & 255, paper >> other & 255);
                }
            }
        }
    }
    // In high contrast the picture for paper is still made from the normal
    // mode's picture, pixel for pixel.
    set_high_contrast(true);
    char again[4096] = "";
    ASSERT_TRUE(snapshot_save_paper(again, sizeof again)) << again;
    set_high_contrast(false);
    EXPECT_TRUE(read_png_rgb(again).rgb == png.rgb);
}
