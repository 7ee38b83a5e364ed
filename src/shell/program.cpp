#include "platform/devices/speech.h"
#include "shell/cli.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    int status = handle_command_line(argc, argv);
    if (status >= 0) {
        return status;
    }
    if (speak_requested()) {
        speech_on();
    }
    return curvana_main();
}
