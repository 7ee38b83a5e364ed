// The zoom dialog.
#pragma once

#include "shell/records.h"

// Returns the zoom in force after the dialog.
short zoom_procedure(short zoom, coord mid);
