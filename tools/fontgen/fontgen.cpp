// Converts the console font, two Hershey fonts and misc-fixed bitmap faces
// into C++ tables.
//   fontgen FONT.psf SCRIPT.jhf TRIPLEX_SCRIPT.jhf GLYPHS.txt OUT.cpp [NAME=FACE.pcf]...
// The console font must be a PSF1 font with 8-pixel rows and a Unicode
// table; each byte value takes the glyph of the same Latin-1 code point.
// Each Hershey file holds the glyphs of the characters 32 to 126 in order.
// Each PCF face (uncompressed, fixed width, at most 16 pixels wide) becomes
// the bitmap_face fontdata_NAME, with the glyphs GLYPHS.txt draws for it in
// place of its own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen/fontdata.h"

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
    std::vector<unsigned char> out(size_t{256} * 8, 0);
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

// One Hershey glyph from its data: the bearings, then x, y pairs of letters
// counted from 'R', " R" lifting the pen.
glyph parse_glyph(const std::string& data, int count) {
    glyph g;
    g.left = data[0] - 'R';
    g.right = data[1] - 'R';
    for (int k = 1; k < count; ++k) {
        char a = data[size_t{2} * k], b = data[size_t{2} * k + 1];
        bool pen_up = a == ' ' && b == 'R';
        g.points.push_back(pen_up ? FONT_PEN_UP : a - 'R');
        g.points.push_back(pen_up ? FONT_PEN_UP : b - 'R');
    }
    return g;
}

// Side bearings beyond max_bearing units are cut to it: the script fonts are
// set tighter than the Hershey spacing, whose operators and tabular digits
// run wide. A glyph whose ink runs past its bearings (the slanted capitals)
// gets them widened to within one unit of the ink, so that text stays inside
// the width it is measured at.
void fit_bearings(glyph& g, int max_bearing) {
    int ink_left = 1000, ink_right = -1000;
    for (size_t i = 0; i + 1 < g.points.size(); i += 2) {
        if (g.points[i] != FONT_PEN_UP) {
            ink_left = std::min(ink_left, g.points[i]);
            ink_right = std::max(ink_right, g.points[i]);
        }
    }
    if (ink_left <= ink_right) {
        g.left = std::min(std::max(g.left, ink_left - max_bearing), ink_left + 1);
        g.right = std::max(std::min(g.right, ink_right + max_bearing), ink_right - 1);
    }
}

// The next glyph's data from the file, lines joined where a long glyph goes
// on; its point count in `count`.
std::string next_glyph_data(std::istream& in, std::string line, const char* path, int& count) {
    if (line.size() < 10) {
        fail(std::string("bad glyph line in ") + path);
    }
    count = std::atoi(line.substr(5, 3).c_str());
    std::string data = line.substr(8);
    while (static_cast<int>(data.size()) < 2 * count && std::getline(in, line)) {
        data += line;
    }
    while (!data.empty() && (data.back() == '\r' || data.back() == '\n')) {
        data.pop_back();
    }
    if (count < 1 || static_cast<int>(data.size()) < 2 * count) {
        fail(std::string("short glyph in ") + path);
    }
    return data;
}

