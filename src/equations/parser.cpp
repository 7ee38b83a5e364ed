// Placeholder until this module is written.
#include "equations/parser.h"

values get_values(const char*) { return values{0.0f, 1.0f, 0.0f, 0.0f}; }
