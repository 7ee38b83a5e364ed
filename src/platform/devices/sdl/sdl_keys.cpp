// Key translation: which bytes getch reads for a key pressed in the window.
// Keys that type a character arrive as SDL text events, so the keyboard
// layout decides what they type; every other key the program knows comes
// from the tables below.
#include "platform/devices/keys.h"
#include "platform/devices/sdl/sdl_internal.h"

namespace {

// Keys that give one plain byte.
struct plain_key {
    SDL_Scancode sc;
    unsigned char byte;
};

constexpr plain_key plain_keys[] = {
    {SDL_SCANCODE_RETURN, KEY_ENTER}, {SDL_SCANCODE_KP_ENTER, KEY_ENTER},
    {SDL_SCANCODE_ESCAPE, KEY_ESC},   {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, KEY_TAB},
};

// Keys that give KEY_EXTENDED and a scan code. The keypad's keys count as
// the keys printed on them only with Num Lock off; with it on they type
// their digit through a text event.
struct extended_key {
    SDL_Scancode sc;
    unsigned char scan;
    bool keypad;
};

constexpr extended_key extended_keys[] = {
    {SDL_SCANCODE_UP, SCAN_UP, false},       {SDL_SCANCODE_DOWN, SCAN_DOWN, false},
    {SDL_SCANCODE_LEFT, SCAN_LEFT, false},   {SDL_SCANCODE_RIGHT, SCAN_RIGHT, false},
    {SDL_SCANCODE_HOME, SCAN_HOME, false},   {SDL_SCANCODE_END, SCAN_END, false},
    {SDL_SCANCODE_PAGEUP, SCAN_PGUP, false}, {SDL_SCANCODE_PAGEDOWN, SCAN_PGDN, false},
    {SDL_SCANCODE_INSERT, SCAN_INS, false},  {SDL_SCANCODE_DELETE, SCAN_DEL, false},
    {SDL_SCANCODE_F1, SCAN_F1, false},       {SDL_SCANCODE_F2, SCAN_F2, false},
    {SDL_SCANCODE_F3, SCAN_F3, false},       {SDL_SCANCODE_F4, SCAN_F4, false},
    {SDL_SCANCODE_F5, SCAN_F5, false},       {SDL_SCANCODE_F6, SCAN_F6, false},
    {SDL_SCANCODE_F7, SCAN_F7, false},       {SDL_SCANCODE_F8, SCAN_F8, false},
    {SDL_SCANCODE_F9, SCAN_F9, false},       {SDL_SCANCODE_F10, SCAN_F10, false},
    {SDL_SCANCODE_F11, SCAN_F11, false},     {SDL_SCANCODE_F12, SCAN_F12, false},
    {SDL_SCANCODE_KP_8, SCAN_UP, true},      {SDL_SCANCODE_KP_2, SCAN_DOWN, true},
    {SDL_SCANCODE_KP_4, SCAN_LEFT, true},    {SDL_SCANCODE_KP_6, SCAN_RIGHT, true},
    {SDL_SCANCODE_KP_7, SCAN_HOME, true},    {SDL_SCANCODE_KP_1, SCAN_END, true},
    {SDL_SCANCODE_KP_9, SCAN_PGUP, true},    {SDL_SCANCODE_KP_3, SCAN_PGDN, true},
    {SDL_SCANCODE_KP_0, SCAN_INS, true},     {SDL_SCANCODE_KP_PERIOD, SCAN_DEL, true},
};

// Keypad keys that type nothing with Num Lock off (SDL may still send
// their digit as text).
constexpr SDL_Scancode silent_keypad_keys[] = {
    SDL_SCANCODE_KP_5,
};

bool ctrl_only(Uint16 mod) {
    return (mod & KMOD_CTRL) && !(mod & KMOD_ALT);
}

key_result nothing(bool swallow_text) {
    return {{}, 0, KEY_ACTION_NONE, swallow_text, false};
}

key_result one_byte(unsigned char b) {
    return {{b}, 1, KEY_ACTION_NONE, false, false};
}

key_result action(key_action a) {
    return {{}, 0, a, true, false};
}

const plain_key* find_plain(SDL_Scancode sc) {
    for (const plain_key& k : plain_keys) {
        if (k.sc == sc) {
            return &k;
        }
    }
    return nullptr;
}

const extended_key* find_extended(SDL_Scancode sc, Uint16 mod) {
    bool num_lock = mod & KMOD_NUM;
    for (const extended_key& k : extended_keys) {
        if (k.sc == sc && !(k.keypad && num_lock)) {
            return &k;
        }
    }
    return nullptr;
}

bool silent_keypad(SDL_Scancode sc, Uint16 mod) {
    if (mod & KMOD_NUM) {
        return false;
    }
    for (SDL_Scancode k : silent_keypad_keys) {
        if (k == sc) {
            return true;
        }
    }
    return false;
}

// The window's own keys (Alt+Enter, Ctrl+S, Ctrl+P, Alt+W, Alt+C), each
// acted on once however long it is held; KEY_ACTION_NONE for any other key.
key_action window_action(const SDL_KeyboardEvent& k) {
    const SDL_Scancode sc = k.keysym.scancode;
    const Uint16 mod = k.keysym.mod;
    const SDL_Keycode sym = k.keysym.sym;
    const bool alt = (mod & KMOD_ALT) && !(mod & (KMOD_CTRL | KMOD_MODE));
    key_action a = KEY_ACTION_NONE;
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
        a = KEY_ACTION_FULLSCREEN;
    } else if (ctrl_only(mod) && sym == SDLK_s) {
        a = KEY_ACTION_SNAPSHOT;
    } else if (ctrl_only(mod) && sym == SDLK_p) {
        a = KEY_ACTION_PAPER;
    } else if (alt && sym == SDLK_w) {
        a = KEY_ACTION_WHOLE;
    } else if (alt && sym == SDLK_c) {
        a = KEY_ACTION_CONTRAST;
    }
    return a;
}

