// The text part of the graphics layer: the 8 x 8 bitmap font and the three
// stroked fonts, horizontal and vertical, placed by the upper-left corner of
// the text's box.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "platform/device.h"
#include "platform/fontgen/fontdata.h"
#include "platform/graphics.h"
#include "platform/graphics_internal.h"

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

// The font in force: a stroked font with its pixels per font unit at the
// size in force, or no stroked font for the bitmap font. The scales per size
// keep the layouts that use these fonts within their room (see the text
// tests).
struct stroke_face {
    const stroke_font* font;
    float scale;
};

stroke_face face_now() {
    const float n = static_cast<float>(size_now());
    switch (ts.font) {
    case 2:
        return {&fontdata_small, 0.075f * n};
    case 5:
        return {&fontdata_script, 0.36f * n};
    case 7:
        return {&fontdata_triplex_script, 0.22f * n};
    default:
        return {nullptr, 0.0f};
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

// The advance of one character in the font and size in force.
int char_width(stroke_face face, unsigned char ch) {
    if (!face.font) {
        return 8 * size_now();
    }
    return stroke_advance(glyph_of(*face.font, ch), face.scale);
}

long long text_width(stroke_face face, const char* s) {
    long long w = 0;
    for (; s && *s; ++s) {
        w += char_width(face, static_cast<unsigned char>(*s));
    }
    return w;
}

int text_height(stroke_face face) {
    if (!face.font) {
        return 8 * size_now();
    }
    return round_px(static_cast<float>(face.font->bottom - face.font->cap_top) * face.scale) + 1;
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

void draw_bitmap_char(const placement& p, long long pen, unsigned char ch, int n, int color) {
    const unsigned char* rows = fontdata_bitmap[ch];
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            if (!(rows[r] & (0x80 >> c))) {
                continue;
            }
            long long u0 = pen + static_cast<long long>(c) * n, u1 = u0 + n - 1;
            long long v0 = static_cast<long long>(r) * n, v1 = v0 + n - 1;
            long long xa = screen_x(p, u0, v0), xb = screen_x(p, u1, v1);
            long long ya = screen_y(p, u0, v0), yb = screen_y(p, u1, v1);
            graphics_fill(static_cast<int>(std::min(xa, xb)), static_cast<int>(std::min(ya, yb)),
                          static_cast<int>(std::max(xa, xb)), static_cast<int>(std::max(ya, yb)),
                          color);
        }
    }
}

void draw_stroke_char(const placement& p, long long pen, const stroke_font& f,
                      const stroke_glyph& g, float scale, int color) {
    const signed char* pt = f.points + static_cast<std::ptrdiff_t>(2) * g.first;
    bool down = false;
    long long px = 0, py = 0;
    for (int i = 0; i < g.count; ++i, pt += 2) {
        if (pt[0] == FONT_PEN_UP) {
            down = false;
            continue;
        }
        long long u = pen + round_px(static_cast<float>(pt[0] - g.left) * scale);
        long long v = round_px(static_cast<float>(pt[1] - f.cap_top) * scale);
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
    stroke_face face = face_now();
    placement p{x, y, 0, text_height(face), ts.direction == 1};
    if (p.vertical) {
        p.width = text_width(face, s);
    }
    int color = getcolor();
    long long pen = 0;
    for (; *s; ++s) {
        auto ch = static_cast<unsigned char>(*s);
        int adv = char_width(face, ch);
        // Stroked glyphs may reach a little beyond their advance.
        long long reach = face.font ? p.height : 0;
        if (near_screen(p, pen - reach, pen + adv + reach)) {
            if (face.font) {
                draw_stroke_char(p, pen, *face.font, glyph_of(*face.font, ch), face.scale, color);
            } else {
                draw_bitmap_char(p, pen, ch, size_now(), color);
            }
        } else if (!p.vertical && p.x0 + pen > SCREEN_WIDTH) {
            break; // the rest lies further right
        }
        pen += adv;
    }
    graphics_touch();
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
