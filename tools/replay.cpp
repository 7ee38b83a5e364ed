// Placeholder for the replay tool.
#include "shell/shell.h"

int main() {
    return curvana_main();
}
