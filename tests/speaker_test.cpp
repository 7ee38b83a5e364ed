// The speaker of the real program, measured: under a private Xvfb server
// with SDL's disk audio driver, the samples the program writes hold the
// slot chooser's 800 Hz beep of 10 ms and the menu's 750 Hz beep of 50 ms,
// square waves that rise and fall over about 2 ms instead of clicking, the
// same on both channels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/device.h"
#include "support/harness.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The window device asks SDL for signed 16-bit stereo samples at 48 kHz,
// which the disk driver writes as they are, left and right in turn.
constexpr double sample_rate = 48000;

// One stretch of sound between silences.
struct sound_run {
    std::vector<int> samples;
    size_t start; // the index of its first sample
};

// The samples of one channel, 0 left or 1 right.
std::vector<int> samples_of(const std::string& raw, int channel) {
    std::vector<int> s(raw.size() / 4);
    for (size_t i = 0; i < s.size(); ++i) {
        const size_t at = 4 * i + 2 * static_cast<size_t>(channel);
        auto lo = static_cast<unsigned char>(raw[at]);
        auto hi = static_cast<unsigned char>(raw[at + 1]);
        s[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
    }
    return s;
}

// Splits the samples at silences of 5 ms or more.
std::vector<sound_run> sounds_in(const std::vector<int>& s) {
    std::vector<sound_run> runs;
    const size_t gap = static_cast<size_t>(0.005 * sample_rate);
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == 0) {
            ++i;
        }
        if (i == s.size()) {
            break;
        }
        size_t start = i, last = i, zeros = 0;
        for (; i < s.size() && zeros < gap; ++i) {
            zeros = s[i] == 0 ? zeros + 1 : 0;
            if (s[i] != 0) {
                last = i;
            }
        }
        runs.push_back({std::vector<int>(s.begin() + static_cast<long>(start),
                                         s.begin() + static_cast<long>(last) + 1),
                        start});
    }
    return runs;
}

// What was measured of one sound.
struct tone_measure {
    double hz = 0;
    double ms = 0;         // between the points where the level crosses half its peak
    double rise_ms = 0;    // from the first sample to the first at 95 % of the peak
    double fall_ms = 0;    // from the last at 95 % of the peak to the last sample
    double first_step = 0; // the first and last samples, as parts of the peak
    double last_step = 0;
    bool square = false; // between the first and last samples at the peak, only plus or
                         // minus the peak
};

tone_measure measure(const std::vector<int>& s) {
    tone_measure m;
    int peak = 0;
    for (int v : s) {
        peak = std::max(peak, std::abs(v));
    }
    if (peak == 0) {
        return m;
    }
    auto level_at_least = [&](size_t i, double part) { return std::abs(s[i]) >= part * peak; };
    size_t half_first = 0, half_last = s.size() - 1;
    while (!level_at_least(half_first, 0.5)) {
        ++half_first;
    }
    while (!level_at_least(half_last, 0.5)) {
        --half_last;
    }
    m.ms = static_cast<double>(half_last - half_first) * 1000 / sample_rate;
    size_t full_first = 0, full_last = s.size() - 1;
    while (!level_at_least(full_first, 0.95)) {
        ++full_first;
    }
    while (!level_at_least(full_last, 0.95)) {
        --full_last;
    }
    m.rise_ms = static_cast<double>(full_first) * 1000 / sample_rate;
    m.fall_ms = static_cast<double>(s.size() - 1 - full_last) * 1000 / sample_rate;
    m.first_step = std::abs(s.front()) / static_cast<double>(peak);
    m.last_step = std::abs(s.back()) / static_cast<double>(peak);
    // Once the level is up, only the two values of the wave until it falls.
    size_t top_first = full_first, top_last = full_last;
    while (std::abs(s[top_first]) != peak) {
        ++top_first;
    }
    while (std::abs(s[top_last]) != peak) {
        --top_last;
    }
    m.square = true;
    for (size_t i = top_first; i <= top_last; ++i) {
        m.square = m.square && std::abs(s[i]) == peak;
    }
    // Frequency from the rising zero crossings at full level.
    std::vector<size_t> rising;
    for (size_t i = full_first + 1; i <= full_last; ++i) {
        if (s[i - 1] < 0 && s[i] > 0) {
            rising.push_back(i);
        }
    }
    if (rising.size() >= 2) {
        double span = static_cast<double>(rising.back() - rising.front()) / sample_rate;
        m.hz = static_cast<double>(rising.size() - 1) / span;
    }
    return m;
}

