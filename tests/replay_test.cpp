// The replay tool: its options and their errors, how a run ends, and the
// screen dump, PNG and tone list it writes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t screen_bytes = SCREEN_WIDTH * SCREEN_HEIGHT;

// Decodes a PNG into 0xRRGGBB pixels, empty when it cannot be read.
std::vector<unsigned> read_png_rgb(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        return {};
    }
    std::vector<unsigned> out(rgb.size() / 3);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    }
    return out;
}

TEST(ReplayTool, BadOptionsAndScriptsEndWithStatusTwo) {
    struct row {
        std::string keys;
        std::vector<std::string> extra;
        const char* mentions;
    };
    const row rows[] = {
        {"", {"--bogus"}, "--bogus"},
        {"", {"stray"}, "stray"},
        {"", {"--keys"}, "--keys"},
        {"", {"--png"}, "--png"},
        {"", {"--time", "25:00:00.00"}, "--time"},
        {"", {"--time", "12:60:00.00"}, "--time"},
        {"", {"--time", "12:00"}, "--time"},
        {"", {"--time", "1:00:00.00"}, "--time"},
        {"", {"--settle", "-5"}, "--settle"},
        {"", {"--settle", "ten"}, "--settle"},
        {"", {"--fail-alloc=yes"}, "--fail-alloc"},
        {"", {"--dump", "/nonexistent-folder/x.dump"}, "nonexistent-folder"},
        {"<Nope>", {}, "<Nope>"},
        {"abc<Enter", {}, "'<'"},
        {"<wait soon>", {}, "<wait soon>"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.keys + (r.extra.empty() ? "" : " " + r.extra[0]));
        replay_options options;
        options.extra = r.extra;
        replay_run run = run_replay(r.keys, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.mentions), std::string::npos) << run.err;
        EXPECT_TRUE(run.screen.empty());
    }
}

TEST(ReplayTool, ScriptEndGivesStatus100AndAFullDump) {
    replay_run run = run_replay("");
    EXPECT_EQ(run.status, 100) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.screen.size(), screen_bytes);
    for (unsigned char c : run.screen) {
        ASSERT_LT(c, 16);
    }
    EXPECT_TRUE(run.tones.empty());
    // Same keys, same picture.
    EXPECT_EQ(run_replay("").screen, run.screen);
}

TEST(ReplayTool, AcceptedOptionsRunToTheScriptEnd) {
    const std::vector<std::vector<std::string>> rows = {
        {"--time", "00:00:00.00"}, {"--time", "23:59:59.99"},
        {"--settle", "0"},         {"--settle", "2000"},
        {"--fail-alloc"},          {"--settle=100", "--time=07:05:09.30"},
    };
    for (const auto& extra : rows) {
        SCOPED_TRACE(extra[0]);
        replay_options options;
        options.extra = extra;
        replay_run run = run_replay("<wait 100>", options);
        EXPECT_EQ(run.status, 100) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.screen.size(), screen_bytes);
    }
}

TEST(ReplayTool, PngShowsTheDumpInThePalette) {
    std::string dir = make_temp_dir();
    replay_options options;
    options.extra = {"--png", dir + "/screen.png"};
    replay_run run = run_replay("", options);
    ASSERT_EQ(run.status, 100) << run.err;
    ASSERT_EQ(run.screen.size(), screen_bytes);
    int w = 0, h = 0;
    std::vector<unsigned> rgb = read_png_rgb(dir + "/screen.png", w, h);
    EXPECT_EQ(w, SCREEN_WIDTH);
    EXPECT_EQ(h, SCREEN_HEIGHT);
    ASSERT_EQ(rgb.size(), screen_bytes);
    size_t wrong = 0;
    for (size_t i = 0; i < screen_bytes; ++i) {
        wrong += rgb[i] != palette_rgb(run.screen[i]);
    }
    EXPECT_EQ(wrong, 0u);

    // The harness writes the same picture.
    save_png(run.screen, dir + "/again.png");
    EXPECT_EQ(read_png_rgb(dir + "/again.png", w, h), rgb);
    fs::remove_all(dir);
}

TEST(ReplayTool, TonesFileListsEachToneOnALine) {
    // Any extended key the main menu does not handle beeps at 750 Hz for 50 ms.
    std::string dir = make_temp_dir();
    replay_options options;
    options.extra = {"--tones", dir + "/tones.txt"};
    replay_run run = run_replay("<F2><wait 300><PgUp>", options);
    EXPECT_EQ(run.status, 100) << run.err;
    EXPECT_EQ(read_whole_file(dir + "/tones.txt"), "750 50\n750 50\n");
    fs::remove_all(dir);
}

TEST(ReplayTool, ProgramEndingByItselfKeepsItsStatusAndLastScreen) {
    // Esc in the main menu ends the program with status 0; the dump still
    // shows the screen as it was last drawn.
    replay_run idle = run_replay("");
    replay_run run = run_replay("<Esc>");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.screen.size(), screen_bytes);
    // Only the blinking highlight (colour 1 or 4) may differ.
    EXPECT_EQ(differences_but_blink(run.screen, idle.screen), 0u);
}

TEST(ReplayTool, FailAllocMakesTheZoomDialogEndWithStatusOne) {
    // Zoom is the middle cell of the menu's right column; its dialog ends the
    // program with status 1 when it cannot save the screen under it.
    const std::string to_zoom = "<Right><Down><Enter>";
    replay_options failing;
    failing.fail_alloc = true;
    EXPECT_EQ(run_replay(to_zoom, failing).status, 1);
    EXPECT_EQ(run_replay(to_zoom).status, 100);
}

TEST(ReplayTool, RunsInTheCurrentFolder) {
    // Relative output paths land in the folder the tool was started in.
    std::string dir = make_temp_dir();
    replay_options options;
    options.cwd = dir;
    options.extra = {"--png", "here.png"};
    replay_run run = run_replay("", options);
    EXPECT_EQ(run.status, 100) << run.err;
    EXPECT_TRUE(fs::exists(dir + "/here.png"));
    fs::remove_all(dir);
}

} // namespace
