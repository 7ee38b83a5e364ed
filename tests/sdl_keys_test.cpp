// The window's key translation, fed synthetic SDL events: every named key
// gives the bytes the replay tool's scripts give for it, the keypad follows
// Num Lock, Ctrl+letter gives its control code, the device's own keys
// (Alt+Enter, Ctrl+S) never reach the program, and text events type every
// printable ASCII character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/keys.h"
#include "platform/devices/sdl/sdl_internal.h"

namespace {

SDL_Event key_down(SDL_Scancode sc, Uint16 mod = KMOD_NONE, SDL_Keycode sym = SDLK_UNKNOWN,
                   bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text(const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, s, sizeof e.text.text - 1);
    return e;
}

std::vector<int> bytes_of(const key_result& r) {
    return std::vector<int>(r.bytes, r.bytes + r.count);
}

// A key press as the window gets it: its key-down event, then the text
// event the keyboard layout gives it (none when `typed` is empty).
key_result press(SDL_Scancode sc, int modifiers, const char* typed) {
    auto mod = static_cast<Uint16>(modifiers);
    key_result down = translate_key_event(key_down(sc, mod), mod, false);
    if (!*typed) {
        return down;
    }
    key_result t = translate_key_event(text(typed), mod, down.swallow_text);
    for (int i = 0; i < t.count; ++i) {
        down.bytes[down.count++] = t.bytes[i];
    }
    return down;
}

// What the replay tool's key names stand for.
std::vector<int> named(const char* name) {
    for (const key_name& k : key_names) {
        if (std::strcmp(k.name, name) == 0) {
            return k.byte < 0 ? std::vector<int>{KEY_EXTENDED, k.scancode}
                              : std::vector<int>{k.byte};
        }
    }
    ADD_FAILURE() << "no key named " << name;
    return {};
}

TEST(KeyTranslation, EveryNamedKeyGivesTheBytesOfItsName) {
    struct named_key {
        SDL_Scancode sc;
        const char* typed;
        const char* name;
    };
    const named_key keys[] = {
        {SDL_SCANCODE_RETURN, "", "Enter"},  {SDL_SCANCODE_KP_ENTER, "", "Enter"},
        {SDL_SCANCODE_ESCAPE, "", "Esc"},    {SDL_SCANCODE_BACKSPACE, "", "Bksp"},
        {SDL_SCANCODE_SPACE, " ", "Space"},  {SDL_SCANCODE_UP, "", "Up"},
        {SDL_SCANCODE_DOWN, "", "Down"},     {SDL_SCANCODE_LEFT, "", "Left"},
        {SDL_SCANCODE_RIGHT, "", "Right"},   {SDL_SCANCODE_HOME, "", "Home"},
        {SDL_SCANCODE_END, "", "End"},       {SDL_SCANCODE_PAGEUP, "", "PgUp"},
        {SDL_SCANCODE_PAGEDOWN, "", "PgDn"}, {SDL_SCANCODE_INSERT, "", "Ins"},
        {SDL_SCANCODE_DELETE, "", "Del"},    {SDL_SCANCODE_F1, "", "F1"},
        {SDL_SCANCODE_F2, "", "F2"},         {SDL_SCANCODE_F3, "", "F3"},
        {SDL_SCANCODE_F4, "", "F4"},         {SDL_SCANCODE_F5, "", "F5"},
        {SDL_SCANCODE_F6, "", "F6"},         {SDL_SCANCODE_F7, "", "F7"},
        {SDL_SCANCODE_F8, "", "F8"},         {SDL_SCANCODE_F9, "", "F9"},
        {SDL_SCANCODE_F10, "", "F10"},       {SDL_SCANCODE_F11, "", "F11"},
        {SDL_SCANCODE_F12, "", "F12"},
    };
    for (const named_key& k : keys) {
        for (int mod : {int{KMOD_NONE}, int{KMOD_NUM}, int{KMOD_SHIFT}}) {
            SCOPED_TRACE(std::string(k.name) + " with modifiers " + std::to_string(mod));
            key_result r = press(k.sc, mod, k.typed);
            EXPECT_EQ(bytes_of(r), named(k.name));
            EXPECT_EQ(r.action, KEY_ACTION_NONE);
        }
    }
}

// Tab gives its byte, and with either Shift the extended Shift+Tab.
TEST(KeyTranslation, TabWithShiftIsShiftTab) {
    for (int mod : {int{KMOD_NONE}, int{KMOD_NUM}, int{KMOD_CAPS}}) {
        EXPECT_EQ(bytes_of(press(SDL_SCANCODE_TAB, mod, "")), named("Tab")) << mod;
    }
    for (int mod : {int{KMOD_LSHIFT}, int{KMOD_RSHIFT}, int{KMOD_LSHIFT | KMOD_NUM}}) {
        key_result r = press(SDL_SCANCODE_TAB, mod, "");
        EXPECT_EQ(bytes_of(r), named("Shift+Tab")) << mod;
        EXPECT_EQ(r.action, KEY_ACTION_NONE);
    }
}

TEST(KeyTranslation, TheKeypadFollowsNumLock) {
    struct keypad_key {
        SDL_Scancode sc;
        const char* typed;
        const char* name; // with Num Lock off; nullptr: types nothing
    };
    const keypad_key keys[] = {
        {SDL_SCANCODE_KP_8, "8", "Up"},    {SDL_SCANCODE_KP_2, "2", "Down"},
        {SDL_SCANCODE_KP_4, "4", "Left"},  {SDL_SCANCODE_KP_6, "6", "Right"},
        {SDL_SCANCODE_KP_7, "7", "Home"},  {SDL_SCANCODE_KP_1, "1", "End"},
        {SDL_SCANCODE_KP_9, "9", "PgUp"},  {SDL_SCANCODE_KP_3, "3", "PgDn"},
        {SDL_SCANCODE_KP_0, "0", "Ins"},   {SDL_SCANCODE_KP_PERIOD, ".", "Del"},
        {SDL_SCANCODE_KP_5, "5", nullptr},
    };
    for (const keypad_key& k : keys) {
        SCOPED_TRACE(k.typed);
        EXPECT_EQ(bytes_of(press(k.sc, KMOD_NUM, k.typed)), std::vector<int>{k.typed[0]});
        // SDL may still send the digit as text with Num Lock off: it types nothing.
        std::vector<int> off = k.name ? named(k.name) : std::vector<int>{};
        EXPECT_EQ(bytes_of(press(k.sc, KMOD_NONE, k.typed)), off);
        EXPECT_EQ(bytes_of(press(k.sc, KMOD_NONE, "")), off);
    }
    // The keypad's operators type their character either way.
    for (int mod : {int{KMOD_NONE}, int{KMOD_NUM}}) {
        EXPECT_EQ(bytes_of(press(SDL_SCANCODE_KP_PLUS, mod, "+")), std::vector<int>{'+'});
        EXPECT_EQ(bytes_of(press(SDL_SCANCODE_KP_MINUS, mod, "-")), std::vector<int>{'-'});
    }
}

TEST(KeyTranslation, CtrlLetterGivesItsControlCodeAndTypesNothingMore) {
    for (char c = 'a'; c <= 'z'; ++c) {
        if (c == 's' || c == 'p') {
            continue; // the picture keys, below
        }
        SCOPED_TRACE(std::string(1, c));
        auto sc = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
        SDL_Keycode sym = SDLK_a + (c - 'a');
        for (int mod : {int{KMOD_LCTRL}, int{KMOD_RCTRL}, KMOD_LCTRL | KMOD_SHIFT}) {
            auto m = static_cast<Uint16>(mod);
            key_result down = translate_key_event(key_down(sc, m, sym), m, false);
            EXPECT_EQ(bytes_of(down), std::vector<int>{ctrl_key(c)});
            const char typed[2] = {c, 0};
            EXPECT_EQ(translate_key_event(text(typed), m, down.swallow_text).count, 0);
        }
    }
}

TEST(KeyTranslation, TheDevicesOwnKeysNeverReachTheProgram) {
    struct device_key {
        SDL_Scancode sc;
        SDL_Keycode sym;
        Uint16 mod;
        const char* typed; // what a layout may send as text
        key_action action;
    };
    const device_key keys[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, "", KEY_ACTION_FULLSCREEN},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT, "\r", KEY_ACTION_FULLSCREEN},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT, "", KEY_ACTION_FULLSCREEN},
        {SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL, "s", KEY_ACTION_SNAPSHOT},
        {SDL_SCANCODE_S, SDLK_s, KMOD_RCTRL, "", KEY_ACTION_SNAPSHOT},
        {SDL_SCANCODE_P, SDLK_p, KMOD_LCTRL, "p", KEY_ACTION_PAPER},
        {SDL_SCANCODE_P, SDLK_p, KMOD_RCTRL, "", KEY_ACTION_PAPER},
        {SDL_SCANCODE_W, SDLK_w, KMOD_LALT, "w", KEY_ACTION_WHOLE},
        {SDL_SCANCODE_W, SDLK_w, KMOD_RALT, "", KEY_ACTION_WHOLE},
        // A layout whose W key is another letter: the letter's own key.
        {SDL_SCANCODE_Z, SDLK_w, KMOD_LALT, "w", KEY_ACTION_WHOLE},
    };
    for (const device_key& k : keys) {
        SCOPED_TRACE(std::to_string(k.sc) + " with modifiers " + std::to_string(k.mod));
        key_result down = translate_key_event(key_down(k.sc, k.mod, k.sym), k.mod, false);
        EXPECT_EQ(down.action, k.action);
        EXPECT_EQ(down.count, 0);
        EXPECT_EQ(translate_key_event(text(k.typed), k.mod, down.swallow_text).count, 0);
        // Held down, the key does its action once.
        key_result held = translate_key_event(key_down(k.sc, k.mod, k.sym, true), k.mod, false);
        EXPECT_EQ(held.action, KEY_ACTION_NONE);
        EXPECT_EQ(held.count, 0);
    }
}

