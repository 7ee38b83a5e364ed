// Converts the console font and three Hershey fonts into C++ tables.
//   fontgen FONT.psf SMALL.jhf SCRIPT.jhf TRIPLEX_SCRIPT.jhf OUT.cpp
// The console font must be a PSF1 font with 8-pixel rows and a Unicode
// table; each byte value takes the glyph of the same Latin-1 code point.
// Each Hershey file holds the glyphs of the characters 32 to 126 in order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fontdata.h"

namespace {

constexpr int glyph_count = FONT_LAST_CHAR - FONT_FIRST_CHAR + 1;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fontgen: %s\n", what.c_str());
    std::exit(1);
}

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(std::string("cannot read ") + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bitmap table: glyph rows for each byte value, blank where the font has
// no glyph for that code point.
std::vector<unsigned char> convert_psf(const std::string& d) {
    if (d.size() < 4 || static_cast<unsigned char>(d[0]) != 0x36 ||
        static_cast<unsigned char>(d[1]) != 0x04) {
        fail("console font is not PSF1");
    }
    int mode = static_cast<unsigned char>(d[2]);
    int height = static_cast<unsigned char>(d[3]);
    int glyphs = (mode & 1) ? 512 : 256;
    if (height != 8) {
        fail("console font does not have 8-pixel rows");
    }
    if (!(mode & 2)) {
        fail("console font has no Unicode table");
    }
    size_t table = 4 + static_cast<size_t>(glyphs) * 8;
    if (d.size() < table) {
        fail("console font is truncated");
    }
    std::vector<int> glyph_of(256, -1);
    int g = 0;
    bool in_sequence = false;
    for (size_t i = table; i + 1 < d.size() && g < glyphs; i += 2) {
        unsigned v = static_cast<unsigned char>(d[i]) | static_cast<unsigned char>(d[i + 1]) << 8;
        if (v == 0xFFFF) {
            ++g;
            in_sequence = false;
        } else if (v == 0xFFFE) {
            in_sequence = true; // combining sequences follow; not single code points
        } else if (!in_sequence && v < 256 && glyph_of[v] < 0) {
            glyph_of[v] = g;
        }
    }
    std::vector<unsigned char> out(256 * 8, 0);
    for (int b = 0; b < 256; ++b) {
        bool printable = (b >= 32 && b < 127) || b >= 160;
        if (printable && glyph_of[b] >= 0) {
            for (int r = 0; r < 8; ++r) {
                out[b * 8 + r] = static_cast<unsigned char>(d[4 + glyph_of[b] * 8 + r]);
            }
        }
    }
    return out;
}

struct glyph {
    int left = 0, right = 0;
    std::vector<int> points; // x, y pairs; FONT_PEN_UP in both lifts the pen
};

// Side bearings beyond max_bearing units (when it is not negative) are cut
// to it: the script fonts are set tighter than the Hershey spacing, whose
// operators and tabular digits run wide.
std::vector<glyph> convert_jhf(const char* path, int max_bearing) {
    std::istringstream in(read_file(path));
    std::vector<glyph> out;
    std::string line;
    while (static_cast<int>(out.size()) < glyph_count && std::getline(in, line)) {
        if (line.find_first_not_of(" \r\t") == std::string::npos) {
            continue;
        }
        if (line.size() < 10) {
            fail(std::string("bad glyph line in ") + path);
        }
        int count = std::atoi(line.substr(5, 3).c_str());
        std::string data = line.substr(8);
        while (static_cast<int>(data.size()) < 2 * count && std::getline(in, line)) {
            data += line; // long glyphs may continue on the next line
        }
        while (!data.empty() && (data.back() == '\r' || data.back() == '\n')) {
            data.pop_back();
        }
        if (count < 1 || static_cast<int>(data.size()) < 2 * count) {
            fail(std::string("short glyph in ") + path);
        }
        glyph g;
        g.left = data[0] - 'R';
        g.right = data[1] - 'R';
        for (int k = 1; k < count; ++k) {
            char a = data[2 * k], b = data[2 * k + 1];
            if (a == ' ' && b == 'R') {
                g.points.push_back(FONT_PEN_UP);
                g.points.push_back(FONT_PEN_UP);
            } else {
                g.points.push_back(a - 'R');
                g.points.push_back(b - 'R');
            }
        }
        if (max_bearing >= 0) {
            int ink_left = 1000, ink_right = -1000;
            for (size_t i = 0; i + 1 < g.points.size(); i += 2) {
                if (g.points[i] != FONT_PEN_UP) {
                    ink_left = std::min(ink_left, g.points[i]);
                    ink_right = std::max(ink_right, g.points[i]);
                }
            }
            if (ink_left <= ink_right) {
                g.left = std::max(g.left, ink_left - max_bearing);
                g.right = std::min(g.right, ink_right + max_bearing);
            }
        }
        out.push_back(g);
    }
    if (static_cast<int>(out.size()) != glyph_count) {
        fail("expected " + std::to_string(glyph_count) + " glyphs in " + path);
    }
    return out;
}

// Vertical extent of the glyph of character c: its top and bottom.
void extent(const std::vector<glyph>& font, char c, int& top, int& bottom) {
    const glyph& g = font[static_cast<size_t>(c - FONT_FIRST_CHAR)];
    for (size_t i = 0; i + 1 < g.points.size(); i += 2) {
        if (g.points[i] != FONT_PEN_UP) {
            top = std::min(top, g.points[i + 1]);
            bottom = std::max(bottom, g.points[i + 1]);
        }
    }
}

void write_stroke_font(std::ostream& o, const char* name, const std::vector<glyph>& font) {
    int cap_top = 1000, cap_bottom = -1000;
    extent(font, 'X', cap_top, cap_bottom);
    int low_top = 1000, bottom = cap_bottom;
    for (char c : std::string("gjpqy")) {
        extent(font, c, low_top, bottom);
    }
    o << "namespace {\nconst signed char " << name << "_points[] = {\n";
    std::vector<int> firsts;
    int n = 0;
    for (const glyph& g : font) {
        firsts.push_back(n / 2);
        for (int v : g.points) {
            o << v << ",";
            if (++n % 24 == 0) {
                o << "\n";
            }
        }
    }
    if (n == 0) {
        o << "0";
    }
    o << "\n};\nconst stroke_glyph " << name << "_glyphs[] = {\n";
    for (size_t i = 0; i < font.size(); ++i) {
        o << "    {" << font[i].left << ", " << font[i].right << ", " << firsts[i] << ", "
          << font[i].points.size() / 2 << "},\n";
    }
    o << "};\n} // namespace\n";
    o << "const stroke_font " << name << " = {" << name << "_glyphs, " << name << "_points, "
      << cap_top << ", " << bottom << "};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fail("usage: fontgen FONT.psf SMALL.jhf SCRIPT.jhf TRIPLEX_SCRIPT.jhf OUT.cpp");
    }
    std::vector<unsigned char> bitmap = convert_psf(read_file(argv[1]));
    std::vector<glyph> small = convert_jhf(argv[2], -1);
    std::vector<glyph> script = convert_jhf(argv[3], 2);
    std::vector<glyph> triplex = convert_jhf(argv[4], 2);

    std::ostringstream o;
    o << "// Generated by fontgen from " << argv[1] << ", " << argv[2] << ", " << argv[3] << " and "
      << argv[4] << ". Do not edit.\n";
    o << "#include \"platform/fontgen/fontdata.h\"\n\n";
    o << "const unsigned char fontdata_bitmap[256][8] = {\n";
    for (int b = 0; b < 256; ++b) {
        o << "    {";
        for (int r = 0; r < 8; ++r) {
            o << static_cast<int>(bitmap[b * 8 + r]) << (r < 7 ? "," : "");
        }
        o << "},\n";
    }
    o << "};\n\n";
    write_stroke_font(o, "fontdata_small", small);
    write_stroke_font(o, "fontdata_script", script);
    write_stroke_font(o, "fontdata_triplex_script", triplex);

    std::ofstream out(argv[5], std::ios::binary);
    out << o.str();
    if (!out) {
        fail(std::string("cannot write ") + argv[5]);
    }
    return 0;
}
