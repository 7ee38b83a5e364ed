// The values table dialog.
#pragma once

void print_values_procedure();
