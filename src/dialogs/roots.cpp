// Placeholder until this module is written.
#include "dialogs/roots.h"

void root_procedure() {}
