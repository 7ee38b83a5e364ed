// The coefficients of one equation, shared by the parser, the plotter and the
// dialogs that solve or tabulate it.
#pragma once

// The coefficients of y = a * x^pow + b * x + c.
struct values {
    float a;
    float pow;
    float b;
    float c;
};
