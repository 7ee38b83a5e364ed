#!/bin/sh
# Idle CPU of the web page: serves the page on 127.0.0.1, opens it in a
# headless Chromium, lets the program sit in the main menu for SECONDS
# (default 20) and prints the share of one core that the whole browser (all
# of its processes) used meanwhile, beside the same browser on a page that
# only wakes at every hundredth of a second (the least a page that blinks by
# the hundredths can cost) and on an empty page.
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
cleanup() {
    [ -n "$browser_pid" ] && kill -- "-$browser_pid" 2>/dev/null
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
# User + system time of every process in the browser's process group.
group_ticks() {
    for stat in /proc/[0-9]*/stat; do
        sed 's/.*) //' "$stat" 2>/dev/null
    done | awk -v g="$browser_pid" '$3 == g { t += $12 + $13 } END { print t + 0 }'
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
    t0=$(now_ns)
    c0=$(group_ticks)
    sleep "$seconds"
    c1=$(group_ticks)
    t1=$(now_ns)
    kill -- "-$browser_pid" 2>/dev/null || true
    wait "$browser_pid" 2>/dev/null || true
    browser_pid=
    awk -v c="$((c1 - c0))" -v hz="$ticks" -v ns="$((t1 - t0))" 'BEGIN {
        printf "%.2f %% of one core over %.1f s", 100 * (c / hz) / (ns / 1e9), ns / 1e9 }'
}

ticking='data:text/html,<script>function tick() { setTimeout(tick, 11 - Date.now() % 10); } tick();</script>'
page=$(measure "$url")
tick=$(measure "$ticking")
blank=$(measure about:blank)
echo "web page idle in the main menu: $page"
echo "a page that only wakes every hundredth: $tick"
echo "an empty page: $blank"
