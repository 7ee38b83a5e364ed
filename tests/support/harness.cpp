// Test support: the in-process headless screen, runs of the replay tool and
// picture helpers.
#include "support/harness.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>
#include <sstream>

#include "dialogs/zoom.h"
#include "equations/entry.h"
#include "equations/panel.h"
#include "equations/slots.h"
#include "platform/devices/device.h"
#include "platform/devices/headless/headless.h"
#include "platform/host/screen_png.h"
#include "platform/screen/graphics.h"
#include "plot/trace_sound.h"
#include "shell/menu.h"
#include "shell/status.h"

namespace fs = std::filesystem;

namespace {

// Gives tests two ways to exercise the program: in process, on a headless screen opened by
// open_screen, or as a child process through run_replay, which collects the replay tool's output
// files. Both deliver the same picture and tone types, so at, picture_diff and count_colour serve
// either. The in-process side shares one global device and program state, which
// reset_program_state clears between tests. Tone lists from the tool are parsed here as pitch,
// length, start and pan, stopping at the first entry that does not parse.
std::vector<tone> read_tones(const std::string& path) {
    std::vector<tone> tones;
    std::istringstream in(read_whole_file(path));
    tone t{};
    while (in >> t.hz >> t.ms >> t.start >> t.pan) {
        tones.push_back(t);
    }
    return tones;
}

} // namespace

// GoogleTest finds this by argument type and uses it to print tones in failure messages. The start
// is left out, as it is in the comparison; a centred tone shows no pan.
void PrintTo(const tone& t, std::ostream* os) {
    *os << t.hz << " Hz " << t.ms << " ms";
    if (t.pan != 0) {
        *os << " pan " << t.pan;
    }
}

void open_screen() {
    closegraph();
    headless_reset();
    int driver = 9, mode = 2;
    initgraph(&driver, &mode, "");
}

// open_screen alone resets the device and the drawing state; the calls after it clear what the
// program's own modules remember. A module that gains state outliving a screen needs its reset
// added here.
void reset_program_state() {
    headless_throw_at_end(false);
    open_screen();
    image_alloc_fail(false);
    set_high_contrast(false);
    quick_help_forget();
    options_reset();
    select_equations_reset();
    zoom_number_forget();
    defsize_forget();
    trace_sweep_forget();
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::memset(equations(k), 0, SLOT_SIZE);
    }
}

picture shown_screen() {
    // The buffer needs its full size before the call, which receives only a pointer. The result is
    // a copy, so later drawing does not change it.
    picture p(SCREEN_WIDTH * SCREEN_HEIGHT);
    shown_picture(p.data());
    return p;
}

void load_keys(const std::string& script) {
    char err[256] = "";
    if (!headless_load_script(script.c_str(), err, sizeof err)) {
        // ADD_FAILURE marks the test as failed but does not end it, so the caller carries on after
        // a bad script.
        ADD_FAILURE() << err;
    }
}

std::vector<tone> recorded_tones() {
    std::vector<tone> tones;
    for (int i = 0; i < headless_tone_count(); ++i) {
        const headless_tone h = headless_tone_at(i);
        // The fields follow the struct's order, pan before start, while the tool's text file has
        // start before pan.
        tones.push_back({h.hz, h.ms, h.pan, h.start_ms});
    }
    return tones;
}

