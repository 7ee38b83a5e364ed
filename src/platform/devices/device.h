// The seam between the graphics core and the device that shows it. Exactly
// one device is linked into a program: the SDL window (sdl/), the headless
// device (headless/) or the web page (web/, in the emscripten build).
//
// Each call of the seam (this file, console.h, speech.h) and what each
// device does with it:
//
// call                  window (sdl/)            page (web/)              headless
// --------------------  -----------------------  -----------------------  -----------------------
// device_open           opens the window, the    sizes the canvas; fails  nothing to open: always
//                       speaker and the wait;    without one              succeeds
//                       fails without a display
// device_close          closes them              stops the tone, shows    nothing to close; the
//                                                the last picture         pixels stay for a dump
// device_whole_factors  scales by whole factors  ignored: the page always ignored: no picture
//                                                fills its canvas         of its own
// getch                 shows the screen, waits  shows the screen, waits  the script's next key,
//                       on the display for a     for the page's next      the clock moved to when
//                       key; Esc when closed     key; Esc when closed     it is due
// kbhit                 shows the screen, sleeps shows the screen, sleeps whether the next key
//                       as kbhit_quiet allows    as kbhit_quiet allows    is due; 1 ms passes
// kbhit_quiet           how long the next kbhit  how long the next kbhit  checked only: the clock
//                       may sleep                may sleep                moves by polls
// gettime               the local time of day    the page's time of day   the virtual clock
// delay                 shows the screen, sleeps shows the screen, sleeps moves the clock on
// sound, nosound        SDL audio, the change    WebAudio, the tone as    records the tone and
//                       timed to the delay's end long as the delays asked its length
// beep (console.h)      sound, delay, nosound on every device alike
// announce              speaks it after --speak  the page's live region   keeps the last ones
// describe_dialog,      ignored: shown on the    the page's text for the  keeps the last one
// describe_values       screen only              screen reader
// speech_on             connects to speech-      ignored: the browser's   ignored: nothing speaks
//                       dispatcher               screen reader reads
//
// The calls below the line "provided by the graphics core" go the other way:
// every device takes the changed blocks of the screen and their colours
// from the core when it shows the screen; the headless device only reads
// the record of changes, to check the kbhit_quiet hints.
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
// The normal mode's colour numbers, whichever mode is shown, and the colour
// number the normal mode shows a stored colour in (colour 0 in the
// background colour): the picture for paper is made from them.
const unsigned char* normal_pixels();
int normal_shown_colour(int color);
// The 16-colour palette of the mode shown as 0xRRGGBB: the standard one,
// or high contrast's.
unsigned palette_rgb(int color);
unsigned normal_palette_rgb(int color);
unsigned high_palette_rgb(int color);
// The colours of the picture for paper as 0xRRGGBB: white for black,
// black for white and for the dots' red, mid grey for the grid's light grey,
// and for each bright colour of an equation a dark one of its hue that
// stands at least 4.5 : 1 against white.
unsigned paper_rgb(int color);
