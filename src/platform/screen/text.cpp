// The text part of the graphics layer: the 8 x 8 bitmap font and the three
// stroked fonts, horizontal and vertical, placed by the upper-left corner of
// the text's box.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "platform/devices/device.h"
#include "platform/screen/fontdata.h"
#include "platform/screen/graphics.h"
#include "platform/screen/pixels.h"

namespace {

struct text_state {
    int font = 0;
    int direction = 0;
    int charsize = 1;
};
text_state ts;

// The size in force: size 0 (and below) is laid out as size 1; sizes above
// 10 are drawn as 10.
int size_now() {
    return std::clamp(ts.charsize, 1, 10);
}

// The face in force. Font 0 is the 8 x 8 console font blown up by the size.
// Font 2, and font 7 at size 1 (the small powers of the equation panel),
// come from misc-fixed faces made for those pixel sizes, so that small text
// stays legible. The rest of fonts 5 and 7 are Hershey strokes. Every face
// but font 0 has blank rows above its capitals, so that text placed by its
// box's upper-left corner keeps its ink off a line drawn along the box top.
enum class face_kind { console, fixed, stroke };

struct face_in_force {
    face_kind kind;
    const bitmap_face* fixed; // for face_kind::fixed
    const stroke_font* font;  // for face_kind::stroke
    float scale;              // stroke: pixels per font unit
    int n;                    // console and fixed: screen pixels per face pixel
    int margin;               // blank rows above the face, in face pixels (strokes: screen pixels)
    int spacing;              // fixed: blank columns after each glyph, in face pixels
    int height;               // stroke: the box's height when set, else from the glyphs
};

face_in_force fixed(const bitmap_face* f, int margin, int spacing, int n) {
    return {face_kind::fixed, f, nullptr, 0.0f, n, margin, spacing, 0};
}

// Font 2 by size: the face, the blank rows added above it, the blank columns
// added after each glyph and the blow-up. Its misc-fixed faces have 0 (4x6),
// 1 (5x8, 6x10) or 2 (6x12, 8x13) blank rows of their own above the capitals
// and accents. Sizes 1 and 2 number the axes, hanging from them with a blank
// row between. Size 4, the banner's, must stay within 9 rows and 5 columns.
// The sizes need not grow evenly, nor always. The menu (size 6) wants 5 in all, since its
// highlight runs 2 and 3 rows below the label's box top, and a 9-pixel
// advance, which keeps its labels clear of the highlight's sides.
face_in_force small_face(int size) {
    switch (size) {
    case 1:
        return fixed(&fontdata_fixed_4x6, 2, 0, 1);
    case 2:
    case 3:
        return fixed(&fontdata_fixed_6x10, 1, 0, 1);
    case 4:
        return fixed(&fontdata_fixed_clR5x8, 1, 0, 1);
    case 5:
        return fixed(&fontdata_fixed_6x12, 0, 0, 1);
    case 6:
        return fixed(&fontdata_fixed_8x13, 3, 1, 1);
    default:
        return fixed(&fontdata_fixed_8x13, 3, 1, 2);
    }
}

// A stroked face: pixels per font unit, blank rows above the capitals and
// the box's height (0: from the glyphs), all growing with the size.
face_in_force stroked(const stroke_font* f, float unit_scale, float margin_per_size,
                      float height_per_size, int size) {
    const float n = static_cast<float>(size);
    const int margin = static_cast<int>(std::lround(margin_per_size * n));
    const int height = static_cast<int>(std::lround(height_per_size * n));
    return {face_kind::stroke, nullptr, f, unit_scale * n, 1, margin, 0, height};
}

face_in_force face_now() {
    const int size = size_now();
    switch (ts.font) {
    case 2:
        return small_face(size);
    case 5:
        return stroked(&fontdata_script, 0.36f, 1.0f, 0.0f, size);
    case 7:
        if (size == 1) {
            // 7 rows of digit ink from the eighth row down: a power raised
            // above the x-height of the panel's text, clear of the line 3
            // rows below its top.
            return fixed(&fontdata_fixed_6x10, 6, 0, 1);
        }
        // The panel's face: at size 3 digits of 17 rows from the tenth row
        // down, centred between the panel's frame lines, 3 rows below the
        // box top and 1.3 boxes apart. The box is 23 rows, so that six
        // rows fit the panel; descenders reach below it.
        return stroked(&fontdata_triplex_script, 0.254f, 3.0f, 23.0f / 3.0f, size);
    default:
        return {face_kind::console, nullptr, nullptr, 0.0f, size, 0, 0, 0};
    }
}

int round_px(float v) {
    return static_cast<int>(std::floor(v + 0.5f));
}

const stroke_glyph& glyph_of(const stroke_font& f, unsigned char ch) {
    // A character the font lacks advances like a space.
    int i = (ch >= FONT_FIRST_CHAR && ch <= FONT_LAST_CHAR) ? ch - FONT_FIRST_CHAR : 0;
    return f.glyphs[i];
}

int stroke_advance(const stroke_glyph& g, float scale) {
    return std::max(1, round_px(static_cast<float>(g.right - g.left) * scale));
}

// The advance of one character in the face in force.
int char_width(const face_in_force& face, unsigned char ch) {
    switch (face.kind) {
    case face_kind::console:
        return 8 * face.n;
    case face_kind::fixed:
        if (face.fixed->advances && ch >= FONT_FIRST_CHAR && ch <= FONT_LAST_CHAR) {
            return (face.fixed->advances[ch - FONT_FIRST_CHAR] + face.spacing) * face.n;
        }
        return (face.fixed->width + face.spacing) * face.n;
    default:
        return stroke_advance(glyph_of(*face.font, ch), face.scale);
    }
}

long long text_width(const face_in_force& face, const char* s) {
    long long w = 0;
    for (; s && *s; ++s) {
        w += char_width(face, static_cast<unsigned char>(*s));
    }
    return w;
}

int text_height(const face_in_force& face) {
    switch (face.kind) {
    case face_kind::console:
        return 8 * face.n;
    case face_kind::fixed:
        return (face.margin + face.fixed->height) * face.n;
    default:
        if (face.height > 0) {
            return face.height;
        }
        return face.margin +
               round_px(static_cast<float>(face.font->bottom - face.font->cap_top) * face.scale) +
               1;
    }
}

// One row of a bitmap glyph, its leftmost pixel in bit 15.
unsigned glyph_row(const face_in_force& face, unsigned char ch, int r) {
    if (face.kind == face_kind::console) {
        return static_cast<unsigned>(fontdata_bitmap[ch][r]) << 8;
    }
    if (ch < FONT_FIRST_CHAR || ch > FONT_LAST_CHAR) {
        return 0; // a character the face lacks is blank
    }
    const bitmap_face& f = *face.fixed;
    return f.rows[(ch - FONT_FIRST_CHAR) * f.height + r];
}

// Where a point of the text's box lands on the screen: u runs along the
// text, v down across it. Vertical text turns the box a quarter counter-
// clockwise so that it reads bottom to top, its top edge on the left.
struct placement {
    long long x0, y0; // the point given to outtextxy
    long long width;  // the whole text's width (for vertical text)
    long long height; // textheight
    bool vertical;
};

long long screen_x(const placement& p, long long u, long long v) {
    return p.vertical ? p.x0 - p.height + v : p.x0 + u;
}

long long screen_y(const placement& p, long long u, long long v) {
    return p.vertical ? p.y0 + p.width - 1 - u : p.y0 + v;
}

// Whether the part of the box from u_lo to u_hi along the text comes near
// the screen (so that its coordinates fit the pixel routines).
bool near_screen(const placement& p, long long u_lo, long long u_hi) {
    long long margin = 64;
    long long ax = screen_x(p, u_lo, 0), bx = screen_x(p, u_hi, p.height);
    long long ay = screen_y(p, u_lo, 0), by = screen_y(p, u_hi, p.height);
    return std::max(ax, bx) >= -margin && std::min(ax, bx) < SCREEN_WIDTH + margin &&
           std::max(ay, by) >= -margin && std::min(ay, by) < SCREEN_HEIGHT + margin;
}

// A bitmap glyph, each face pixel a block of n x n screen pixels, below the
// face's blank margin rows.
void draw_bitmap_char(const placement& p, long long pen, const face_in_force& face,
                      unsigned char ch, int color) {
    const int n = face.n;
    const int rows = face.kind == face_kind::console ? 8 : face.fixed->height;
    const int cols = face.kind == face_kind::console ? 8 : face.fixed->width;
    for (int r = 0; r < rows; ++r) {
        unsigned bits = glyph_row(face, ch, r);
        for (int c = 0; c < cols; ++c) {
            if (!(bits & (0x8000u >> c))) {
                continue;
            }
            long long u0 = pen + static_cast<long long>(c) * n, u1 = u0 + n - 1;
            long long v0 = static_cast<long long>(face.margin + r) * n, v1 = v0 + n - 1;
            long long xa = screen_x(p, u0, v0), xb = screen_x(p, u1, v1);
            long long ya = screen_y(p, u0, v0), yb = screen_y(p, u1, v1);
            graphics_fill(static_cast<int>(std::min(xa, xb)), static_cast<int>(std::min(ya, yb)),
                          static_cast<int>(std::max(xa, xb)), static_cast<int>(std::max(ya, yb)),
                          color);
        }
    }
}

void draw_stroke_char(const placement& p, long long pen, const face_in_force& face,
                      unsigned char ch, int color) {
    const stroke_font& f = *face.font;
    const stroke_glyph& g = glyph_of(f, ch);
    const float scale = face.scale;
    const signed char* pt = f.points + static_cast<std::ptrdiff_t>(2) * g.first;
    bool down = false;
    long long px = 0, py = 0;
    for (int i = 0; i < g.count; ++i, pt += 2) {
        if (pt[0] == FONT_PEN_UP) {
            down = false;
            continue;
        }
        long long u = pen + round_px(static_cast<float>(pt[0] - g.left) * scale);
        long long v = face.margin + round_px(static_cast<float>(pt[1] - f.cap_top) * scale);
        long long x = screen_x(p, u, v), y = screen_y(p, u, v);
        if (down) {
            graphics_thin_line(static_cast<int>(px), static_cast<int>(py), static_cast<int>(x),
                               static_cast<int>(y), color);
        } else if (i + 1 >= g.count || pt[2] == FONT_PEN_UP) {
            graphics_thin_line(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x),
                               static_cast<int>(y), color); // a stroke of one point: a dot
        }
        px = x;
        py = y;
        down = true;
    }
}