// The status bar of a picture: where each step of the run shows its hint.
bool same_status_bar(const std::vector<int>& window, const picture& dump) {
    if (window.size() != dump.size()) {
        return false;
    }
    for (size_t i = static_cast<size_t>(425) * SCREEN_WIDTH; i < 456u * SCREEN_WIDTH; ++i) {
        if (window[i] != dump[i]) {
            return false;
        }
    }
    return true;
}

// One step of a run in the window: its keys for xdotool and for the replay
// tool, ending where the status bar tells that the program has handled them.
struct step {
    std::vector<std::string> keys;
    std::string script;
};

// Runs the program in a window under Xvfb with SDL's disk audio driver,
// takes the steps one by one, each once the one before has shown its status
// line, ends it with Escape and returns the samples it wrote.
std::string window_samples(const std::vector<step>& steps) {
    std::vector<picture> bars;
    std::string script;
    for (const auto& s : steps) {
        script += s.script;
        replay_run replay = run_replay(script);
        EXPECT_EQ(replay.screen.size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT));
        bars.push_back(replay.screen);
    }

    xserver x = start_xvfb();
    EXPECT_FALSE(x.display.empty()) << "Xvfb did not report a display";
    if (x.display.empty()) {
        return "";
    }
    std::string dir = make_temp_dir();
    env_change env = program_env(x, "disk");
    env.set.push_back({"SDL_DISKAUDIOFILE", dir + "/speaker.raw"});
    child program =
        start_child({CURVANA_PROGRAM}, env, dir + "/program.out", dir + "/program.err", dir);

    // The program and the server are always stopped.
    std::string window = find_window(env, dir);
    EXPECT_TRUE(window_ready(window, env, dir)) << read_whole_file(dir + "/program.err");
    bool reached = !window.empty();
    for (size_t i = 0; i < steps.size() && reached; ++i) {
        send_keys(window, steps[i].keys, env, dir);
        auto deadline = std::chrono::steady_clock::now() + 90s;
        reached = false;
        while (!reached && std::chrono::steady_clock::now() < deadline) {
            reached = same_status_bar(capture_window(window, env, dir), bars[i]);
            if (!reached) {
                std::this_thread::sleep_for(50ms);
            }
        }
        EXPECT_TRUE(reached) << "step " << i << " never showed its status line";
        // The step's sound ends before the next key is sent, so that two
        // steps' tones never run together: either the speaker has stopped
        // (the window pauses its audio when nothing sounds), or it has
        // played on for longer than a step's sound since the screen showed
        // the step and its last 10 ms are silent.
        const std::string speaker = dir + "/speaker.raw";
        std::error_code error;
        const size_t shown_at = fs::file_size(speaker, error);
        const size_t bytes_per_ms = static_cast<size_t>(sample_rate / 1000) * 4;
        size_t last_size = shown_at;
        auto last_growth = std::chrono::steady_clock::now();
        while (reached && std::chrono::steady_clock::now() < deadline) {
            const size_t played = fs::file_size(speaker, error);
            const auto now = std::chrono::steady_clock::now();
            if (played != last_size) {
                last_size = played;
                last_growth = now;
            }
            if (now - last_growth > 100ms) {
                break;
            }
            if (!error && played >= shown_at + 60 * bytes_per_ms) {
                // Only the last 10 ms are read: the file grows all the while.
                std::string tail(10 * bytes_per_ms, '\0');
                std::ifstream in(speaker, std::ios::binary);
                in.seekg(static_cast<std::streamoff>(played - tail.size()));
                in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
                if (in && tail.find_first_not_of('\0') == std::string::npos) {
                    break;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
    }
    if (reached) {
        send_keys(window, {"Escape"}, env, dir);
        EXPECT_EQ(finish_child(program, 60s), 0) << read_whole_file(dir + "/program.err");
    } else {
        finish_child(program, 0ms);
    }
    stop_xvfb(x);
    const std::string raw = read_whole_file(dir + "/speaker.raw");
    fs::remove_all(dir);
    return raw;
}

bool window_tools() {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
        if (!on_path(tool)) {
            return false;
        }
    }
    return true;
}

TEST(Speaker, BeepsAreSquareWavesOfTheirPitchAndLengthWithoutClicks) {
    if (!window_tools()) {
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    }
    const std::vector<step> steps = {
        {{}, ""},                            // the menu
        {{"Return"}, "<Enter>"},             // New Graph's slot chooser
        {{"Down", "Escape"}, "<Down><Esc>"}, // a chooser move, back in the menu
        {{"Down"}, "<Down>"},                // a menu move
    };
    struct expected_tone {
        double hz, ms;
    };
    const std::vector<expected_tone> tones = {{800, 10}, {750, 50}};

    const std::string raw = window_samples(steps);
    const std::vector<int> left = samples_of(raw, 0), right = samples_of(raw, 1);
    size_t apart = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        apart += left[i] != right[i];
    }
    EXPECT_EQ(apart, 0u) << "samples where a centred beep differs between the channels";
    std::vector<sound_run> sounds = sounds_in(left);
    EXPECT_EQ(sounds.size(), tones.size());
    for (size_t i = 0; i < sounds.size() && i < tones.size(); ++i) {
        tone_measure m = measure(sounds[i].samples);
        SCOPED_TRACE(std::to_string(tones[i].hz) + " Hz");
        EXPECT_NEAR(m.hz, tones[i].hz, tones[i].hz * 0.01);
        EXPECT_NEAR(m.ms, tones[i].ms, 2.0);
        EXPECT_TRUE(m.square);
        // Ramps of about 2 ms at both ends, starting and ending near silence.
        EXPECT_NEAR(m.rise_ms, 2.0, 0.5);
        EXPECT_NEAR(m.fall_ms, 2.0, 0.5);
        EXPECT_LT(m.first_step, 0.1);
        EXPECT_LT(m.last_step, 0.1);
    }
}

