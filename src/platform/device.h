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
// True when heap requests for saved screen rectangles must fail.
bool device_image_alloc_fails();

// --- provided by the graphics core, called by the device ---

enum { SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480 };

// The stored colour numbers, SCREEN_WIDTH * SCREEN_HEIGHT bytes, rows from
// the top. Colour 0 is shown in the background colour.
const unsigned char* screen_pixels();
int screen_background();
// Grows on every drawing call that can change the screen and on every change
// of the background colour. The devices present from the record of changed
// rows below; the count tells anyone that nothing was drawn at all.
unsigned screen_generation();
// Rows whose pixels, as shown, changed since the last call: sets changed[y]
// to 1 for each such row and 0 for the others, and starts a fresh record.
// Returns false, leaving `changed` alone, when no row changed. Drawing that
// writes the colours already there changes no row; a new background colour
// changes them all. Kept as drawing happens, so asking costs no look at the
// pixels.
bool screen_take_changed_rows(unsigned char changed[SCREEN_HEIGHT]);
// The standard 16-colour palette as 0xRRGGBB.
unsigned palette_rgb(int color);
