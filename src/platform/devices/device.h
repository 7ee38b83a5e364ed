// The seam between the graphics core and the device that shows it. Exactly
// one device is linked into a program: the SDL window (sdl/), the headless
// device (headless/) or the web page (web/, in the emscripten build).
#pragma once

// --- provided by the device, called by the graphics core ---

// Opens the display. On failure writes a short reason into `reason`
// (zero-terminated, at most reason_size bytes) and returns false.
bool device_open(char* reason, int reason_size);
// Closes the display. The graphics core keeps its pixels, so the last
// picture stays readable (the replay tool dumps it after the program ends).
void device_close();
// Shows the screen only at whole scale factors instead of filling the
// display (the default); may be called before device_open. Devices that
// show no picture of their own ignore it.
void device_whole_factors(bool whole);

// --- provided by the graphics core, called by the device ---

enum { SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480 };

// The colour numbers of the mode shown, SCREEN_WIDTH * SCREEN_HEIGHT bytes,
// rows from the top, shown in the colours shown_colour gives.
const unsigned char* screen_pixels();
// The record of what changed is kept per row in blocks of SCREEN_BLOCK
// columns: bit b of a row's mask stands for columns SCREEN_BLOCK * b to
// SCREEN_BLOCK * (b + 1) - 1.
enum { SCREEN_BLOCK = 32, SCREEN_BLOCKS = SCREEN_WIDTH / SCREEN_BLOCK };
using screen_blocks = unsigned;
constexpr screen_blocks screen_all_blocks = (screen_blocks{1} << SCREEN_BLOCKS) - 1;
static_assert(static_cast<int>(SCREEN_WIDTH) % static_cast<int>(SCREEN_BLOCK) == 0 &&
              SCREEN_BLOCKS < 8 * sizeof(screen_blocks));
// The blocks whose pixels, as shown, changed since the last take: sets
// changed[y] to the mask of row y, and starts a fresh record. Returns false,
// leaving `changed` alone, when nothing changed. Drawing that writes the
// colours already there changes nothing; a new background colour changes
// every block. Kept as drawing happens, so asking costs no look at the
// pixels.
bool screen_take_changed_blocks(screen_blocks changed[SCREEN_HEIGHT]);
// The same record by whole rows: changed[y] is 1 where any block of row y
// changed and 0 elsewhere. Takes the record as the call above does.
bool screen_take_changed_rows(unsigned char changed[SCREEN_HEIGHT]);
// The colour number a stored colour is shown in: colour 0 in the background
// colour (black in high contrast), every other as itself. Every way of showing the screen (window,
// page, PNG) goes through it.
int shown_colour(int color);
// The 16-colour palette of the mode shown as 0xRRGGBB: the standard one,
// or high contrast's.
unsigned palette_rgb(int color);
unsigned normal_palette_rgb(int color);
unsigned high_palette_rgb(int color);
