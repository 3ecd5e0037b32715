#!/usr/bin/env bash
# Runs the host benchmarks and prints their figures. Starts its own Xvfb display with jwm and
# stops everything it started. Usage: bench/host/run.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${1:-${ZN_BUILD_DIR:-$ROOT/build}}
BENCH=$BUILD/bench/host
HOST=$(find "$BUILD" -type f -name zephyrnest -perm -u+x | head -n1)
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

# The memory of a process and every process below it: RSS and PSS in MiB.
tree_pids() { local p=$1; echo "$p"; for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do tree_pids "$c"; done; }
memory() {
    local rss=0 pss=0
    for p in $(tree_pids "$1"); do
        read -r r s < <(awk '/^Rss:/{r=$2} /^Pss:/{s=$2} END{print r+0, s+0}' /proc/"$p"/smaps_rollup 2>/dev/null || echo "0 0")
        rss=$((rss + r)); pss=$((pss + s))
    done
    awk -v r="$rss" -v p="$pss" 'BEGIN { printf "RSS %6.1f MiB  PSS %6.1f MiB", r / 1024, p / 1024 }'
}
# Milliseconds from exec until a window with this exact title is mapped.
start_ms() {
    local title=$1; shift
    local t0; t0=$(date +%s%N)
    "$@" >"$WORK/out.log" 2>&1 & local pid=$!
    pids+=("$pid")
    xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null
    echo "$pid $(( ($(date +%s%N) - t0) / 1000000 ))"
}

echo "== Start-up and memory (5 s after start)"
read -r hpid hms < <(start_ms Zephyrnest "$HOST")
sleep 5
echo "host:  window mapped after ${hms} ms; $(memory "$hpid")"
kill "$hpid"; wait "$hpid" 2>/dev/null || true
read -r bpid bms < <(start_ms 'Zephyrnest' "$BENCH/zn_bench_bare_webview" "file://$ROOT/shared/index.html")
sleep 5
echo "bare:  window mapped after ${bms} ms; $(memory "$bpid"); $(head -n1 "$WORK/out.log")"
kill "$bpid"; wait "$bpid" 2>/dev/null || true