std::vector<glyph> convert_jhf(const char* path, int max_bearing) {
    std::istringstream in(read_file(path));
    std::vector<glyph> out;
    std::string line;
    while (static_cast<int>(out.size()) < glyph_count && std::getline(in, line)) {
        if (line.find_first_not_of(" \r\t") == std::string::npos) {
            continue;
        }
        int count = 0;
        std::string data = next_glyph_data(in, line, path, count);
        glyph g = parse_glyph(data, count);
        fit_bearings(g, max_bearing);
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

// Squeezes a glyph that reaches above the capitals or below the lowest
// descender of gjpqy (brackets, braces, a script f) into that height, so
// that every glyph keeps inside the text's box.
void fit_height(glyph& g, int top, int bottom) {
    int lo = 1000, hi = -1000;
    for (size_t i = 0; i + 1 < g.points.size(); i += 2) {
        if (g.points[i] != FONT_PEN_UP) {
            lo = std::min(lo, g.points[i + 1]);
            hi = std::max(hi, g.points[i + 1]);
        }
    }
    if (lo >= top && hi <= bottom) {
        return;
    }
    int new_lo = std::max(lo, top), new_hi = std::min(hi, bottom);
    for (size_t i = 0; i + 1 < g.points.size(); i += 2) {
        if (g.points[i] != FONT_PEN_UP) {
            int y = g.points[i + 1];
            g.points[i + 1] = new_lo + (y - lo) * (new_hi - new_lo) / std::max(1, hi - lo);
        }
    }
}

void write_stroke_font(std::ostream& o, const char* name, std::vector<glyph> font) {
    int cap_top = 1000, cap_bottom = -1000;
    extent(font, 'X', cap_top, cap_bottom);
    int low_top = 1000, bottom = cap_bottom;
    for (char c : std::string("gjpqy")) {
        extent(font, c, low_top, bottom);
    }
    for (glyph& g : font) {
        fit_height(g, cap_top, bottom);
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

// --- PCF faces ---

// Table types and format bits of the PCF format.
enum : unsigned {
    PCF_ACCELERATORS = 1u << 1,
    PCF_METRICS = 1u << 2,
    PCF_BITMAPS = 1u << 3,
    PCF_BDF_ENCODINGS = 1u << 5,
    PCF_BDF_ACCELERATORS = 1u << 8,
    PCF_COMPRESSED_METRICS = 0x100,
    PCF_BYTE_MSB = 1u << 2,
    PCF_BIT_MSB = 1u << 3,
};

// Reads the integers of one PCF table in the byte order its format gives.
struct pcf_reader {
    const std::string& d;
    size_t pos;
    bool msb;
    const char* path;

    unsigned byte_at(size_t i) const {
        if (i >= d.size()) {
            fail(std::string("PCF face is truncated: ") + path);
        }
        return static_cast<unsigned char>(d[i]);
    }
    unsigned u(int n) {
        unsigned v = 0;
        for (int k = 0; k < n; ++k) {
            unsigned b = byte_at(pos + static_cast<size_t>(k));
            v = msb ? (v << 8) | b : v | b << (8 * k);
        }
        pos += static_cast<size_t>(n);
        return v;
    }
    int s16() {
        return static_cast<short>(u(2));
    }
    int s32() {
        return static_cast<int>(u(4));
    }
};

struct pcf_table {
    unsigned format = 0;
    size_t offset = 0;
    bool found = false;
};

pcf_table find_table(const std::string& d, unsigned type, const char* path) {
    pcf_reader r{d, 0, false, path};
    if (r.u(4) != 0x70636601) { // "\1fcp"
        fail(std::string("not a PCF face: ") + path);
    }
    unsigned count = r.u(4);
    for (unsigned i = 0; i < count; ++i) {
        unsigned t = r.u(4), format = r.u(4);
        r.u(4); // size
        unsigned offset = r.u(4);
        if (t == type) {
            return {format, offset, true};
        }
    }
    return {};
}

// A table's reader, just past its own format word.
pcf_reader open_table(const std::string& d, unsigned type, const char* path, unsigned* format) {
    pcf_table t = find_table(d, type, path);
    if (!t.found) {
        fail(std::string("PCF face lacks a table it needs: ") + path);
    }
    *format = t.format;
    return pcf_reader{d, t.offset + 4, (t.format & PCF_BYTE_MSB) != 0, path};
}

struct pcf_metric {
    int left, right, width, ascent, descent;
};

std::vector<pcf_metric> read_metrics(const std::string& d, const char* path) {
    unsigned format = 0;
    pcf_reader r = open_table(d, PCF_METRICS, path, &format);
    bool compressed = (format & PCF_COMPRESSED_METRICS) != 0;
    int count = compressed ? r.s16() : r.s32();
    std::vector<pcf_metric> out;
    for (int i = 0; i < count; ++i) {
        pcf_metric m{};
        if (compressed) {
            m = {static_cast<int>(r.u(1)) - 0x80, static_cast<int>(r.u(1)) - 0x80,
                 static_cast<int>(r.u(1)) - 0x80, static_cast<int>(r.u(1)) - 0x80,
                 static_cast<int>(r.u(1)) - 0x80};
        } else {
            m.left = r.s16();
            m.right = r.s16();
            m.width = r.s16();
            m.ascent = r.s16();
            m.descent = r.s16();
            r.u(2); // attributes
        }
        out.push_back(m);
    }
    return out;
}

// The glyph index of each character FONT_FIRST_CHAR to FONT_LAST_CHAR, -1
// where the face has none.
std::vector<int> read_encodings(const std::string& d, const char* path) {
    unsigned format = 0;
    pcf_reader r = open_table(d, PCF_BDF_ENCODINGS, path, &format);
    int min2 = r.s16(), max2 = r.s16(), min1 = r.s16();
    r.s16(); // the last first byte
    r.s16(); // the default character
    size_t base = r.pos;
    std::vector<int> out;
    for (int c = FONT_FIRST_CHAR; c <= FONT_LAST_CHAR; ++c) {
        int g = -1;
        if (min1 == 0 && c >= min2 && c <= max2) {
            r.pos = base + 2 * static_cast<size_t>(c - min2);
            unsigned v = r.u(2);
            g = v == 0xFFFF ? -1 : static_cast<int>(v);
        }
        out.push_back(g);
    }
    return out;
}

struct pcf_bitmaps {
    std::vector<unsigned> offsets;
    size_t data = 0; // where the bitmap data starts
    int pad = 1;     // bytes each row is padded to
    bool bit_msb = true;
};

pcf_bitmaps read_bitmaps(const std::string& d, const char* path) {
    unsigned format = 0;
    pcf_reader r = open_table(d, PCF_BITMAPS, path, &format);
    if (((format >> 4) & 3) != 0 &&
        ((format & PCF_BYTE_MSB) != 0) != ((format & PCF_BIT_MSB) != 0)) {
        fail(std::string("PCF face has a scan unit this converter does not read: ") + path);
    }
    pcf_bitmaps b;
    int count = r.s32();
    for (int i = 0; i < count; ++i) {
        b.offsets.push_back(r.u(4));
    }
    r.pos += 16; // the data sizes for the four paddings
    b.data = r.pos;
    b.pad = 1 << (format & 3);
    b.bit_msb = (format & PCF_BIT_MSB) != 0;
    return b;
}

// The font's ascent, from the accelerator table.
int read_ascent(const std::string& d, const char* path) {
    unsigned type =
        find_table(d, PCF_BDF_ACCELERATORS, path).found ? PCF_BDF_ACCELERATORS : PCF_ACCELERATORS;
    unsigned format = 0;
    pcf_reader r = open_table(d, type, path, &format);
    r.pos += 8; // the flag bytes
    return r.s32();
}

struct face {
    int width = 0, height = 0, ascent = 0;
    std::vector<unsigned> rows; // glyph_count * height, leftmost pixel in bit 15
    std::vector<int> advances;  // each glyph's own, when the face is set proportionally
};

// Puts one glyph's bitmap into its cell, each row shifted to where the
// glyph's left bearing places it.
void place_glyph(const std::string& d, const pcf_bitmaps& b, int g, const pcf_metric& m, face& f,
                 int slot) {
    int w = m.right - m.left;
    size_t stride = static_cast<size_t>(((w + 7) / 8 + b.pad - 1) / b.pad) * b.pad;
    for (int r = 0; r < m.ascent + m.descent; ++r) {
        int y = f.ascent - m.ascent + r;
        if (y < 0 || y >= f.height) {
            continue;
        }
        for (int x = 0; x < w; ++x) {
            size_t at = b.data + b.offsets[static_cast<size_t>(g)] + r * stride + x / 8;
            if (at >= d.size()) {
                fail("PCF bitmap is truncated");
            }
            unsigned byte = static_cast<unsigned char>(d[at]);
            bool ink = b.bit_msb ? (byte & (0x80 >> (x % 8))) : (byte & (1 << (x % 8)));
            int col = m.left + x;
            if (ink && col >= 0 && col < f.width) {
                f.rows[static_cast<size_t>(slot) * f.height + y] |= 0x8000u >> col;
            }
        }
    }
}

face convert_pcf(const char* path) {
    std::string d = read_file(path);
    std::vector<pcf_metric> metrics = read_metrics(d, path);
    std::vector<int> glyph_of = read_encodings(d, path);
    pcf_bitmaps b = read_bitmaps(d, path);
    face f;
    f.ascent = read_ascent(d, path);
    int descent = 0;
    for (int g : glyph_of) {
        if (g >= 0 && g < static_cast<int>(metrics.size())) {
            f.width = std::max(f.width, metrics[static_cast<size_t>(g)].width);
            descent = std::max(descent, metrics[static_cast<size_t>(g)].descent);
        }
    }
    f.height = f.ascent + descent;
    if (f.width < 1 || f.width > 16 || f.height < 1) {
        fail(std::string("PCF face is not a fixed face of at most 16 pixels: ") + path);
    }
    f.rows.assign(static_cast<size_t>(glyph_count) * f.height, 0);
    for (int slot = 0; slot < glyph_count; ++slot) {
        int g = glyph_of[static_cast<size_t>(slot)];
        if (g >= 0 && g < static_cast<int>(metrics.size()) &&
            g < static_cast<int>(b.offsets.size())) {
            place_glyph(d, b, g, metrics[static_cast<size_t>(g)], f, slot);
        }
    }
    return f;
}

// What the glyph file changes (its own comment says how it is written):
// bitmap glyphs drawn in place of a face's, stroked glyphs in place of a
// Hershey font's, faces set with each glyph's own advance, and fonts whose
// descenders are shortened.
struct glyph_patch {
    std::string face; // the NAME the face is given on the command line
    char ch = 0;
    std::vector<std::string> rows;
};

struct stroke_patch {
    std::string font; // "script" or "triplex_script"
    char ch = 0;
    glyph g;
};

struct descender_limit {
    std::string font;
    int units = 0;
};

struct glyph_file {
    std::vector<glyph_patch> bitmaps;
    std::vector<stroke_patch> strokes;
    std::vector<std::string> proportional;
    std::vector<descender_limit> descenders;
};

// The words of a line.
std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

// A whole number, or a failure naming the line it is on.
int number_in(const std::string& word, const std::string& line) {
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != word.size()) {
        fail("not a number in the glyph file: " + line);
    }
    return v;
}

// One stroke, "x,y x,y ...", in Hershey units, added to g.
void add_stroke(glyph& g, const std::string& line) {
    if (!g.points.empty()) {
        g.points.push_back(FONT_PEN_UP);
        g.points.push_back(FONT_PEN_UP);
    }
    for (const std::string& pt : words_of(line)) {
        size_t comma = pt.find(',');
        if (comma == std::string::npos) {
            fail("a stroke point is written x,y: " + line);
        }
        int x = number_in(pt.substr(0, comma), line), y = number_in(pt.substr(comma + 1), line);
        if (x < -100 || x > 100 || y < -100 || y > 100) {
            fail("a stroke point lies too far out: " + line);
        }
        g.points.push_back(x);
        g.points.push_back(y);
    }
}

glyph_file read_glyph_file(const char* path) {
    std::istringstream in(read_file(path));
    glyph_file out;
    enum { none, bitmap, strokes } open = none; // what further lines belong to
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == ';') {
            continue;
        }
        std::vector<std::string> w = words_of(line);
        bool one_char = w.size() >= 3 && w[2].size() == 1;
        if (w[0] == "glyph" && w.size() == 3 && one_char) {
            out.bitmaps.push_back({w[1], w[2][0], {}});
            open = bitmap;
        } else if (w[0] == "strokes" && w.size() == 5 && one_char) {
            glyph g;
            g.left = number_in(w[3], line);
            g.right = number_in(w[4], line);
            out.strokes.push_back({w[1], w[2][0], g});
            open = strokes;
        } else if (w[0] == "proportional" && w.size() == 2) {
            out.proportional.push_back(w[1]);
            open = none;
        } else if (w[0] == "descenders" && w.size() == 3) {
            out.descenders.push_back({w[1], number_in(w[2], line)});
            open = none;
        } else if (open == bitmap && line.find_first_not_of("#.") == std::string::npos) {
            out.bitmaps.back().rows.push_back(line);
        } else if (open == strokes) {
            add_stroke(out.strokes.back().g, line);
        } else {
            fail(std::string("bad line in ") + path + ": " + line);
        }
    }
    return out;
}

size_t slot_of(char ch, const std::string& name) {
    if (ch < FONT_FIRST_CHAR || ch > FONT_LAST_CHAR) {
        fail("a drawn glyph of " + name + " is not a printable character");
    }
    return static_cast<size_t>(ch - FONT_FIRST_CHAR);
}

// Each glyph advances past its rightmost ink and one blank column; a glyph
// without ink (the space) keeps the face's width.
void set_advances(face& f) {
    for (int slot = 0; slot < glyph_count; ++slot) {
        unsigned ink = 0;
        for (int y = 0; y < f.height; ++y) {
            ink |= f.rows[static_cast<size_t>(slot) * f.height + y];
        }
        int right = 0;
        for (int x = 0; x < 16; ++x) {
            right = (ink & (0x8000u >> x)) ? x + 1 : right;
        }
        f.advances.push_back(ink ? std::min(f.width, right + 1) : f.width);
    }
}

void apply_patches(const glyph_file& file, const std::string& name, face& f) {
    for (const glyph_patch& p : file.bitmaps) {
        if (name != p.face) {
            continue;
        }
        if (static_cast<int>(p.rows.size()) != f.height) {
            fail("a patched glyph of " + name + " has the wrong height");
        }
        size_t slot = slot_of(p.ch, name);
        for (int y = 0; y < f.height; ++y) {
            const std::string& r = p.rows[static_cast<size_t>(y)];
            if (static_cast<int>(r.size()) != f.width) {
                fail("a patched glyph of " + name + " has the wrong width");
            }
            unsigned bits = 0;
            for (int x = 0; x < f.width; ++x) {
                bits |= r[static_cast<size_t>(x)] == '#' ? 0x8000u >> x : 0;
            }
            f.rows[slot * static_cast<size_t>(f.height) + static_cast<size_t>(y)] = bits;
        }
    }
    if (std::find(file.proportional.begin(), file.proportional.end(), name) !=
        file.proportional.end()) {
        set_advances(f);
    }
}

// Shortens what a glyph draws below the baseline to at most `units`,
// keeping its shape above the baseline.
void limit_descender(glyph& g, int baseline, int units) {
    int deepest = baseline;
    for (size_t i = 0; i + 1 < g.points.size(); i += 2) {
        if (g.points[i] != FONT_PEN_UP) {
            deepest = std::max(deepest, g.points[i + 1]);
        }
    }
    if (deepest - baseline <= units) {
        return;
    }
    for (size_t i = 0; i + 1 < g.points.size(); i += 2) {
        int& y = g.points[i + 1];
        if (g.points[i] != FONT_PEN_UP && y > baseline) {
            y = baseline + (y - baseline) * units / (deepest - baseline);
        }
    }
}

void apply_stroke_patches(const glyph_file& file, const std::string& name,
                          std::vector<glyph>& font) {
    int top = 1000, baseline = -1000;
    extent(font, 'X', top, baseline);
    for (const descender_limit& d : file.descenders) {
        if (d.font == name) {
            for (glyph& g : font) {
                limit_descender(g, baseline, d.units);
            }
        }
    }
    for (const stroke_patch& p : file.strokes) {
        if (p.font == name) {
            font[slot_of(p.ch, name)] = p.g;
        }
    }
}

void write_face(std::ostream& o, const std::string& name, const face& f) {
    o << "namespace {\nconst unsigned short fontdata_" << name << "_rows[] = {\n";
    for (size_t i = 0; i < f.rows.size(); ++i) {
        o << f.rows[i] << ((i + 1) % 16 == 0 ? ",\n" : ",");
    }
    o << "\n};\n";
    std::string advances = "nullptr";
    if (!f.advances.empty()) {
        advances = "fontdata_" + name + "_advances";
        o << "const unsigned char " << advances << "[] = {";
        for (int a : f.advances) {
            o << a << ",";
        }
        o << "};\n";
    }
    o << "} // namespace\n";
    o << "const bitmap_face fontdata_" << name << " = {fontdata_" << name << "_rows, " << f.width
      << ", " << f.height << ", " << f.ascent << ", " << advances << "};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        fail("usage: fontgen FONT.psf SCRIPT.jhf TRIPLEX_SCRIPT.jhf GLYPHS.txt OUT.cpp "
             "[NAME=FACE.pcf]...");
    }
    std::vector<unsigned char> bitmap = convert_psf(read_file(argv[1]));
    std::vector<glyph> script = convert_jhf(argv[2], 2);
    std::vector<glyph> triplex = convert_jhf(argv[3], 1);
    glyph_file drawn = read_glyph_file(argv[4]);
    apply_stroke_patches(drawn, "script", script);
    apply_stroke_patches(drawn, "triplex_script", triplex);

    std::ostringstream o;
    o << "// Generated by fontgen from the console font, the Hershey fonts and the\n"
         "// misc-fixed faces named on its command line. Do not edit.\n";
    o << "#include \"platform/screen/fontdata.h\"\n\n";
    o << "const unsigned char fontdata_bitmap[256][8] = {\n";
    for (int b = 0; b < 256; ++b) {
        o << "    {";
        for (int r = 0; r < 8; ++r) {
            o << static_cast<int>(bitmap[b * 8 + r]) << (r < 7 ? "," : "");
        }
        o << "},\n";
    }
    o << "};\n\n";
    write_stroke_font(o, "fontdata_script", script);
    write_stroke_font(o, "fontdata_triplex_script", triplex);
    for (int i = 6; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            fail("a face is given as NAME=FACE.pcf: " + arg);
        }
        face f = convert_pcf(arg.c_str() + eq + 1);
        apply_patches(drawn, arg.substr(0, eq), f);
        write_face(o, arg.substr(0, eq), f);
    }

    std::ofstream out(argv[5], std::ios::binary);
    out << o.str();
    if (!out) {
        fail(std::string("cannot write ") + argv[5]);
    }
    return 0;
}
