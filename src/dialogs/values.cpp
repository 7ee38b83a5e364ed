// Placeholder until this module is written.
#include "dialogs/values.h"

void print_values_procedure() {}
