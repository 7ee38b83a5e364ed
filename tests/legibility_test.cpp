// The small texts read back: pieces of the screen go through an OCR engine
// (tesseract) and must come out as the texts that were drawn. The pieces are
// enlarged 8 times with a triangle filter and a slight blur first, the way
// the engine reads pixel faces best; one-glyph words are laid side by side
// on one line rather than read alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "equations/panel.h"
#include "equations/slots.h"
#include "help/wordwrap.h"
#include "platform/screen/graphics.h"
#include "plot/grid.h"
#include "shell/status.h"
#include "support/harness.h"
#include "support/panel.h"

namespace {

// A black and white piece of the screen: 1 where ink.
struct piece {
    int w = 0, h = 0;
    std::vector<unsigned char> ink;
};

piece cut(const picture& p, int left, int top, int right, int bottom, int colour) {
    piece c{right - left + 1, bottom - top + 1, {}};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            c.ink.push_back(at(p, x, y) == colour ? 1 : 0);
        }
    }
    return c;
}

// The piece without its blank columns at either side.
piece trimmed(const piece& c) {
    int left = c.w, right = -1;
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            if (c.ink[static_cast<size_t>(y * c.w + x)]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    piece t{std::max(0, right - left + 1), c.h, {}};
    for (int y = 0; y < c.h; ++y) {
        for (int x = left; x <= right; ++x) {
            t.ink.push_back(c.ink[static_cast<size_t>(y * c.w + x)]);
        }
    }
    return t;
}

// Pieces side by side on one line, `gap` pixels apart, their tops aligned.
piece side_by_side(const std::vector<piece>& pieces, int gap) {
    piece line;
    for (const piece& c : pieces) {
        line.h = std::max(line.h, c.h);
        line.w += c.w + gap;
    }
    line.ink.assign(static_cast<size_t>(line.w * line.h), 0);
    int x0 = 0;
    for (const piece& c : pieces) {
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                line.ink[static_cast<size_t>(y * line.w + x0 + x)] =
                    c.ink[static_cast<size_t>(y * c.w + x)];
            }
        }
        x0 += c.w + gap;
    }
    return line;
}

constexpr int enlarge = 8, border = 6;

// Ink coverage at a point between pixel centres (bilinear: the triangle
// filter), 0 outside the piece.
float coverage(const piece& c, float fx, float fy) {
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
    auto ink = [&](int x, int y) {
        bool inside = x >= 0 && y >= 0 && x < c.w && y < c.h;
        return inside ? static_cast<float>(c.ink[static_cast<size_t>(y * c.w + x)]) : 0.0f;
    };
    return (1 - ax) * (1 - ay) * ink(x0, y0) + ax * (1 - ay) * ink(x0 + 1, y0) +
           (1 - ax) * ay * ink(x0, y0 + 1) + ax * ay * ink(x0 + 1, y0 + 1);
}

// The piece enlarged, smoothed, blurred a little, as dark ink on white with
// a white border: a grey PGM file.
void write_enlarged(const piece& c, const std::string& path) {
    int w = (c.w + 2 * border) * enlarge, h = (c.h + 2 * border) * enlarge;
    std::vector<float> big(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float fx = (static_cast<float>(x) + 0.5f) / enlarge - 0.5f - border;
            float fy = (static_cast<float>(y) + 0.5f) / enlarge - 0.5f - border;
            big[static_cast<size_t>(y * w + x)] = coverage(c, fx, fy);
        }
    }
    std::vector<unsigned char> out(static_cast<size_t>(w * h));
    const int r = 2; // the blur: a 5 x 5 box
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            int n = 0;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
                    sum += big[static_cast<size_t>(yy * w + xx)];
                    ++n;
                }
            }
            out[static_cast<size_t>(y * w + x)] =
                static_cast<unsigned char>(255.0f - 255.0f * std::min(1.0f, sum / n));
        }
    }
    std::ofstream f(path, std::ios::binary);
    f << "P5\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// What the engine reads in the piece as one line of text, white space
