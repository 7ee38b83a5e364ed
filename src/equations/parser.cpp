// The equation parser: one left-to-right scan of the text that collects runs
// of digits and points (with an optional leading "-") and assigns each run to
// a, pow, b or c by the characters around it.
#include "equations/parser.h"

#include <charconv>
#include <cstdlib>

#include "equations/slots.h"

namespace {

// The number buffer, as long as a slot, so that any run of a slot's text and
// the "1" added before a bare "x" always fit.
struct number_buffer {
    char buf[SLOT_SIZE];
    int bufn;
};

void empty_buffer(number_buffer& nb) {
    nb.bufn = 0;
    nb.buf[0] = '\0';
}

void append(number_buffer& nb, char ch) {
    // Only a text longer than a slot could fill the buffer; its extra
    // characters are dropped rather than written past the end.
    if (nb.bufn < SLOT_SIZE - 1) {
        nb.buf[nb.bufn++] = ch;
        nb.buf[nb.bufn] = '\0';
    }
}

bool is_digit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The run read as a decimal up to the first character that cannot continue
// it (a second point); an empty run, "-", "." or "-." read as 0. The run
// holds only digits, points and a leading "-", so no exponent, hex or
// infinity can be read.
float run_value(const number_buffer& nb) {
    double value = 0.0;
#if defined(__cpp_lib_to_chars)
    std::from_chars(nb.buf, nb.buf + nb.bufn, value);
#else
    // A library without from_chars for floating point (emscripten's): strtod
    // reads the same runs the same way, as the program never leaves the "C"
    // locale, and the run is zero-terminated.
    value = std::strtod(nb.buf, nullptr);
#endif
    return static_cast<float>(value);
}

bool is_class(char ch) {
    return is_digit(ch) || ch == '.' || ch == '-' || ch == '+' || ch == 'x';
}

// The buffer's run as the coefficient of the "x" at putn: of the power
// term when a digit follows the "x", else of the linear term. Steps over
// the "x".
void take_coefficient(values& vals, number_buffer& nb, const char* put, long& putn) {
    if (is_digit(put[putn + 1])) {
        vals.a = run_value(nb);
    } else {
        vals.b = run_value(nb);
    }
    empty_buffer(nb);
    ++putn;
}

// A run that ends in a digit, just collected up to putn: the power when it
// directly follows an "x" and starts with a digit, else the coefficient of
// an "x" right after it, else the constant.
void place_run(values& vals, number_buffer& nb, const char* put, long& putn) {
    // The position before the run is at least -1 (the run never holds more
    // characters than the scan has passed).
    long before = putn - nb.bufn - 1;
    if (before >= 0 && put[before] == 'x' && is_digit(nb.buf[0])) {
        vals.pow = run_value(nb);
        empty_buffer(nb);
    }
    if (put[putn] == 'x') {
        take_coefficient(vals, nb, put, putn);
    }
    if (nb.bufn > 0) {
        vals.c = run_value(nb);
        empty_buffer(nb);
    }
}

} // namespace

values get_values(const char* put) {
    values vals{0.0f, 1.0f, 0.0f, 0.0f};
    number_buffer nb;
    empty_buffer(nb);
    long putn = 0;

    while (put[putn] != '\0') {
        // "+" separates terms; characters the entry never admits are
        // stepped over the same way. A held run stays in the buffer.
        if (put[putn] == '+' || !is_class(put[putn])) {
            ++putn;
            continue;
        }

        // A "-" that meets a run still held drops that run and starts a new
        // one, so the scan always moves on.
        if (put[putn] == '-' && nb.bufn > 0) {
            empty_buffer(nb);
        }

        // Collect a run: digits and points, with "-" only as its first
        // character.
        while (is_digit(put[putn]) || put[putn] == '.' || (put[putn] == '-' && nb.bufn == 0)) {
            append(nb, put[putn]);
            ++putn;
        }

        if (nb.bufn > 0 && is_digit(nb.buf[nb.bufn - 1])) {
            place_run(vals, nb, put, putn);
        }

        // An "x" with no number before it (or a lone "-", or a run ending in
        // a point) takes the coefficient the buffer gives with a "1" added.
        if (put[putn] == 'x') {
            append(nb, '1');
            take_coefficient(vals, nb, put, putn);
        }
    }
    return vals;
}
