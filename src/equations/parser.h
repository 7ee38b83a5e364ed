// Turning an equation text such as 2x2+3x-5 into its coefficients.
#pragma once

#include "equations/coefficients.h"

values get_values(const char* put);

// a * x^pow + b * x + c with the power in double precision, the sum in
// double, rounded to a float.
float equation_value(values vals, double x);

// The text of one number: the %.4g form, or +INF, -INF, +NAN, -NAN after the
// sign bit. The longest text has 10 characters.
enum { NUMBER_TEXT_SIZE = 15 };
void number_text(float v, char (&text)[NUMBER_TEXT_SIZE]);