replay_run run_replay(const std::string& keys, const replay_options& options) {
    const std::string tmp = make_temp_dir();
    const std::string dump = tmp + "/screen.dump", tones = tmp + "/tones.txt";
    const std::string out = tmp + "/out.txt", err = tmp + "/err.txt";
    std::string program = options.program.empty() ? std::string(CURVANA_REPLAY) : options.program;
    // The run's own dump and tone list, unless the test names those outputs.
    auto names = [&options](const std::string& option) {
        for (const std::string& e : options.extra) {
            // Accepts both "--dump" and "--dump=path". Requiring the equals sign keeps a longer
            // option that merely begins with the same letters from matching.
            if (e == option || e.rfind(option + "=", 0) == 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> args = {program};
    // When the test names its own dump, nothing is asked to write the scratch one, so run.screen
    // stays empty; run.tones likewise for "--tones".
    if (!names("--dump")) {
        args.insert(args.end(), {"--dump", dump});
    }
    if (!names("--tones")) {
        args.insert(args.end(), {"--tones", tones});
    }
    // A keys file takes precedence, and the keys argument is then ignored.
    if (options.keys_file.empty()) {
        args.insert(args.end(), {"--keys", keys});
    } else {
        args.insert(args.end(), {"--keys-file", options.keys_file});
    }
    if (!options.time.empty()) {
        args.push_back("--time");
        args.push_back(options.time);
    }
    if (options.settle_ms >= 0) {
        args.push_back("--settle");
        args.push_back(std::to_string(options.settle_ms));
    }
    if (options.fail_alloc) {
        args.push_back("--fail-alloc");
    }
    args.insert(args.end(), options.extra.begin(), options.extra.end());

    std::string cwd = options.cwd;
    std::string fresh;
    if (cwd.empty()) {
        fresh = make_temp_dir();
        copy_help_files_to(fresh);
        cwd = fresh;
    }
    // The child runs as another user yet must create its files in these folders, so they are
    // opened up before it starts. A folder supplied by the caller keeps its permissions.
    if (options.env.unprivileged) {
        chmod(tmp.c_str(), 0777);
        if (!fresh.empty()) {
            chmod(fresh.c_str(), 0777);
        }
    }
    replay_run run;
    child c = start_child(args, options.env, out, err, cwd);
    // The output files are read only after the child has finished or been stopped at the time
    // limit.
    run.status = finish_child_measured(c, options.time_limit, run.peak_kib);
    run.out = read_whole_file(out);
    run.err = read_whole_file(err);
    std::string bytes = read_whole_file(dump);
    // One byte per pixel makes 640 * 480 = 307200 bytes; a missing or cut-off dump leaves the
    // screen empty instead of partly filled.
    if (bytes.size() == static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) {
        run.screen.assign(bytes.begin(), bytes.end());
    }
    run.tones = read_tones(tones);

    // With an error code, a failed removal does not throw and the run's result is still returned.
    // Only folders made here are removed, never the caller's cwd.
    std::error_code ec;
    fs::remove_all(tmp, ec);
    if (!fresh.empty()) {
        fs::remove_all(fresh, ec);
    }
    return run;
}

// The caller has to remove the folder. A failed copy throws, since copy_file is called without an
// error code.
std::string folder_with_replay_tool(const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string dir = make_temp_dir();
    chmod(dir.c_str(), 0755);
    const std::string program = dir + "/curvana-replay";
    fs::copy_file(CURVANA_REPLAY, program);
    chmod(program.c_str(), 0755);
    for (const auto& [name, bytes] : files) {
        write_whole_file(dir + "/" + name, bytes);
    }
    return dir;
}

// Returns -1 for a point off the screen or a picture of the wrong size, which no stored colour can
// equal. Rows are stored one after another, so (15,437) is at 437 * 640 + 15 = 279695.
int at(const picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT ||
        p.size() != static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) {
        return -1;
    }
    return p[static_cast<size_t>(y) * SCREEN_WIDTH + x];
}

std::string picture_diff(const picture& a, const picture& b, int left, int top, int right,
                         int bottom) {
    const size_t full = static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT);
    // Sizes are checked first because at gives -1 throughout for a wrong-sized picture, and two
    // empty ones would otherwise agree.
    if (a.size() != full || b.size() != full) {
        return "pictures of " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
               " pixels, a screen has " + std::to_string(full);
    }
    int count = 0;
    std::string first;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            // The count rises only for differing pixels, and the body runs only for the first of
            // them.
            if (at(a, x, y) != at(b, x, y) && count++ == 0) {
                char where[64];
                std::snprintf(where, sizeof where, "(%d,%d): %d vs %d", x, y, at(a, x, y),
                              at(b, x, y));
                first = where;
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ, first at " + first;
}

int count_colour(const picture& p, int left, int top, int right, int bottom, int c) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            n += at(p, x, y) == c;
        }
    }
    return n;
}

std::vector<unsigned> read_png_rgb(const std::string& path, int& width, int& height) {
    png_image image{};
    // libpng's simplified interface requires the version before reading begins. The format must in
    // turn be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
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
        // Packs three bytes into one number: FF, 00, 80 becomes 0xFF0080.
        out[i] = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    }
    return out;
}

void save_png(const picture& p, const std::string& path) {
    // The writer gets a bare pointer and cannot check the length itself. A wrong size, like a file
    // that cannot be opened, writes nothing and reports nothing.
    if (p.size() != static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) {
        return;
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        write_screen_png(f, p.data());
        std::fclose(f);
    }
}
