#!/bin/sh
# Idle CPU of the real program: starts a private Xvfb server and the program
# in it, waits for its window, lets it sit in the main menu for SECONDS
# (default 10) and prints the share of one core it used meanwhile (user +
# system time from /proc/PID/stat over wall time).
#
#     sh bench/idle_cpu.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR defaults to build (the optimised build of `make build`). Needs
# Xvfb and xdotool.
set -eu

build=${1:-build}
seconds=${2:-10}
program=$(cd "$build" && pwd)/curvana
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display and writes its number to the fifo.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/displayfd" 2>/dev/null &
xvfb_pid=$!
read -r number <"$work/displayfd"
export DISPLAY=":$number"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

(cd "$build" && exec "$program") >"$work/out" 2>"$work/err" &
program_pid=$!
timeout 60 xdotool search --sync --name Curvana >/dev/null ||
    { echo "no window:" >&2; cat "$work/err" >&2; exit 1; }
# Let the first presents and the start-up settle.
sleep "${IDLE_SETTLE:-1}"

ticks=$(getconf CLK_TCK)
cpu_ticks() {
    # Fields 14 and 15 (utime, stime) after the command name in parentheses.
    sed 's/.*) //' "/proc/$program_pid/stat" | awk '{ print $12 + $13 }'
}
now_ns() { date +%s%N; }

t0=$(now_ns)
c0=$(cpu_ticks)
sleep "$seconds"
c1=$(cpu_ticks)
t1=$(now_ns)
awk -v c="$((c1 - c0))" -v hz="$ticks" -v ns="$((t1 - t0))" 'BEGIN {
    printf "idle CPU in the main menu: %.2f %% of one core over %.1f s\n",
           100 * (c / hz) / (ns / 1e9), ns / 1e9 }'
