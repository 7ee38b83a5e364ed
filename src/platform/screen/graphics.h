// The graphics layer: an indexed 640 x 480 screen of colour numbers 0 to 15.
// Every operation is plain memory work on that screen; the device (the SDL
// window, the web page or the in-memory headless screen) shows it from the
// console calls.
#pragma once

// The colours of the 16-colour palette by name.
enum palette_colour {
    BLACK = 0,
    BLUE = 1,
    GREEN = 2,
    CYAN = 3,
    RED = 4,
    MAGENTA = 5,
    BROWN = 6,
    LIGHT_GREY = 7,
    DARK_GREY = 8,
    LIGHT_BLUE = 9,
    LIGHT_GREEN = 10,
    LIGHT_CYAN = 11,
    LIGHT_RED = 12,
    LIGHT_MAGENTA = 13,
    YELLOW = 14,
    WHITE = 15,
};

// A colour with a number of its own in high contrast: `normal` in the normal
// mode, `high` in high contrast. Any drawing colour can be given this way;
// a plain colour number is the same colour in both modes, shown in the
// mode's palette.
constexpr int contrast_pair(int normal, int high) {
    return 256 + normal + 16 * high;
}
// A ground that high contrast turns black, behind which every colour of its
// palette stands out.
constexpr int ground_colour(int normal) {
    return contrast_pair(normal, 0);
}
// A shadow or a decoration that high contrast leaves out: drawn there in
// black, on its black grounds, so that nothing stands beside a text.
constexpr int shadow_colour(int normal) {
    return contrast_pair(normal, 0);
}

// High contrast: the screen is shown in a palette whose every colour stands
// 4.5 : 1 or more against black, with the colours drawn as contrast pairs
// taking their own numbers. Both modes' pictures are kept as drawing
// happens, so switching shows the other at once and switching back gives
// the screen exactly as it was.
bool high_contrast();
void set_high_contrast(bool on);
// Switches to the other mode and returns the sentence that says so.
const char* high_contrast_switch();
// The colour, black or white in each mode, that stands out most from the
// pixel at (x, y) as shown in that mode.
int contrasting_colour(int x, int y);

// Text settings as gettextsettings reports them.
struct textsettingstype {
    int font;      // 0 bitmap 8x8, 2 small, 5 script, 7 triplex script
    int direction; // 0 horizontal, 1 vertical (reads bottom to top)
    int charsize;  // size multiplier as given to settextstyle
    int horiz;     // justification, always left (0)
    int vert;      // justification, always top (2)
};

// Opens the graphics mode. On failure the layer stays closed and the next
// drawing operation ends the program with the "Graphics error" text and
// status 255.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
void closegraph();

void cleardevice();
void setbkcolor(int color);
void setcolor(int color);
int getcolor();
int getmaxcolor();
int getmaxx();
int getmaxy();

void setlinestyle(int linestyle, unsigned upattern, int thickness);
void setfillstyle(int pattern, int color);

void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);
void circle(int x, int y, int radius);
void floodfill(int x, int y, int border);
void putpixel(int x, int y, int color);
int getpixel(int x, int y); // stored colour number; 0 outside the screen

void moveto(int x, int y);
int getx();
int gety();

void outtext(const char* textstring);
void outtextxy(int x, int y, const char* textstring);
void settextstyle(int font, int direction, int charsize);
void gettextsettings(textsettingstype* texttypeinfo);
int textwidth(const char* textstring);
int textheight(const char* textstring);

// A saved rectangle: its width, height and pixels.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

// Heap buffers for saved screen rectangles. Returns nullptr when the heap
// cannot supply one, and always while image_alloc_fail(true) holds.
void* image_alloc(unsigned size);
void image_free(void* bitmap);
// Makes every image_alloc fail from now on (true) or ask the heap again
// (false): the replay tool's --fail-alloc and the tests' way to show what
// the dialogs do without memory.
void image_alloc_fail(bool fail);
