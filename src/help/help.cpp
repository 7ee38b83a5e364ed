// Placeholder until this module is written.
#include "help/help.h"

void help_procedure() {}
