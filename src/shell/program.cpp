/*
 * Passes a blank graph through the command line; only a negative status opens the screen.
 */
#include "shell/cli.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    start_graph graph = blank_graph();
    int status = handle_command_line(argc, argv, graph);
    if (status >= 0) {
        return status;
    }
    return curvana_main(graph);
}