// Trace pans its tones by x: on y = 5, at x = 0 both channels sound at the
// level of a centred beep; at the grid's left edge only the left one does,
// at its right edge only the right one, each at the same power as the two
// together in the middle.
TEST(Speaker, TraceTonesGoFromTheLeftChannelToTheRightWithX) {
    if (!window_tools()) {
        GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
    }
    std::vector<step> steps = {
        {{}, ""},
        {{"Return", "Return", "5", "Return"}, "<Enter><Enter>5<Enter>"}, // plotted
        {{"t", "Return"}, "t<Enter>"},                                   // Trace at x = 0
    };
    for (int i = 0; i < 9; ++i) {
        steps.push_back({{"Page_Down"}, "<PgDn>"});
    }
    steps.push_back({{"Home"}, "<Home>"});
    for (int i = 0; i < 9; ++i) {
        steps.push_back({{"Page_Up"}, "<PgUp>"});
    }
    steps.push_back({{"Escape"}, "<Esc>"}); // back in the menu
    const std::string raw = window_samples(steps);
    const std::vector<int> left = samples_of(raw, 0), right = samples_of(raw, 1);
    std::vector<int> both(left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        both[i] = std::abs(left[i]) + std::abs(right[i]);
    }
    const std::vector<sound_run> sounds = sounds_in(both);
    ASSERT_EQ(sounds.size(), 20u);
    auto peak = [](const std::vector<int>& s, const sound_run& r) {
        int p = 0;
        for (size_t i = r.start; i < r.start + r.samples.size(); ++i) {
            p = std::max(p, std::abs(s[i]));
        }
        return p;
    };
    const double centred = 0.12 * 32767; // a centred beep's level
    struct expected_levels {
        size_t sound;
        const char* where;
        double left, right;
    };
    const expected_levels cases[] = {
        {0, "x = 0", centred, centred},
        {9, "the left edge", centred * std::sqrt(2.0), 0},
        {10, "x = 0 again", centred, centred},
        {19, "the right edge", 0, centred * std::sqrt(2.0)},
    };
    for (const expected_levels& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_NEAR(peak(left, sounds[c.sound]), c.left, centred * 0.02);
        EXPECT_NEAR(peak(right, sounds[c.sound]), c.right, centred * 0.02);
    }
    // On the way from the left edge to x = 0 the right channel grows.
    for (size_t i = 2; i <= 9; ++i) {
        EXPECT_LT(peak(right, sounds[i]), peak(right, sounds[i - 1])) << i;
    }
}

} // namespace
