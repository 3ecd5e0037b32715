#!/usr/bin/env bash
# Runs the host benchmarks and prints their figures. Starts its own Xvfb display with jwm and
# stops everything it started. Usage: bench/host/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${1:-${ZN_BUILD_DIR:-$ROOT/build}}
BENCH=$BUILD/bench/host
HOST=${ZN_BENCH_HOST:-$(find "$BUILD" -type f -name zephyrnest -perm -u+x | head -n1)}  # ZN_BENCH_HOST: another host binary
cmake --build "$BUILD" --target zephyrnest zn_bench_assets zn_bench_detector zn_bench_bare_webview >/dev/null

WORK=$(mktemp -d)
pids=()
cleanup() {
    for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null & pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$WORK/display")
export XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache XDG_CONFIG_HOME=$WORK/config NO_AT_BRIDGE=1
eval "$(dbus-launch --sh-syntax)"; pids+=("$DBUS_SESSION_BUS_PID")
jwm 2>/dev/null & pids+=($!)
sleep 0.5

echo "== Asset table"
"$BENCH/zn_bench_assets"

echo "== Detector"
xterm -T bench -e sleep 600 & pids+=($!)
xdotool search --sync --name '^bench$' windowactivate --sync >/dev/null
"$BENCH/zn_bench_detector"

# The memory of a process and every process below it. Sets MEM_RSS, MEM_PSS (whole tree) and
# MEM_OWN (PSS of the process itself), in KiB, and MEM_PARTS (PSS MiB of each process).
tree_pids() { local p=$1; echo "$p"; for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do tree_pids "$c"; done; }
memory() {
    local r s first=1
    MEM_RSS=0 MEM_PSS=0 MEM_OWN=0 MEM_PARTS=""
    for p in $(tree_pids "$1"); do
        read -r r s < <(awk '/^Rss:/{r=$2} /^Pss:/{s=$2} END{print r+0, s+0}' /proc/"$p"/smaps_rollup 2>/dev/null || echo "0 0")
        MEM_RSS=$((MEM_RSS + r)); MEM_PSS=$((MEM_PSS + s))
        ((first)) && MEM_OWN=$s && first=0
        MEM_PARTS+="$(cat /proc/"$p"/comm 2>/dev/null) $((s / 1024)), "
    done
    MEM_PARTS=${MEM_PARTS%, }
}
# Starts a program with start-up milestones on, waits for its page to load and sets MAPPED and
# LOADED (milliseconds from exec to the window's map and to the page's load) and PID.
start_measured() {
    local t0
    RUN=$((${RUN:-0} + 1)); log=$WORK/start-$RUN.log  # a fresh file: never an earlier run's lines
    t0=$(date +%s%3N)
    ZEPHYRNEST_STARTUP_TRACE=1 "$@" >"$log" 2>&1 & PID=$!
    pids+=("$PID")
    for _ in $(seq 1200); do grep -qs '^\[startup\] page loaded ' "$log" && break; sleep 0.05; done
    at() { sed -n "s/^\[startup\] $1 .*@//p" "$log" | head -n1; }
    grep -q '^\[startup\] page loaded ' "$log" || { echo "no page load in 60 s: $*" >&2; exit 1; }
    MAPPED=$(( $(at 'window mapped') - t0 ))
    LOADED=$(( $(at 'page loaded') - t0 ))
}
stop_measured() { kill "$PID"; wait "$PID" 2>/dev/null || true; }
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# "median (min-max)" of KiB figures, in MiB.
mib_spread() {
    printf '%s\n' "$@" | sort -n |
        awk '{v[NR]=$1} END {printf "%6.1f (%.1f-%.1f)", v[int((NR+1)/2)] / 1024, v[1] / 1024, v[NR] / 1024}'
}
# "median (min-max)" of the ratios host/bare, round by round.
ratio_spread() {
    local -n a=$1 b=$2
    for i in "${!a[@]}"; do echo "${a[i]} ${b[i]}"; done |
        awk '{print $1 / $2}' | sort -n |
        awk '{v[NR]=$1} END {printf "%.3f (%.3f-%.3f)", v[int((NR+1)/2)], v[1], v[NR]}'
}

# Both programs start in turns, several times, the first one of each round alternating, so that
# neither always finds warmer file caches. The second starts once the first has loaded and idled
# for 3 s; 3 s after the second has loaded, the memory of both is read at the same moment, so
# that both see the same other processes sharing their libraries (which PSS depends on).
ROUNDS=${ZN_BENCH_ROUNDS:-5}
echo "== Start-up (median of $ROUNDS, ms from exec) and memory (3 s after the page loaded, median (min-max) of $ROUNDS)"
declare -a hmap hload bmap bload hrss hpss hown brss bpss bown
start_host() {
    start_measured "$HOST"; HPID=$PID; hmap+=("$MAPPED"); hload+=("$LOADED")
    hsteps=$(sed -n 's/^\[startup\] \(.*\) +\([0-9]*\) ms @.*/\1 \2/p' "$log" | paste -sd, | sed 's/,/, /g')
}
start_bare() { start_measured "$BENCH/zn_bench_bare_webview" "$ROOT/shared"; BPID=$PID; bmap+=("$MAPPED"); bload+=("$LOADED"); }
for ((round = 1; round <= ROUNDS; round++)); do
    if ((round % 2)); then start_host; sleep 3; start_bare; else start_bare; sleep 3; start_host; fi
    sleep 3
    memory "$HPID"; hrss+=("$MEM_RSS"); hpss+=("$MEM_PSS"); hown+=("$MEM_OWN"); hparts=$MEM_PARTS
    memory "$BPID"; brss+=("$MEM_RSS"); bpss+=("$MEM_PSS"); bown+=("$MEM_OWN"); bparts=$MEM_PARTS
    PID=$HPID stop_measured; PID=$BPID stop_measured
done
printf 'host:  window mapped %5d ms, page loaded %5d ms\n' "$(median "${hmap[@]}")" "$(median "${hload[@]}")"
printf 'bare:  window mapped %5d ms, page loaded %5d ms\n' "$(median "${bmap[@]}")" "$(median "${bload[@]}")"
echo "rounds (mapped/loaded ms): host ${hmap[*]} / ${hload[*]}; bare ${bmap[*]} / ${bload[*]}"
echo "host milestones, ms since start (last round): $hsteps"
echo "memory MiB        RSS tree                PSS tree                PSS of the process itself"
printf 'host:         %s   %s   %s\n' "$(mib_spread "${hrss[@]}")" "$(mib_spread "${hpss[@]}")" "$(mib_spread "${hown[@]}")"
printf 'bare:         %s   %s   %s\n' "$(mib_spread "${brss[@]}")" "$(mib_spread "${bpss[@]}")" "$(mib_spread "${bown[@]}")"
printf 'host / bare:  %s    %s    %s   (round by round)\n' "$(ratio_spread hrss brss)" "$(ratio_spread hpss bpss)" "$(ratio_spread hown bown)"
echo "PSS MiB per process (last round): host $hparts; bare $bparts"
