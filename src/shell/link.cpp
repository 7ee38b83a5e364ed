// The graph a run starts with and its link text: reading a link's fragment
// leniently (what cannot be taken is named and left out), writing one, and
// checking an equation text as the text entry would.
#include "shell/link.h"

#include <cstdio>
#include <cstring>

#include "platform/devices/console.h"
#include "plot/grid.h"

namespace {

// The longest text a piece of a link is read into; longer ones are only
// counted.
constexpr int piece_max = 64;
// The longest start link read from the device; a longer one is left out
// whole.
constexpr int device_link_max = 2048;
// How much of a text a message quotes before "...".
constexpr int quote_max = 20;

bool equation_character(char c) {
    return (c >= '0' && c <= '9') || c == 'x' || c == '-' || c == '+' || c == '.';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A piece of a link decoded: its first piece_max characters and its whole
// length. A '%' not followed by two hex digits stays as it is.
struct decoded {
    char text[piece_max + 1];
    int length;
};

decoded percent_decode(const char* from, const char* to) {
    decoded d{{}, 0};
    for (const char* p = from; p < to; ++p) {
        char c = *p;
        if (c == '%' && to - p >= 3 && hex_digit(p[1]) >= 0 && hex_digit(p[2]) >= 0) {
            c = static_cast<char>(hex_digit(p[1]) * 16 + hex_digit(p[2]));
            p += 2;
        }
        if (d.length < piece_max) {
            d.text[d.length] = c;
        }
        ++d.length;
    }
    d.text[d.length < piece_max ? d.length : piece_max] = '\0';
    return d;
}

// The first `length` characters of a text (zero bytes among them) as a
// message shows them: printable characters as they are, others as \xNN, and
// at most quote_max characters before "...". The text holds at least
// quote_max characters where length is larger.
void quote(const char* text, int length, char* out, int out_size) {
    int used = 0;
    out[0] = '\0';
    for (int i = 0; i < length && used + 8 < out_size; ++i) {
        if (i == quote_max) {
            used += std::snprintf(out + used, static_cast<size_t>(out_size - used), "...");
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        used += std::snprintf(out + used, static_cast<size_t>(out_size - used),
                              c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
    }
}

// The lines that name what a link left out, in the caller's buffer.
struct left_out {
    char* text;
    int size;
    int used;
    int count;
};

void leave_out(left_out& notes, const char* line) {
    ++notes.count;
    if (notes.size <= 0 || notes.used >= notes.size - 1) {
        return;
    }
    const int n =
        std::snprintf(notes.text + notes.used, static_cast<size_t>(notes.size - notes.used), "%s%s",
                      notes.used > 0 ? "\n" : "", line);
    notes.used = n < notes.size - notes.used ? notes.used + n : notes.size - 1;
}

// What a key names: a slot (0 to 5), the zoom, or nothing known.
enum { KEY_ZOOM = SLOT_COUNT, KEY_UNKNOWN = -1 };

int key_of(const decoded& key) {
    if (key.length == 2 && key.text[0] == 'y' && key.text[1] >= '1' && key.text[1] <= '6') {
        return key.text[1] - '1';
    }
    return key.length == 4 && std::strcmp(key.text, "zoom") == 0 ? KEY_ZOOM : KEY_UNKNOWN;
}

// A zoom written as at most three digits that is a zoom step; 0 otherwise.
short zoom_of(const decoded& value) {
    if (value.length < 1 || value.length > 3) {
        return 0;
    }
    long zoom = 0;
    for (int i = 0; i < value.length; ++i) {
        if (value.text[i] < '0' || value.text[i] > '9') {
            return 0;
        }
        zoom = zoom * 10 + (value.text[i] - '0');
    }
    return is_zoom_step(zoom) ? static_cast<short>(zoom) : short{0};
}

// Takes a slot's text, or names why it is left out.
void take_text(int slot, const decoded& value, start_graph& graph, left_out& notes) {
    char why[160];
    char shown[4 * quote_max + 8];
    quote(value.text, value.length, shown, sizeof shown);
    if (value.length > piece_max) {
        std::snprintf(why, sizeof why, "it has %d characters, and an equation has at most %d",
                      value.length, int{EQUATION_MAX});
    } else if (static_cast<int>(std::strlen(value.text)) != value.length) {
        std::snprintf(why, sizeof why, "a zero byte is not one of the characters of an equation");
    } else if (!equation_refused(value.text, why, sizeof why)) {
        std::memcpy(graph.texts[slot], value.text, static_cast<size_t>(value.length) + 1);
        return;
    }
    char line[sizeof why + sizeof shown + 16];
    std::snprintf(line, sizeof line, "y%d '%s': %s", slot + 1, shown, why);
    leave_out(notes, line);
}

// One piece "key=value" of a fragment, from `from` up to `to`.
void read_piece(const char* from, const char* to, start_graph& graph, bool* seen, left_out& notes) {
    const char* equals = static_cast<const char*>(std::memchr(from, '=', to - from));
    const decoded key = percent_decode(from, equals != nullptr ? equals : to);
    const decoded value = percent_decode(equals != nullptr ? equals + 1 : to, to);
    const int which = key_of(key);
    char shown[4 * quote_max + 8];
    char line[256];
    if (which == KEY_UNKNOWN) {
        quote(key.text, key.length, shown, sizeof shown);
        std::snprintf(line, sizeof line, "'%s' is not a part of a graph (y1 to y6, zoom)", shown);
        leave_out(notes, line);
        return;
    }
    if (seen[which]) {
        std::snprintf(line, sizeof line, "%s given twice: the first one is kept", key.text);
        leave_out(notes, line);
        return;
    }
    seen[which] = true;
    if (which != KEY_ZOOM) {
        take_text(which, value, graph, notes);
        return;
    }
    const short zoom = zoom_of(value);
    if (zoom == 0) {
        quote(value.text, value.length, shown, sizeof shown);
        std::snprintf(line, sizeof line, "zoom '%s' is not a zoom step", shown);
        leave_out(notes, line);
        return;
    }
    graph.zoom = zoom;
}

// Appends text at out[used], never past out_size; returns the new length.
int append(char* out, int out_size, int used, const char* text) {
    if (used >= out_size - 1) {
        return used;
    }
    const int n = std::snprintf(out + used, static_cast<size_t>(out_size - used), "%s", text);
    return n < out_size - used ? used + n : out_size - 1;
}

// An equation text as a link holds it: the characters other than digits,
// letters, '-', '.', '_' and '~' as %XX ("+" as %2B).
int append_encoded(char* out, int out_size, int used, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                           (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_' || c == '~';
        char piece[4];
        std::snprintf(piece, sizeof piece, plain ? "%c" : "%%%02X", c);
        used = append(out, out_size, used, piece);
    }
    return used;
}

} // namespace

start_graph blank_graph() {
    start_graph graph{};
    graph.zoom = START_ZOOM;
    return graph;
}

bool is_zoom_step(long zoom) {
    return zoom >= 1 && zoom <= grid_half && grid_half % zoom == 0;
}

bool equation_refused(const char* text, char* why, int why_size) {
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++i) {
        if (!equation_character(text[i])) {
            char shown[16];
            quote(text + i, 1, shown, sizeof shown);
            std::snprintf(why, static_cast<size_t>(why_size),
                          "'%s' is not one of the characters of an equation (0 to 9, x, -, + "
                          "and .)",
                          shown);
            return true;
        }
    }
    if (length > EQUATION_MAX) {
        std::snprintf(why, static_cast<size_t>(why_size),
                      "it has %zu characters, and an equation has at most %d", length,
                      int{EQUATION_MAX});
        return true;
    }
    return false;
}

int link_read(const char* fragment, start_graph& graph, char* ignored, int ignored_size) {
    left_out notes{ignored, ignored_size, 0, 0};
    if (ignored_size > 0) {
        ignored[0] = '\0';
    }
    bool seen[SLOT_COUNT + 1] = {};
    const char* p = fragment;
    while (*p != '\0') {
        const char* end = std::strchr(p, '&');
        if (end == nullptr) {
            end = p + std::strlen(p);
        }
        if (end > p) {
            read_piece(p, end, graph, seen, notes);
        }
        p = *end != '\0' ? end + 1 : end;
    }
    return notes.count;
}

void link_write(const start_graph& graph, char* out, int out_size) {
    if (out_size <= 0) {
        return;
    }
    out[0] = '\0';
    int used = 0;
    for (int k = 0; k < SLOT_COUNT; ++k) {
        if (graph.texts[k][0] == '\0') {
            continue;
        }
        char key[8];
        std::snprintf(key, sizeof key, "%sy%d=", used > 0 ? "&" : "", k + 1);
        used = append(out, out_size, used, key);
        used = append_encoded(out, out_size, used, graph.texts[k]);
    }
    if (used > 0 || graph.zoom != START_ZOOM) {
        char zoom[16];
        std::snprintf(zoom, sizeof zoom, "%szoom=%d", used > 0 ? "&" : "", int{graph.zoom});
        append(out, out_size, used, zoom);
    }
}

void take_device_link(start_graph& graph) {
    static char link[device_link_max];
    static char ignored[1024];
    static char line[1100];
    const int length = start_link(link, sizeof link);
    if (length <= 0) {
        return;
    }
    if (length >= device_link_max) {
        std::snprintf(line, sizeof line,
                      "Left out of the address: its graph, longer than %d characters.",
                      device_link_max - 1);
        link_left_out(line);
        return;
    }
    if (link_read(link, graph, ignored, sizeof ignored) == 0) {
        return;
    }
    // One line: the things left out one after the other, "; " between them.
    int used = append(line, sizeof line, 0, "Left out of the address: ");
    for (const char* p = ignored; *p != '\0'; ++p) {
        const char piece[3] = {*p == '\n' ? ';' : *p, *p == '\n' ? ' ' : '\0', '\0'};
        used = append(line, sizeof line, used, piece);
    }
    append(line, sizeof line, used, ".");
    link_left_out(line);
}

void fill_slots(const start_graph& graph) {
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::memcpy(equations(k), graph.texts[k], SLOT_SIZE);
        equations(k)[SLOT_SIZE - 1] = '\0';
    }
}

void keep_graph_link(short zoom) {
    start_graph graph = blank_graph();
    for (int k = 0; k < SLOT_COUNT; ++k) {
        std::memcpy(graph.texts[k], equations(k), SLOT_SIZE);
        graph.texts[k][SLOT_SIZE - 1] = '\0';
    }
    graph.zoom = zoom;
    char fragment[320];
    link_write(graph, fragment, sizeof fragment);
    keep_link(fragment);
}
