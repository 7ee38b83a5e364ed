#include "shell/cli.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    int status = handle_command_line(argc, argv);
    if (status >= 0) {
        return status;
    }
    return curvana_main();
}
