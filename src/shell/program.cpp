#include "shell/shell.h"

int main() {
    return curvana_main();
}
