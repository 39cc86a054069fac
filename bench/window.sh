#!/usr/bin/env bash
# Measures the program Kalmo on a virtual X server, started as a user starts it, with the stand-in handheld
# attached:
#   - time from the start of the process to its window being shown (5 runs),
#   - resident memory two seconds after the start,
#   - time from the close request (SIGTERM) to the end of the process,
#   - processor use over 60 idle seconds, with a few files and with 10,000 files on each side, with no handheld
#     attached, and without RAPI.DLL,
#   - the cost of one tick with 10,000 route lists and 10,000 itineraries (kalmo_window_bench).
#   bench/window.sh [IDLE_SECONDS]    (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
idle=${1:-60}
scripts/setup.sh --bench
cmake --preset release >/dev/null
cmake --build --preset release --target Kalmo RAPI kalmo_window_bench >/dev/null

scratch=$(mktemp -d)
xvfb=""
kalmo=""
cleanup() {
    [[ -n "$kalmo" ]] && kill -KILL "$kalmo" 2>/dev/null || true
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# A virtual X server of our own.
source scripts/virtual-display.sh
start_virtual_display "$scratch" 1280x1024x24
export QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset RAPI_DEVICE_ROOT RAPI_FAULTS RAPI_CONNECT_DELAY_MS

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# A folder as a user has it: the program with its library, the route folder, the handheld's storage.
make_place() {
    local place=$1 count=$2
    mkdir -p "$place/Eigene Dateien" "$place/PocketPC/SD CARD/ITN"
    cp build/release/bin/Kalmo build/release/bin/RAPI.DLL "$place/"
    (cd "$place" && for i in $(seq -w 1 "$count"); do
        : >"Eigene Dateien/Route $i.txt"
        : >"PocketPC/SD CARD/ITN/Route $i.itn"
    done)
}

start_kalmo() {
    (cd "$1" && exec ./Kalmo) &
    kalmo=$!
}

stop_kalmo() {
    kill -TERM "$kalmo"
    wait "$kalmo" || true
    kalmo=""
}

make_place "$scratch/small" 3
echo "== start, memory and close (5 runs, 3 files on each side)"
for run in 1 2 3 4 5; do
    rm -f "$scratch/small/Kalmo.ini"
    start=$(now_ms)
    start_kalmo "$scratch/small"
    until xwininfo -name Kalmo 2>/dev/null | grep -q "IsViewable"; do sleep 0.005; done
    shown=$(( $(now_ms) - start ))
    sleep 2
    rss=$(awk '/VmRSS/ { print $2 }' "/proc/$kalmo/status")
    closing=$(now_ms)
    stop_kalmo
    closed=$(( $(now_ms) - closing ))
    echo "run $run: window shown after ${shown} ms, RSS ${rss} kB, close to exit ${closed} ms"
done

idle_use() {
    local place=$1
    start_kalmo "$place"
    sleep 5
    local before after
    before=$(cpu_ticks "$kalmo")
    sleep "$idle"
    after=$(cpu_ticks "$kalmo")
    local rss
    rss=$(awk '/VmRSS/ { print $2 }' "/proc/$kalmo/status")
    stop_kalmo
    awk -v t=$(( after - before )) -v hz="$(getconf CLK_TCK)" -v s="$idle" -v rss="$rss" \
        'BEGIN { printf "processor %.2f%% of one core over %d s (%d ticks of 1/%d s), RSS %d kB\n", 100 * t / hz / s, s, t, hz, rss }'
}

echo "== idle, handheld attached, 3 files on each side"
idle_use "$scratch/small"
make_place "$scratch/large" 10000
echo "== idle, handheld attached, 10,000 files on each side"
idle_use "$scratch/large"

echo "== idle, no handheld attached (RAPI.DLL beside the program, its storage folder missing)"
mv "$scratch/small/PocketPC" "$scratch/small/PocketPC.weg"
idle_use "$scratch/small"
echo "== idle, without RAPI.DLL"
rm "$scratch/small/RAPI.DLL"
idle_use "$scratch/small"

echo "== one tick, 10,000 route lists and 10,000 itineraries (offscreen)"
QT_QPA_PLATFORM=offscreen build/release/bin/kalmo_window_bench 10000 10000
