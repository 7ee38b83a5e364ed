// Keeping a picture of the screen: the PNG is the replay tool's picture of
// the same screen, lands in the pictures folder the environment names, is
// named by the local time, and a failure is reported with the screen left
// as it was.
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/devices/device.h"
#include "platform/host/snapshot.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"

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

TEST_F(Snapshot, GoesToThePicturesFolderNamedByTheLocalTime) {
    struct folder_case {
        const char* what;
        const char* xdg;       // XDG_PICTURES_DIR under the case's folder; null: unset
        const char* user_dirs; // user-dirs.dirs, @ROOT@ for the case's folder; null: none
        bool dirs_in_home;     // user-dirs.dirs in ~/.config, XDG_CONFIG_HOME unset
        bool home_has_pictures;
        const char* expected; // under the case's folder
    };
    const char* bilder = "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const folder_case cases[] = {
        {"XDG_PICTURES_DIR first", "xdg", bilder, false, true, "xdg"},
        {"XDG_PICTURES_DIR without ~/Pictures", "xdg", nullptr, false, false, "xdg"},
        {"user-dirs.dirs in XDG_CONFIG_HOME", nullptr, bilder, false, true, "home/Bilder"},
        {"user-dirs.dirs in ~/.config", nullptr, bilder, true, true, "home/Bilder"},
        {"user-dirs.dirs with a whole path", nullptr, "XDG_PICTURES_DIR=\"@ROOT@/elsewhere\"\n",
         false, false, "elsewhere"},
        {"user-dirs.dirs naming a missing folder", nullptr, "XDG_PICTURES_DIR=\"$HOME/Missing\"\n",
         false, true, "home/Pictures"},
        {"~/Pictures when XDG_PICTURES_DIR is unset", nullptr, nullptr, false, true,
         "home/Pictures"},
        {"~/Pictures when XDG_PICTURES_DIR is empty", "", nullptr, false, true, "home/Pictures"},
        {"the current folder without either", nullptr, nullptr, false, false, "here"},
    };
    for (const folder_case& c : cases) {
        const fs::path root = fs::path(scratch) / "case";
        for (const char* folder :
             {"xdg", "home/.config", "home/Bilder", "here", "elsewhere", "config"}) {
            fs::create_directories(root / folder);
        }
        if (c.home_has_pictures) {
            fs::create_directories(root / "home/Pictures");
        }
        if (c.user_dirs != nullptr) {
            std::string text = c.user_dirs;
            if (size_t at = text.find("@ROOT@"); at != std::string::npos) {
                text.replace(at, 6, root.string());
            }
            write_whole_file(
                (root / (c.dirs_in_home ? "home/.config" : "config") / "user-dirs.dirs").string(),
                text);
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
        ASSERT_TRUE(ok) << c.what << ": " << path;

        const fs::path expected = root / c.expected;
        const std::string name = fs::path(path).filename().string();
        EXPECT_EQ(fs::path(path).parent_path(), expected) << c.what;
        EXPECT_TRUE(fs::is_regular_file(path)) << c.what;
        EXPECT_EQ(names_in(expected), std::vector<std::string>{name}) << c.what;
        EXPECT_TRUE(std::regex_match(name, std::regex("curvana-[0-9]{8}-[0-9]{6}\\.png"))) << name;
        const std::string stamp = name.substr(8, 15);
        EXPECT_TRUE(stamp == local_stamp(before) || stamp == local_stamp(after)) << name;
        fs::remove_all(root);
    }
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
    const unsigned generation = screen_generation();

    const std::string missing = scratch + "/no such folder";
    setenv("XDG_PICTURES_DIR", missing.c_str(), 1);
    std::string reason;
    EXPECT_FALSE(save(reason));
    EXPECT_EQ(reason.rfind("cannot save " + missing + "/curvana-", 0), 0u) << reason;
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
    EXPECT_EQ(picture_diff(shown_screen(), before), "");
    EXPECT_EQ(screen_generation(), generation);
    EXPECT_EQ(names_in(scratch), std::vector<std::string>{});

    // A message buffer too small for the reason is cut short, never overrun.
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_FALSE(snapshot_save(small, 6));
    EXPECT_STREQ(small, "canno");
    EXPECT_EQ(small[6], 'x');
    EXPECT_FALSE(snapshot_save(nullptr, 0));
}
