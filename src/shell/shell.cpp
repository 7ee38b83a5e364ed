// Program entry and the main screen build.
#include "shell/shell.h"

#include "dialogs/zoom.h"
#include "equations/panel.h"
#include "platform/screen/geometry.h"
#include "platform/screen/graphics.h"
#include "plot/graph.h"
#include "plot/grid.h"
#include "shell/link.h"
#include "shell/menu.h"
#include "shell/status.h"

namespace {

// "Press F1 for HELP" at the top right, the key and HELP in white.
void draw_f1_hint() {
    settextstyle(0, 0, 0);
    moveto(500, 0);
    setcolor(LIGHT_GREY);
    outtext("Press ");
    setcolor(WHITE);
    outtext("F1 ");
    setcolor(LIGHT_GREY);
    outtext("for ");
    setcolor(WHITE);
    outtext("HELP");
}

} // namespace

int curvana_main(start_graph graph) {
    int GraphDriver = 9;
    int GraphMode = 2;
    initgraph(&GraphDriver, &GraphMode, "c:\\gfx");
    take_device_link(graph);
    fill_slots(graph);
    start(graph.zoom);
}

void build_main_screen(coord mid, float zoom) {
    cleardevice();
    setbkcolor(BLACK);
    draw_grid(mid, zoom);
    drawYs();
    about();
    quick_help_draw();
    draw_f1_hint();
    print_all_equations();
    graph_all(mid, static_cast<short>(zoom));
}

void start(short first_zoom) {
    // One pass per screen build. The menu returns only to ask for a rebuild,
    // so rebuilding loops here instead of nesting calls.
    for (bool first = true;; first = false) {
        float zoom = 20.0f;
        coord mid{440.0f, 210.0f};

        build_main_screen(mid, zoom);
        short shown = static_cast<short>(zoom);
        if (first && first_zoom != shown) {
            zoom_apply(first_zoom, mid);
            shown = first_zoom;
        }
        keep_graph_link(shown);
        options(shown, mid);
    }
}
