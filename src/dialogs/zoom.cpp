// Placeholder until this module is written.
#include "dialogs/zoom.h"

short zoom_procedure(short zoom, coord) { return zoom; }
