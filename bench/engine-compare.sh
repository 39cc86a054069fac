#!/usr/bin/env bash
# The conversion of this checkout against an earlier revision, both built here and measured in the same run:
#   1. kalmo-itn on a generated route list, the earlier build's and this one's in pairs (bench/paired.py);
#   2. the window's conversion: each build's Kalmo started with the stand-in handheld, the route list moved into
#      its route folder, and the processor time Kalmo spends until the itinerary is complete on the handheld
#      (reading, converting and writing it line by line), in alternating runs of both builds.
# Usage: bench/engine-compare.sh [REVISION [MEGABYTES [RUNS]]]
#   REVISION defaults to 6e58d42, the last one before the window and kalmo-itn shared one conversion engine.
set -euo pipefail
cd "$(dirname "$0")/.."
revision=${1:-6e58d42}
megabytes=${2:-100}
runs=${3:-5}
scripts/setup.sh --bench
work=$(mktemp -d)
kalmo=""
cleanup() {
    [[ -n "$kalmo" ]] && kill -TERM "$kalmo" 2>/dev/null && wait "$kalmo" 2>/dev/null
    git worktree remove --force "$work/earlier" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== building $revision and this checkout"
git worktree add --detach "$work/earlier" "$revision" >/dev/null 2>&1
cmake -S "$work/earlier" -B "$work/earlier-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALMO_TESTS=OFF \
    -DKALMO_BENCH=OFF >/dev/null
cmake --build "$work/earlier-build" --target kalmo-itn Kalmo RAPI >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target kalmo-itn Kalmo RAPI kalmo_route_gen >/dev/null
earlier=$work/earlier-build/bin
now=$PWD/build/release/bin

"$now/kalmo_route_gen" route "$megabytes" "$work/route.txt"
cmp -s <("$earlier/kalmo-itn" "$work/route.txt") <("$now/kalmo-itn" "$work/route.txt") ||
    { echo "the two builds write different itineraries" >&2; exit 1; }

echo "== 1. kalmo-itn, ${megabytes} MB route list, $revision against this checkout"
bench/paired.py 31 "$earlier/kalmo-itn" "$work/route.txt" -- "$now/kalmo-itn" "$work/route.txt" >"$work/itn.json"
python3 - "$work/itn.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(f"earlier {r['first']*1000:7.1f} ms, now {r['second']*1000:7.1f} ms: the earlier one takes {r['ratio']:.3f} times"
      f" as long as this one, median of {r['runs']} pairs (quartiles {r['ratio_low']:.3f}-{r['ratio_high']:.3f})")
PY

# Kalmo's processor time (user + system, in clock ticks) from /proc.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# One run of the window's conversion with the build in $1: prints the processor time in milliseconds.
window_run() {
    local bin=$1 place
    place=$(mktemp -d -p "$work")
    mkdir -p "$place/Eigene Dateien" "$place/PocketPC/SD CARD/ITN" "$place/runtime"
    chmod 0700 "$place/runtime"
    cp "$bin/Kalmo" "$bin/RAPI.DLL" "$place/"
    (cd "$place" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$place/runtime" RAPI_DEVICE_ROOT="$place/PocketPC" \
        DBUS_SESSION_BUS_ADDRESS=disabled: exec ./Kalmo >"$place/kalmo.log" 2>&1) &
    kalmo=$!
    # Running from the moment its watcher holds an inotify watch on the route folder.
    local inode
    inode=$(printf '%x' "$(stat -c %i "$place/Eigene Dateien")")
    until grep -qs "^inotify wd:.* ino:$inode " "/proc/$kalmo/fdinfo/"*; do sleep 0.05; done
    # Settled once a first small route list has arrived.
    printf 'bei Ort (840305,4812345) Erste.\r\n' >"$place/Eigene Dateien/Erste.txt"
    until [[ -s "$place/PocketPC/SD CARD/ITN/Erste.itn" ]]; do sleep 0.05; done
    sleep 1
    cp "$work/route.txt" "$place/Gross.txt"
    local before
    before=$(cpu_ticks "$kalmo")
    mv "$place/Gross.txt" "$place/Eigene Dateien/Gross.txt"
    until [[ -f "$place/PocketPC/SD CARD/ITN/Gross.itn" &&
        $(stat -c %s "$place/PocketPC/SD CARD/ITN/Gross.itn") -eq $expected ]]; do
        sleep 0.02
    done
    echo $((($(cpu_ticks "$kalmo") - before) * 1000 / $(getconf CLK_TCK)))
    kill -TERM "$kalmo"
    wait "$kalmo" 2>/dev/null || true
    kalmo=""
    rm -rf "$place"
}

expected=$("$now/kalmo-itn" "$work/route.txt" | wc -c)
echo "== 2. the window's conversion, ${megabytes} MB route list to the stand-in handheld, $runs runs each"
ratios=()
for ((run = 1; run <= runs; run++)); do
    a=$(window_run "$earlier")
    b=$(window_run "$now")
    echo "run $run: earlier $a ms, now $b ms of processor time"
    ratios+=("$a/$b")
done
python3 - "${ratios[@]}" <<'PY'
import statistics, sys
r = sorted(int(a) / int(b) for a, b in (x.split("/") for x in sys.argv[1:]))
print(f"the earlier window takes {statistics.median(r):.3f} times the processor time of this one, median of"
      f" {len(r)} pairs (from {r[0]:.3f} to {r[-1]:.3f})")
PY
