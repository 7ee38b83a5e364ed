// The root finder and its dialog.
#include "dialogs/roots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dialogs/save_under.h"
#include "equations/panel.h"
#include "equations/parser.h"
#include "equations/slots.h"
#include "platform/devices/console.h"
#include "platform/devices/keys.h"
#include "platform/screen/graphics.h"
#include "shell/status.h"

namespace {

// Solves a stored equation for its roots and shows the outcome in a modal box. root_procedure has
// a slot chosen and its text parsed, get_roots turns the coefficients into a status with two
// floats, and draw_roots has root_message word that result before it draws. Drawing follows a
// fixed order: measure the text, save the screen beneath, paint, wait for a key, restore.
constexpr box roots_box{{200.0f, 200.0f}, {450.0f, 230.0f}};

// Stores a root as a float, with a zero always positive.
float stored_root(long double r) {
    // The zero test comes after narrowing, so a tiny negative that rounds to -0 is caught too. For
    // x2 the second root works out as -0, which %.6g would print as "-0".
    float f = float(r);
    return f == 0.0f ? 0.0f : f;
}

} // namespace

// Worked example: 2x2+3x-5 gives qa 2, qb 3, qc -5, so d = 9 + 40 = 49, s = 7 and the roots are 1
// and -2.5.
root_result get_roots(values vals) {
    // Bring the equation to qa * x^2 + qb * x + qc by its exponent.
    long double qa = 0, qb = 0, qc = vals.c;
    if (vals.pow == 2.0f) {
        qa = vals.a;
        qb = vals.b;
    } else if (vals.pow == 1.0f) {
        // Both terms are linear here, so they add up: 2x1+3x becomes 5x, and opposite coefficients
        // cancel to 0.
        qb = (long double)vals.a + vals.b;
    } else if (vals.pow == 0.0f) {
        // x^0 counts as 1, so a joins the constant.
        qb = vals.b;
        qc = (long double)vals.a + vals.c;
    } else {
        return {roots_refused, 0.0f, 0.0f};
    }
    // Must come before the divisions: past this point qb is non-zero whenever qa is zero.
    if (qa == 0 && qb == 0) {
        return {qc == 0 ? roots_every_x : roots_none, 0.0f, 0.0f};
    }
    const long double d = qb * qb - (4 * qa) * qc;
    if (d < 0) {
        return {roots_imaginary, 0.0f, 0.0f};
    }
    // A line, also reached with exponent 2 when a is 0; dividing by 2 * qa would fail.
    if (qa == 0) {
        const float r = stored_root(-qc / qb);
        return {roots_found, r, r};
    }
    const long double s = std::sqrt(double(d));
    return {roots_found, stored_root((-qb + s) / (2 * qa)), stored_root((-qb - s) / (2 * qa))};
}

root_texts root_message(root_result root) {
    root_texts t{};
    const char* fixed = nullptr;
    switch (root.status) {
    case roots_imaginary:
        t.status_line = "This equation has no roots. The root is imaginary.";
        fixed = "There is no root.";
        break;
    case roots_refused:
        t.status_line = "Cannot find the root(s) because this equation is not quadratic or linear.";
        fixed = "Can't find root.";
        break;
    case roots_empty_slot:
        t.status_line = "You selected a field that has no equation entered.";
        fixed = "ERROR: no equation entered";
        break;
    case roots_none:
        t.status_line = "This equation has no roots. Its line never meets the x axis.";
        fixed = "There is no root.";
        break;
    case roots_every_x:
        t.status_line = "Every x is a root of this equation: its line is the x axis.";
        fixed = "Every x is a root.";
        break;
    case roots_found:
        // Compares the stored floats, so two roots that round to the same float are reported as
        // one.
        if (root.first == root.second) {
            t.status_line = "This equation has one root.";
            std::snprintf(t.dialog, sizeof t.dialog, "x = %.6g", double(root.first));
        } else {
            t.status_line = "This equation has two roots.";
            // The longest number, such as -1.23457e-05, takes 12 characters, so the text needs at
            // most 36 plus the terminator and fits dialog[40].
            std::snprintf(t.dialog, sizeof t.dialog, "x = %.6g or x = %.6g", double(root.first),
                          double(root.second));
        }
        break;
    }
    if (fixed != nullptr) {
        std::snprintf(t.dialog, sizeof t.dialog, "%s", fixed);
    }
    return t;
}

void draw_roots(root_result root, int eqnum) {
    const int bright = slot_bright(eqnum), dark = slot_dark(eqnum);
    const int left = px(roots_box.top.x), top = px(roots_box.top.y);
    const int right = px(roots_box.bot.x), bottom = px(roots_box.bot.y);
    const root_texts t = root_message(root);

    // The text is centred on the box's centre whatever its length; save the
    // union of the box and the text so nothing of the dialog stays behind.
    const int cx = left + std::abs(right - left) / 2;
    const int cy = top + std::abs(bottom - top) / 2;
    // Set before measuring, so that the width and height belong to the style the text is drawn in.
    settextstyle(0, 0, 0);
    const int tw = textwidth(t.dialog), th = textheight(t.dialog);
    const int tx = cx - tw / 2, ty = cy - th / 2;
    // A text 296 pixels wide, centred on x = 325, starts at 177, left of the box's edge at 200.
    const int save_left = std::min(left, tx), save_top = std::min(top, ty);
    // Corners are inclusive, hence the - 1.
    const int save_right = std::max(right, tx + tw - 1);
    const int save_bottom = std::max(bottom, ty + th - 1);

    void* backimage = save_under(save_left, save_top, save_right, save_bottom);
    if (backimage == nullptr) {
        std::exit(1); // no memory for the save: end at once, graphics left open
    }

    setfillstyle(1, ground_colour(dark));
    bar(left, top, right, bottom);
    setcolor(bright);
    setlinestyle(1, 0, 3);
    // The line is three pixels thick, so an inset of 2 keeps it inside the filled bar.
    rectangle(left + 2, top + 2, right - 2, bottom - 2);

    quick_help(t.status_line);
    setcolor(bright);
    settextstyle(0, 0, 0);
    outtextxy(tx, ty, t.dialog);
    describe_dialog(t.dialog);

    getch(); // any key; an extended key's scan code stays queued

    restore_under(save_left, save_top, backimage);
    describe_dialog("");
}

void root_procedure() {
    quick_help("Select an equation, then press ENTER to see its Root(s)");
    const int eqnum = select_equations();
    // Escape comes back in place of a slot number and must be ruled out before eqnum is used as an
    // index.
    if (eqnum == KEY_ESC) {
        return;
    }
    const char* text = equations(eqnum);
    const values vals = get_values(text);
    root_result root{roots_empty_slot, 0.0f, 0.0f};
    // An empty slot keeps the preset status, so its parsed values are never solved.
    if (text[0] != '\0') {
        root = get_roots(vals);
    }
    draw_roots(root, eqnum);
}
