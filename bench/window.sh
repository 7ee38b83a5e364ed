#!/bin/sh
# The window device beside gnuplot's x11 terminal, in the same run on a
# private 1920 x 1080 Xvfb server:
#   - idle cost in every waiting screen: share of one core and wake-ups
#     (context switches of all threads) per second over SECONDS;
#   - start to first complete frame, median of RUNS starts each, taken in
#     turn (Curvana: the menu's red shown; gnuplot: its sixth curve shown);
#   - peak memory, threads, and whether a GL library is loaded.
# gnuplot draws the same six curves and waits in `pause mouse close`; its
# figures are those of gnuplot and its gnuplot_x11 helper together.
#
#     sh bench/window.sh [BUILD_DIR] [SECONDS] [RUNS]
#
# BUILD_DIR defaults to build-bench (`make bench` builds it). Needs Xvfb, xdotool
# and gnuplot-x11. FULL_SCREEN=1 measures the idle screens in full screen
# (the picture filling 1920 x 1080 at 1440 x 1080), CURVANA_ARGS are handed
# to the program (--whole-factors).
set -eu

build=$(cd "${1:-build-bench}" && pwd)
seconds=${2:-10}
runs=${3:-9}
program=$build/curvana
first_frame=$build/bench/curvana-first-frame
for f in "$program" "$first_frame"; do
    [ -x "$f" ] || { echo "no program at $f" >&2; exit 2; }
done
for tool in Xvfb xdotool gnuplot; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

plot='set term x11; plot x, x**2, 2*x**2+3*x-5, sqrt(x), x**3-3*x, -0.5*x; pause mouse close'
work=$(mktemp -d)
xvfb_pid=
pids=
cleanup() {
    for p in $pids $xvfb_pid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/displayfd" 2>/dev/null &
xvfb_pid=$!
read -r number <"$work/displayfd"
export DISPLAY=":$number"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
cp "$build"/*.hlp "$work/" 2>/dev/null || true

# CPU time in nanoseconds and context switches of the processes given, all
# threads.
cpu_of() {
    for p in "$@"; do cat /proc/"$p"/task/*/schedstat; done | awk '{ s += $1 } END { printf "%.0f", s }'
}
switches_of() {
    for p in "$@"; do cat /proc/"$p"/task/*/status; done |
        awk '/ctxt_switches/ { s += $2 } END { print s }'
}
threads_of() {
    for p in "$@"; do ls "/proc/$p/task"; done | wc -l
}
peak_of() {
    for p in "$@"; do cat "/proc/$p/status"; done | awk '/VmHWM/ { s += $2 } END { printf "%.1f", s / 1024 }'
}
gl_of() {
    if cat $(for p in "$@"; do echo "/proc/$p/maps"; done) | grep -qE 'libGL|libEGL|libLLVM|_dri\.so'; then
        echo yes
    else
        echo no
    fi
}

# Prints one line of figures for the processes given, idle for SECONDS.
measure() {
    name=$1
    shift
    # Past the start-up, and past the audio device's closing after the
    # beeps of the keys that led here (10 s of silence).
    sleep "${SETTLE:-11}"
    c0=$(cpu_of "$@"); w0=$(switches_of "$@"); t0=$(date +%s%N)
    sleep "$seconds"
    c1=$(cpu_of "$@"); w1=$(switches_of "$@"); t1=$(date +%s%N)
    awk -v n="$name" -v c="$((c1 - c0))" -v w="$((w1 - w0))" \
        -v ns="$((t1 - t0))" -v th="$(threads_of "$@")" -v mb="$(peak_of "$@")" -v gl="$(gl_of "$@")" \
        'BEGIN { s = ns / 1e9; printf "| %s | %.2f %% | %.0f | %s MB | %s | %s |\n",
                 n, 100 * (c / 1e9) / s, w / s, mb, th, gl }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] }'; }
: >"$work/curvana.ms"
: >"$work/gnuplot.ms"
i=0
while [ "$i" -lt "$runs" ]; do
    (cd "$work" && "$first_frame" Curvana AA0000 "$program") >>"$work/curvana.ms"
    "$first_frame" Gnuplot 0072B2 gnuplot -e "$plot" >>"$work/gnuplot.ms"
    i=$((i + 1))
done
echo
echo "| Start to first complete frame (median of $runs) | ms |"
echo "|---|---|"
echo "| Curvana | $(median <"$work/curvana.ms") |"
echo "| gnuplot 5 x11, six curves | $(median <"$work/gnuplot.ms") |"

echo
echo "| Idle in | CPU (one core) | wake-ups/s | peak memory | threads | GL loaded |"
echo "|---|---|---|---|---|---|"
# Each waiting screen and the keys that lead there from the main menu.
if [ "${SKIP_IDLE:-0}" = 0 ]; then
while IFS='|' read -r screen keys; do
    # shellcheck disable=SC2086
    (cd "$work" && exec "$program" ${CURVANA_ARGS:-}) >"$work/out" 2>"$work/err" &
    pid=$!
    pids="$pids $pid"
    timeout 60 xdotool search --sync --name Curvana >/dev/null
    sleep 0.5
    [ "${FULL_SCREEN:-0}" = 0 ] || { xdotool key alt+Return; sleep 0.5; }
    # shellcheck disable=SC2086
    [ -z "$keys" ] || xdotool key --delay 150 $keys
    measure "Curvana, $screen" "$pid"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done <<'SCREENS'
main menu|
slot chooser|Return
text entry|Return Return
zoom dialog|Right Down Return
roots dialog|Right Return Return
values list|Return Return x 2 Return Right Down Down Return Return
help menu|F1
a help topic|F1 1
SCREENS
fi

gnuplot -e "$plot" >/dev/null 2>&1 &
gp=$!
pids="$pids $gp"
timeout 60 xdotool search --sync --name Gnuplot >/dev/null
helper=$(pgrep -P "$gp" gnuplot_x11 || true)
measure "gnuplot 5 x11, six curves" "$gp" $helper
kill "$gp" $helper 2>/dev/null || true
wait "$gp" 2>/dev/null || true