TEST(KeyTranslation, TextTypesEveryPrintableAsciiCharacter) {
    for (int c = 32; c < 127; ++c) {
        const char typed[2] = {static_cast<char>(c), 0};
        key_result r = translate_key_event(text(typed), KMOD_NONE, false);
        EXPECT_EQ(bytes_of(r), std::vector<int>{c}) << "character " << c;
        EXPECT_EQ(bytes_of(translate_key_event(text(typed), KMOD_SHIFT, false)),
                  std::vector<int>{c});
    }
    // Composed text gives its ASCII characters in order; the rest types nothing.
    EXPECT_EQ(bytes_of(translate_key_event(text("x2"), KMOD_NONE, false)),
              (std::vector<int>{'x', '2'}));
    EXPECT_EQ(translate_key_event(text("\xc3\xa9"), KMOD_NONE, false).count, 0);
    // A letter's key-down types nothing by itself: its text event does.
    EXPECT_EQ(
        translate_key_event(key_down(SDL_SCANCODE_X, KMOD_NONE, SDLK_x), KMOD_NONE, false).count,
        0);
}

TEST(KeyTranslation, AutoRepeatsAreMarked) {
    EXPECT_TRUE(translate_key_event(key_down(SDL_SCANCODE_DOWN, KMOD_NONE, SDLK_DOWN, true),
                                    KMOD_NONE, false)
                    .repeat);
    EXPECT_FALSE(translate_key_event(key_down(SDL_SCANCODE_DOWN, KMOD_NONE, SDLK_DOWN, false),
                                     KMOD_NONE, false)
                     .repeat);
}

} // namespace