key_result key_down(const SDL_KeyboardEvent& k) {
    SDL_Scancode sc = k.keysym.scancode;
    Uint16 mod = k.keysym.mod;
    if (const key_action a = window_action(k); a != KEY_ACTION_NONE) {
        return k.repeat ? action(KEY_ACTION_NONE) : action(a);
    }
    if (sc == SDL_SCANCODE_TAB && (mod & KMOD_SHIFT)) {
        return {{KEY_EXTENDED, SCAN_SHIFT_TAB}, 2, KEY_ACTION_NONE, false, false};
    }
    if (const plain_key* p = find_plain(sc)) {
        return one_byte(p->byte);
    }
    if (const extended_key* e = find_extended(sc, mod)) {
        // A keypad key taken as a navigation key types nothing more.
        return {{KEY_EXTENDED, e->scan}, 2, KEY_ACTION_NONE, e->keypad, false};
    }
    if (silent_keypad(sc, mod)) {
        return nothing(true);
    }
    SDL_Keycode sym = k.keysym.sym;
    if (ctrl_only(mod) && sym >= SDLK_a && sym <= SDLK_z) {
        return one_byte(
            static_cast<unsigned char>(ctrl_key(static_cast<char>('a' + (sym - SDLK_a)))));
    }
    return nothing(false);
}

key_result text_input(const char* text, Uint16 mod_now, bool swallow_text) {
    // Ctrl+letter has been delivered as its control code already.
    if (swallow_text || ctrl_only(mod_now)) {
        return nothing(false);
    }
    key_result r = nothing(false);
    for (const char* p = text; *p && r.count < static_cast<int>(sizeof r.bytes); ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c >= KEY_SPACE && c < 127) {
            r.bytes[r.count++] = c;
        }
    }
    return r;
}

} // namespace

key_result translate_key_event(const SDL_Event& e, Uint16 mod_now, bool swallow_text) {
    if (e.type == SDL_KEYDOWN) {
        key_result r = key_down(e.key);
        r.repeat = e.key.repeat != 0;
        return r;
    }
    if (e.type == SDL_TEXTINPUT) {
        return text_input(e.text.text, mod_now, swallow_text);
    }
    return nothing(swallow_text);
}
