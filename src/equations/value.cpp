// The value of an equation at x.
#include <cmath>

#include "equations/parser.h"

float equation_value(values vals, double x) {
    double sum = static_cast<double>(vals.a) * std::pow(x, static_cast<double>(vals.pow)) +
                 static_cast<double>(vals.b) * x + static_cast<double>(vals.c);
    return static_cast<float>(sum);
}
