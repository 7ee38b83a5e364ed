#!/bin/bash
# Six curves to a PNG: the replay tool beside gnuplot's png terminal, taken
# in turn in the same run, CPU time (user + system) of each whole process,
# median of RUNS. Each is also timed drawing no curve (the replay tool's
# start screen; gnuplot's empty axes), so the curves' own cost is the
# difference.
#
#     bash bench/graph_vs_gnuplot.sh build-bench [RUNS]
set -eu
build=${1:-build-bench}
runs=${2:-15}
replay=$(cd "$build" && pwd)/curvana-replay
for tool in "$replay" gnuplot; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp help/*.hlp "$work/"

# The same six curves in both: y = x, x^2, 2x^2+3x-5, sqrt(x), x^3-3x, -0.5x.
keys='<Enter><Enter>x<Enter>'
for text in x2 2x2+3x-5 x0.5 x3-3x -0.5x; do
    keys="$keys<Enter><Down><Enter>$text<Enter>"
done
plot='set term pngcairo size 640,480; set output "'$work'/g.png"; set xrange [-9:9]; set yrange [-9:9];'
six="$plot plot x, x**2, 2*x**2+3*x-5, sqrt(x), x**3-3*x, -0.5*x"
none="$plot plot NaN notitle"

# The shell's own timing reads the child's CPU time to the microsecond.
cpu_ms() {
    local TIMEFORMAT='%3U %3S'
    { time "$@" >/dev/null 2>&1; } 2>"$work/t" || true
    awk '{ printf "%.1f\n", ($1 + $2) * 1000 }' "$work/t"
}
mean() { awk '{ s += $1 } END { printf "%.1f", s / NR }'; }

: >"$work/c6"; : >"$work/c0"; : >"$work/g6"; : >"$work/g0"
i=0
while [ "$i" -lt "$runs" ]; do
    (cd "$work" && cpu_ms "$replay" --keys "$keys" --png "$work/c.png" --settle 0) >>"$work/c6"
    (cd "$work" && cpu_ms "$replay" --keys '' --png "$work/c.png" --settle 0) >>"$work/c0"
    cpu_ms gnuplot -e "$six" >>"$work/g6"
    cpu_ms gnuplot -e "$none" >>"$work/g0"
    i=$((i + 1))
done
c6=$(mean <"$work/c6"); c0=$(mean <"$work/c0")
g6=$(mean <"$work/g6"); g0=$(mean <"$work/g0")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "| CPU ms, mean of $runs (the kernel counts CPU time in ticks) | six curves | no curve | the curves |"
echo "|---|---|---|---|"
awk -v c6="$c6" -v c0="$c0" -v g6="$g6" -v g0="$g0" 'BEGIN {
    printf "| Curvana replay tool | %.1f | %.1f | %.1f |\n", c6, c0, c6 - c0
    printf "| gnuplot png terminal | %.1f | %.1f | %.1f |\n", g6, g0, g6 - g0 }'
awk -v c6="$c6" -v c0="$c0" -v g6="$g6" -v g0="$g0" 'BEGIN {
    curves = g6 - g0 > 0 ? (c6 - c0) / (g6 - g0) : 0
    printf "ratio, whole run: %.2f; the curves alone: %.2f\n", c6 / g6, curves }'