// between words made single spaces.
std::string read_line(const piece& c) {
    static int count = 0;
    std::string path =
        (std::filesystem::temp_directory_path() /
         ("curvana-ocr-" + std::to_string(::getpid()) + "-" + std::to_string(count++) + ".pgm"))
            .string();
    write_enlarged(c, path);
    if (std::getenv("CURVANA_OCR_KEEP")) {
        std::ofstream native(path + ".native.pgm", std::ios::binary);
        native << "P5\n" << c.w << " " << c.h << "\n255\n";
        for (unsigned char v : c.ink) {
            native.put(static_cast<char>(v ? 0 : 255));
        }
    }
    std::string command = "tesseract '" + path + "' stdout --psm 7 -l eng 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    std::string text;
    if (out) {
        char buf[512];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) {
            text.append(buf, n);
        }
        pclose(out);
    }
    if (!std::getenv("CURVANA_OCR_KEEP")) {
        std::filesystem::remove(path); // kept to look at when asked
    }
    // typographic quotes stand for the plain ones
    for (const char* curly : {"\u2018", "\u2019"}) {
        for (size_t at = text.find(curly); at != std::string::npos; at = text.find(curly)) {
            text.replace(at, std::strlen(curly), 1, '\'');
        }
    }
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

bool have_engine() {
    return std::system("tesseract --version > /dev/null 2>&1") == 0;
}

class Legibility : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(have_engine()) << "the OCR engine is missing: run scripts/setup.sh, which "
                                      "installs tesseract-ocr and tesseract-ocr-eng";
    }
};

// The characters of a text but its spaces.
std::string without_spaces(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != ' ') {
            out += c;
        }
    }
    return out;
}

// The fewest characters to put in, take out or change to turn a into b.
size_t edits(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// A row of one- and two-glyph numbers may lose at most two to the engine's
// own slips: two characters wrong at most. Where it splits the row into
// words is its own affair too, so spaces do not count.
void expect_numbers(const std::vector<std::string>& want, const piece& line, const char* what) {
    std::string got = read_line(line), all;
    for (const std::string& w : want) {
        all += w;
    }
    EXPECT_LE(edits(without_spaces(got), all), 2u) << what << " read as \"" << got << "\"";
}

std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) {
        v.push_back(std::to_string(i));
    }
    return v;
}

// Each number cut from its cell and trimmed, the numbers side by side one
// word space apart.
TEST_F(Legibility, AxisNumbersAtZoomTwenty) {
    open_screen();
    draw_grid({440.0f, 210.0f}, 20.0f);
    picture p = shown_screen();
    std::vector<piece> x_axis, y_axis;
    for (int v = -9; v <= 8; ++v) {
        int left = 260 + (v + 9) * 20; // v's vertical grid line
        x_axis.push_back(trimmed(cut(p, left + 1, 211, left + 19, 229, 10)));
    }
    for (int v = 9; v >= -8; --v) {
        int top = 30 + (9 - v) * 20; // v's horizontal grid line
        y_axis.push_back(trimmed(cut(p, 441, top + 1, 459, top + 19, 10)));
    }
    expect_numbers(numbers(-9, 8), side_by_side(x_axis, 5), "x axis");
    expect_numbers(numbers(9, -8), side_by_side(y_axis, 5), "y axis");
}

TEST_F(Legibility, SmallPowersBesideTheirX) {
    // Each power is what its digit adds to an x in the panel, cut out
    // beside the x.
    std::vector<piece> powers;
    for (char digit = '2'; digit <= '9'; ++digit) {
        clear_slots();
        std::strcpy(equations(0), "x");
        build_panel(status_bar::absent);
        picture alone = shown_screen();
        std::strcpy(equations(0), (std::string("x") + digit).c_str());
        build_panel(status_bar::absent);
        picture p = shown_screen();
        for (size_t i = 0; i < p.size(); ++i) {
            p[i] = p[i] != alone[i] ? 14 : 0;
        }
        settextstyle(7, 0, 3);
        int left = panel_text_x() + textwidth("x");
        powers.push_back(trimmed(cut(p, left - 2, 0, left + 10, panel_row_top(1) - 1, 14)));
    }
    expect_numbers(numbers(2, 9), side_by_side(powers, 5), "powers");
}

