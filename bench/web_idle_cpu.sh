#!/bin/sh
# Idle CPU of the web page: serves the page on 127.0.0.1, opens it in a
# headless Chromium, lets the program sit in the main menu for SECONDS
# (default 20) and prints the share of one core that the whole browser (all
# of its processes) used meanwhile, beside the same browser on a page that
# only wakes at every hundredth of a second, on a page that changes two rows
# of a 640 x 480 canvas five times a second (as often as the menu's blink
# changes the screen, with the page's own canvas options: what showing the
# blink alone costs) and on an empty page, all in the same run.
#
#     sh bench/web_idle_cpu.sh [WEB_DIR] [SECONDS]
#
# WEB_DIR defaults to build-web (made by `make web`). Needs node and
# Debian's chromium.
set -eu

web=$(cd "${1:-build-web}" && pwd)
seconds=${2:-20}
here=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$web/index.html" ] || { echo "no page in $web (make web)" >&2; exit 2; }
for tool in node chromium setsid; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
server_pid=
browser_pid=
browser_group=
cleanup() {
    [ -n "$browser_pid" ] && kill -- "-$browser_pid" 2>/dev/null
    [ -n "$browser_group" ] && kill -- "-$browser_group" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

node "$here/scripts/serve-web.mjs" "$web" 0 >"$work/server" 2>&1 &
server_pid=$!
url=
for _ in $(seq 100); do
    url=$(sed -n 's/.*\(http:\/\/127\.0\.0\.1:[0-9]*\/\).*/\1/p' "$work/server")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || { echo "the server did not start" >&2; exit 1; }

sandbox=
[ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox

ticks=$(getconf CLK_TCK)
# User + system time of every process in the browser's process group, one
# "pid ticks" line each.
group_ticks() {
    cat /proc/[0-9]*/stat 2>/dev/null | awk -v g="$browser_group" '{
        pid = $1; sub(/^.*\) /, ""); if ($3 == g) print pid, $12 + $13 }'
}
# The process group of the browser using the profile: setsid may have forked
# on its way, so that it need not be the group of the process started.
find_group() {
    pid=$(pgrep -f -- "--user-data-dir=$work/profile" | head -n 1)
    [ -n "$pid" ] && ps -o pgid= -p "$pid" | tr -d ' '
}
# Ticks spent between two group_ticks lists: for each process of the second
# list what it spent since the first (all of it when it is new). A process
# that ended in between counts nothing, where summing the totals would take
# its whole life away.
ticks_between() {
    awk 'FILENAME == ARGV[1] { before[$1] = $2; next }
         { t += $2 - ($1 in before ? before[$1] : 0) } END { print t + 0 }' "$1" "$2"
}
now_ns() { date +%s%N; }

# Measures the browser on one page; prints the share of one core.
measure() {
    rm -rf "$work/profile"
    setsid chromium --headless --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$work/profile" $sandbox "$1" >"$work/browser" 2>&1 &
    browser_pid=$!
    # Let the page load and the program build its screen.
    sleep "${IDLE_SETTLE:-5}"
    browser_group=$(find_group)
    t0=$(now_ns)
    group_ticks >"$work/ticks0"
    sleep "$seconds"
    group_ticks >"$work/ticks1"
    t1=$(now_ns)
    spent=$(ticks_between "$work/ticks0" "$work/ticks1")
    kill -- "-$browser_pid" 2>/dev/null || true
    [ -n "$browser_group" ] && kill -- "-$browser_group" 2>/dev/null || true
    wait "$browser_pid" 2>/dev/null || true
    browser_pid=
    browser_group=
    awk -v c="$spent" -v hz="$ticks" -v ns="$((t1 - t0))" 'BEGIN {
        printf "%.2f %% of one core over %.1f s", 100 * (c / hz) / (ns / 1e9), ns / 1e9 }'
}

ticking='data:text/html,<script>function tick() { setTimeout(tick, 11 - Date.now() % 10); } tick();</script>'
blinking='data:text/html,<canvas id=c width=640 height=480></canvas><script>const x = document.getElementById("c").getContext("2d", {alpha: false, desynchronized: true}); const rows = new ImageData(640, 2); let on = 0; function step() { on ^= 255; rows.data.fill(on); x.putImageData(rows, 0, 250); setTimeout(step, 200); } step();</script>'
page=$(measure "$url")
tick=$(measure "$ticking")
blink=$(measure "$blinking")
blank=$(measure about:blank)
echo "web page idle in the main menu: $page"
echo "a page that only wakes every hundredth: $tick"
echo "a page that changes its canvas five times a second: $blink"
echo "an empty page: $blank"
