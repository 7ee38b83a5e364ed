// The graphic text entry: admitted and refused keys, the exponent size rule,
// erasing, the blinking cursor and the status-line hints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "equations/entry.h"
#include "equations/panel.h"
#include "equations/slots.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"
#include "support/panel.h"
#include "support/screens.h"

namespace {

// The main screen's panel with empty slots, as the screen build leaves it.
void prepare() {
    clear_slots();
    build_panel(status_bar::drawn);
}

// A slot's row drawn by hand: the labels, then the slot's text with "^"
// marking the next character as small.
picture reference(int slot, const char* marked) {
    // Opening the screen again discards what was on it, so a caller must take its picture of the
    // entry's result before asking for a reference. The finished drawing stays on the screen, and
    // the cursor tests add an underscore to it.
    open_screen();
    drawYs();
    draw_marked_text(slot, marked);
    return shown_screen();
}

// Runs the entry on slot 0 from `start` with `keys` (which end in Enter).
void run_entry(const char* start, const std::string& keys) {
    // The copy has no length check, so the starting text must fit the slot with its terminator.
    std::strcpy(equations(0), start);
    // The keys have to be loaded before the entry starts, because it reads them as it runs.
    // Without the closing Enter the script would run out and the call would leave by
    // headless_script_end instead of returning.
    load_keys(keys);
    // The slot itself is the buffer being edited, so the result is read back from equations(0).
    get_draw_equations(0, equations(0));
}

// One refused byte gives one of these. An arrow or function key arrives as two bytes, both
// refused, so its cases below expect two tones.
constexpr tone refused{600, 50};

// The keys leave out the closing Enter, which the loop adds. The tones are listed in the order
// they sound, and an empty list means that nothing was refused.
struct key_case {
    const char* start;
    const char* keys;
    const char* text;
    std::vector<tone> tones;
};

class Entry : public ::testing::Test {
  protected:
    void SetUp() override {
        prepare();
    }
};

TEST_F(Entry, KeysChangeTheTextOrBeep) {
    // A text holds at most 13 characters: after twelve digits the x still fits and the 5 is
    // refused. Backspace on an empty text is silent, and a refused key leaves the text alone, so
    // a<Bksp> after 5 removes the 5.
    const key_case cases[] = {
        {"", "0123456789", "0123456789", {}},
        {"", "x-+.", "x-+.", {}},
        {"2x", "2+3x-5", "2x2+3x-5", {}},
        {"", "X", "", {refused}},
        {"", "a", "", {refused}},
        {"", "y", "", {refused}},
        {"", "<Space>", "", {refused}},
        {"", "*", "", {refused}},
        {"", "^", "", {refused}},
        {"", "<Esc>", "", {refused}},
        {"", "<Tab>", "", {refused}},
        {"1", "<Up>", "1", {refused, refused}},
        {"1", "<Right>", "1", {refused, refused}},
        {"1", "<F5>", "1", {refused, refused}},
        {"1234567890123", "4", "1234567890123", {refused}},
        {"123456789012", "x5", "123456789012x", {refused}},
        {"", "<Bksp>", "", {}},
        {"x2+1", "<Bksp><Bksp><Bksp><Bksp><Bksp>", "", {}},
        {"x2", "<Bksp>3", "x3", {}},
        {"", "", "", {}},
        {"5", "a<Bksp>", "", {refused}},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(std::string("start \"") + c.start + "\" keys " + c.keys);
        prepare();
        run_entry(c.start, std::string(c.keys) + "<Enter>");
        EXPECT_STREQ(equations(0), c.text);
        EXPECT_EQ(recorded_tones(), c.tones);
    }
}

// From 12, eleven more digits fill the 13 places and the remaining six are refused. Two Backspaces
// leave 12345678901, xx fills the text again, and the last three keys are refused.
TEST_F(Entry, TextStaysInsideItsSlot) {
    char* slot = equations(0);
    std::strcpy(slot, "12");
    // The text 12 ends with its terminator at index 2, so the marker bytes start at 3 and cover
    // the rest of the slot.
    std::memset(slot + 3, '#', SLOT_SIZE - 3);
    // The neighbouring slot holds a known text, so that a write running beyond slot 0 would show
    // there too.
    std::strcpy(equations(1), "x2-1");
    load_keys("34567890123456789<Bksp><Bksp>xx-+.<Enter>");
    get_draw_equations(0, slot);
    EXPECT_STREQ(slot, "12345678901xx");
    // The longest text may use the bytes up to EQUATION_MAX, terminator included; the markers
    // after them must survive.
    for (int i = EQUATION_MAX + 1; i < SLOT_SIZE; ++i) {
        EXPECT_EQ(slot[i], '#') << "byte " << i;
    }
    EXPECT_STREQ(equations(1), "x2-1");
}

TEST_F(Entry, PowerIsSmallAndBackspaceLeavesNothing) {
    // The second member uses the caret notation of reference(). In the last case two Backspaces
    // cut x1.5 to x1, and the plus then ends the power, so +1 is large again.
    struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"x23", "x^2^3"},
        {"x23<Bksp><Bksp>", "x"},
        {"x2<Bksp>", "x"},
        {"2x2+x10", "2x^2+x^1^0"},
        {"x23<Bksp><Bksp><Bksp>", ""},
        {"x12", "x^1^2"},
        {"x1.5", "x^1^.^5"},
        {"x0.5", "x^0^.^5"},
        {"2x10+3x", "2x^1^0+3x"},
        {"x2.25-1", "x^2^.^2^5-1"},
        {"x1.5<Bksp><Bksp>+1", "x^1+1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        prepare();
        run_entry("", std::string(c.keys) + "<Enter>");
        // Taken first, since reference() draws over the screen. As the reference never held the
        // erased characters, any pixels Backspace left behind make the masks differ.
        picture typed = shown_screen();
        picture want = reference(0, c.shown);
        EXPECT_EQ(line_mask(typed, 0, 14), line_mask(want, 0, 14));
    }
}