// The text as read with long dashes taken for minus signs.
std::string dashes_as_minus(std::string s) {
    for (const char* dash : {"\u2014", "\u2013"}) {
        for (size_t at = s.find(dash); at != std::string::npos; at = s.find(dash)) {
            s.replace(at, std::strlen(dash), 1, '-');
        }
    }
    return s;
}

TEST_F(Legibility, PanelEquationsInTheScriptFace) {
    // Digits, points, signs and x in every slot, read off the panel row by
    // row. The engine reads the script with slips of its own (a 2 x 2 point
    // it passes over, a plus before a one it takes for a four), so two
    // characters may be wrong; but every x must read as an x, where the
    // two-bowled x of the Hershey script read as "oe" or "co".
    const char* const texts[SLOT_COUNT] = {"3x-5",   "-0.25x+17", "-7.5x",
                                           "1.5x-4", "-x+0.5",    "9x-6.75"};
    clear_slots();
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::strcpy(equations(k), texts[k]);
    }
    build_panel(status_bar::absent);
    picture p = shown_screen();
    for (int k = 0; k < SLOT_COUNT; ++k) {
        piece row =
            cut(p, panel_text_x() - 2, panel_row_top(k) + 1, 249, panel_row_top(k + 1) - 1, 14 - k);
        std::string got = without_spaces(dashes_as_minus(read_line(row)));
        std::string want = texts[k];
        EXPECT_LE(edits(got, want), 2u) << want << " read as \"" << got << "\"";
        EXPECT_EQ(std::count(got.begin(), got.end(), 'x'),
                  std::count(want.begin(), want.end(), 'x'))
            << want << " read as \"" << got << "\"";
    }
}

TEST_F(Legibility, MenuLabelsAfterTheHighlightVisitedEveryCell) {
    replay_run r = run_replay("<Down><Down><Right><Up><Up><Left>");
    ASSERT_EQ(r.screen.size(), size_t(640 * 480));
    open_screen();
    settextstyle(2, 0, 6);
    float w = static_cast<float>(textwidth("X")), h = static_cast<float>(textheight("X"));
    const char* const labels[2][3] = {{"New Graph", "Graph All", "Clear Graph"},
                                      {"Roots", "Zoom", "Values"}};
    for (int col = 0; col < 2; ++col) {
        for (int row = 0; row < 3; ++row) {
            // inside the highlight's inner rectangle: the yellow face
            int l = static_cast<int>(10.0f + 12.0f * w * static_cast<float>(col) + 4.0f);
            int t = static_cast<int>(250.0 + 1.7 * h * row + 4.0);
            int rt = static_cast<int>(10.0f + 12.0f * w * static_cast<float>(col + 1) - 4.0f);
            int b = static_cast<int>(250.0 + 1.7 * h * (row + 1) - 4.0);
            EXPECT_EQ(read_line(cut(r.screen, l, t, rt, b, 14)), labels[col][row]);
        }
    }
}

TEST_F(Legibility, TheBanner) {
    open_screen();
    about();
    picture p = shown_screen();
    settextstyle(2, 0, 4);
    int h = textheight("X");
    EXPECT_EQ(read_line(cut(p, 0, 470 - 2 * h, 639, 470 - h - 1, 8)),
              "Curvana comes with absolutely no warranty, not even the implied warranty of "
              "fitness for a particular purpose.");
    EXPECT_EQ(read_line(cut(p, 0, 470 - h, 639, 469, 8)),
              "Curvana, written by the Curvana developers, curvana@example.org, 2026-12-22");
}

TEST_F(Legibility, HelpTextWithEveryPunctuationMark) {
    // One sentence as a topic screen draws it: yellow over its dark grey
    // shadow on brown, at each body size.
    const char* sentence = "Yes, it's plain: type x-2; then press Enter.";
    for (int size : {4, 5, 6}) {
        open_screen();
        setbkcolor(6);
        settextstyle(2, 0, size);
        setcolor(8);
        wordwrap(sentence, 102, 602, 12);
        setcolor(14);
        wordwrap(sentence, 100, 600, 10);
        picture p = shown_screen();
        EXPECT_EQ(read_line(cut(p, 96, 8, 610, 10 + textheight("X") + 3, 14)), sentence)
            << "size " << size;
    }
}

} // namespace