void draw_text(long long x, long long y, const char* s) {
    const face_in_force face = face_now();
    placement p{x, y, 0, text_height(face), ts.direction == 1};
    if (p.vertical) {
        p.width = text_width(face, s);
    }
    const bool strokes = face.kind == face_kind::stroke;
    int color = drawing_now().color;
    long long pen = 0;
    for (; *s; ++s) {
        auto ch = static_cast<unsigned char>(*s);
        int adv = char_width(face, ch);
        // Stroked glyphs may reach a little beyond their advance.
        long long reach = strokes ? p.height : 0;
        if (near_screen(p, pen - reach, pen + adv + reach)) {
            if (strokes) {
                draw_stroke_char(p, pen, face, ch, color);
            } else {
                draw_bitmap_char(p, pen, face, ch, color);
            }
        } else if (!p.vertical && p.x0 + pen > SCREEN_WIDTH) {
            break; // the rest lies further right
        }
        pen += adv;
    }
}

int clamp_int(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

void text_reset() {
    ts = text_state{};
}

void outtextxy(int x, int y, const char* textstring) {
    graphics_require_open();
    if (textstring) {
        draw_text(x, y, textstring);
    }
}

void outtext(const char* textstring) {
    graphics_require_open();
    if (!textstring) {
        return;
    }
    draw_text(getx(), gety(), textstring);
    long long w = textwidth(textstring);
    if (ts.direction == 1) {
        moveto(getx(), clamp_int(gety() - w)); // vertical text goes on upward
    } else {
        moveto(clamp_int(getx() + w), gety());
    }
}

void settextstyle(int font, int direction, int charsize) {
    ts.font = font;
    ts.direction = direction;
    ts.charsize = charsize;
}

void gettextsettings(textsettingstype* texttypeinfo) {
    if (!texttypeinfo) {
        return;
    }
    texttypeinfo->font = ts.font;
    texttypeinfo->direction = ts.direction;
    texttypeinfo->charsize = ts.charsize;
    texttypeinfo->horiz = 0;
    texttypeinfo->vert = 2;
}

int textwidth(const char* textstring) {
    return clamp_int(text_width(face_now(), textstring));
}

int textheight(const char*) {
    return text_height(face_now());
}