TEST_F(Entry, CursorAfterAPowerIsSmall) {
    // The cursor takes the size of the place where it stands: 1 while the text ends inside a
    // power, 3 once something such as the minus in x2.25-1 has ended it.
    struct {
        const char* text;
        const char* shown;
        int cursor_size;
    } cases[] = {
        {"x12", "x^1^2", 1},           {"x1.5", "x^1^.^5", 1}, {"x0.", "x^0^.", 1},
        {"x2.25-1", "x^2^.^2^5-1", 3}, {"2x", "2x", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        prepare();
        std::strcpy(equations(0), c.text);
        print_all_equations();
        headless_set_settle(50); // within the cursor's visible phase
        // With no key to read, the entry waits with its cursor blinking until the settle time runs
        // out. The exception then leaves the screen as it was at that moment.
        load_keys("");
        EXPECT_THROW(get_draw_equations(0, equations(0)), headless_script_end);
        // The settle time is a setting of the device and outlives this case, so it is changed back
        // before more keys are run.
        headless_set_settle(500);
        picture got = shown_screen();

        picture want = reference(0, c.shown);
        int x = panel_text_x();
        // Finds the pen position by adding up character widths, each measured in its own size. For
        // x^1^2 that is x at size 3, then 1 and 2 at size 1; the carets are skipped and add no
        // width.
        for (const char* p = c.shown; *p != '\0'; ++p) {
            const bool small = *p == '^';
            p += small ? 1 : 0;
            settextstyle(7, 0, small ? 1 : 3);
            const char one[2] = {*p, '\0'};
            x += textwidth(one);
        }
        const int y = panel_row_y(0); // measured first: it sets the panel's font
        setcolor(14);
        settextstyle(7, 0, c.cursor_size);
        outtextxy(x, y, "_");
        // The earlier picture lacks the cursor, so it is taken again now that the underscore is
        // drawn.
        want = shown_screen();
        EXPECT_EQ(line_mask(got, 0, 14), line_mask(want, 0, 14));
    }
}

TEST_F(Entry, KeyWhileCursorShowsLeavesNoUnderscore) {
    // Keys arrive 60 ms after the last one was read; the waits put the "1"
    // in the cursor's visible, hidden and next visible phases.
    for (int wait : {0, 100, 210}) {
        SCOPED_TRACE(wait);
        prepare();
        // With the 60 ms added, the key comes at about 60, 160 and 270 ms. Whichever phase it
        // interrupts, the row must match one drawn without a cursor.
        run_entry("", "<wait " + std::to_string(wait) + ">1<Enter>");
        EXPECT_EQ(line_mask(shown_screen(), 0, 14), line_mask(reference(0, "1"), 0, 14));
    }
}

TEST_F(Entry, CursorBlinksAtThePen) {
    // The samples lie 100 ms apart and alternate between shown and hidden, each well away from a
    // change of phase.
    struct {
        unsigned at_ms;
        bool visible;
    } cases[] = {{50, true}, {150, false}, {250, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at_ms);
        prepare();
        std::strcpy(equations(0), "3x");
        print_all_equations();
        headless_set_settle(c.at_ms);
        load_keys("");
        EXPECT_THROW(get_draw_equations(0, equations(0)), headless_script_end);
        headless_set_settle(500);
        picture got = shown_screen();

        picture want = reference(0, "3x");
        if (c.visible) {
            setcolor(14);
            settextstyle(7, 0, 3);
            outtextxy(panel_text_x() + textwidth("3x"), panel_row_y(0), "_");
            want = shown_screen();
        }
        EXPECT_EQ(line_mask(got, 0, 14), line_mask(want, 0, 14));
    }
}

TEST_F(Entry, HintDependsOnTheText) {
    // The hint follows the text found when the entry starts: Enter is the only key here, so
    // nothing typed can influence it.
    struct {
        const char* start;
        const char* hint;
    } cases[] = {
        {"", "Type the equation as you would write it, without any special characters."},
        {"x", "You have chosen to Edit this equation. Use BACKSPACE to delete a character."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        prepare();
        run_entry(c.start, "<Enter>");
        picture got = shown_screen();
        ASSERT_EQ(picture_diff(got, status_bar_with(c.hint), 0, 425, 639, 455), "");
    }
}

TEST(ChangeFontSize, EveryCharacterOfAPowerTakesSizeOne) {
    prepare();
    // A power starts with a digit straight after x or X, and then takes further digits and points.
    // In x.5 the point comes first, so everything stays at size 3; a sign or another x ends a
    // power.
    struct {
        const char* word;
        const char* last;
        int size;
    } cases[] = {
        {"x2", "2", 1},
        {"X2", "2", 1},
        {"x", "x", 3},
        {"2", "2", 3},
        {"x23", "3", 1},
        {"x+", "+", 3},
        {"2x", "x", 3},
        {"", "", 3},
        {"x1.", ".", 1},
        {"x1.5", "5", 1},
        {"x0.5", "5", 1},
        {"x12", "2", 1},
        {"2x10+", "+", 3},
        {"2x10+3", "3", 3},
        {"x2.25-", "-", 3},
        {"x2.25-1", "1", 3},
        {"x.", ".", 3},
        {"x.5", "5", 3},
        {"3.5", "5", 3},
        {"x2x", "x", 3},
        // After Backspace the size is the remaining text's: the cursor stands
        // after its last character.
        {"x1", "2", 1},
        {"x", "2", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Font, direction and size all differ from the expected ones, so a value that
        // change_font_size failed to set would show.
        settextstyle(0, 1, 5);
        change_font_size(c.word, c.last);
        textsettingstype t{};
        gettextsettings(&t);
        EXPECT_EQ(t.font, 7);
        EXPECT_EQ(t.direction, 0);
        EXPECT_EQ(t.charsize, c.size);
    }
    textsettingstype d = defsize();
    EXPECT_EQ(d.font, 7);
    EXPECT_EQ(d.direction, 0);
    EXPECT_EQ(d.charsize, 3);
}

TEST(DefaultStyle, IsTheStyleInForceAtTheFirstCallOfEachRun) {
    // Each pass is a fresh run: the style latched by the one before is gone.
    const textsettingstype runs[] = {{7, 0, 3, 0, 2}, {2, 0, 6, 0, 2}};
    for (const textsettingstype& r : runs) {
        SCOPED_TRACE(r.font);
        reset_program_state();
        settextstyle(r.font, r.direction, r.charsize);
        // This first call latches the style just set. The second call, made after the style has
        // changed, must return the latched one and also put it back in force, which is why both d
        // and now are compared.
        defsize();
        settextstyle(0, 1, 5);
        const textsettingstype d = defsize();
        textsettingstype now{};
        gettextsettings(&now);
        for (const textsettingstype& t : {d, now}) {
            EXPECT_EQ(t.font, r.font);
            EXPECT_EQ(t.direction, r.direction);
            EXPECT_EQ(t.charsize, r.charsize);
        }
    }
}

} // namespace
