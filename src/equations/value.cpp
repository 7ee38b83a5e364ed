// The value of an equation at x, and the text of a number.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "equations/parser.h"

// The sum is formed in double and narrowed to float once, at the end.
float equation_value(values vals, double x) {
    double sum = static_cast<double>(vals.a) * std::pow(x, static_cast<double>(vals.pow)) +
                 static_cast<double>(vals.b) * x + static_cast<double>(vals.c);
    return static_cast<float>(sum);
}

void number_text(float v, char (&text)[NUMBER_TEXT_SIZE]) {
    // The sign bit also tells a negative NaN, which v < 0 would miss.
    const bool negative = std::signbit(v);
    if (std::isinf(v)) {
        std::strcpy(text, negative ? "-INF" : "+INF");
    } else if (std::isnan(v)) {
        std::strcpy(text, negative ? "-NAN" : "+NAN");
    } else {
        // Four significant digits: 0.123456 gives 0.1235, 123456 gives 1.235e+05.
        std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
    }
}
