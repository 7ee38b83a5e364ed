// The window device's speech: announced messages go to the desktop's speech
// service through speech-dispatcher's client library, once --speak asked for
// it. Without a service the program runs as it would without the option.
#include <libspeechd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/devices/console.h"
#include "platform/devices/speech.h"

namespace {

struct speech_state {
    SPDConnection* connection = nullptr;
};
speech_state speech;

void speech_off(const char* why) {
    std::fprintf(stderr, "curvana: speech is off: %s\n", why);
}

void close_speech() {
    if (speech.connection != nullptr) {
        spd_close(speech.connection);
        speech.connection = nullptr;
    }
}

} // namespace

void speech_on() {
    if (speech.connection != nullptr) {
        return;
    }
    // The library reads the service's address from SPEECHD_ADDRESS. Where
    // that names a service, only that one is asked; otherwise the desktop's
    // own is started when it is not running yet.
    const bool address_given = std::getenv("SPEECHD_ADDRESS") != nullptr;
    char* error = nullptr;
    speech.connection = spd_open2("curvana", "main", nullptr, SPD_MODE_SINGLE, nullptr,
                                  address_given ? 0 : 1, &error);
    std::free(error);
    if (speech.connection == nullptr) {
        speech_off("no speech service answers");
        return;
    }
    // A service that goes away must not end the program: a write to its
    // closed socket then fails instead of raising SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    std::atexit(close_speech);
}

void announce(const char* text) {
    if (speech.connection == nullptr || text == nullptr || text[0] == '\0') {
        return;
    }
    // At the service's default priority for plain text.
    if (spd_say(speech.connection, SPD_TEXT, text) < 0) {
        close_speech();
        speech_off("the speech service stopped answering");
    }
}
