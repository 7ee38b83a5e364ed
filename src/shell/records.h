// Plain records shared by every part of the program.
#pragma once

// A point in screen pixels (x to the right, y downward).
struct coord {
    float x;
    float y;
};

// A rectangle given by its upper-left and lower-right corners.
struct box {
    coord top;
    coord bot;
};

// The coefficients of y = a * x^pow + b * x + c.
struct values {
    float a;
    float pow;
    float b;
    float c;
};
