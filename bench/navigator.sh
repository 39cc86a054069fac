#!/usr/bin/env bash
# Navigators mounted as a drive, with the whole program: Kalmo started offscreen as on a Linux desktop, in a
# mount namespace of this script's own (unshare; it needs root, /dev/fuse, mkfs.vfat and fusefat):
#   1. plugging in: a route list waits, a navigator's card (a FAT image with a folder ITN) is mounted through
#      FUSE, and the time until its itinerary is complete on the card is taken; RUNS plug-ins (default 20):
#      median, 95th percentile, most; and how many of the ejects right after the arrival found the drive busy;
#   2. a route list written while a navigator is mounted, against one written while the stand-in handheld is
#      attached: the time until it is on the device, RUNS of each, alternating;
#   3. idle: Kalmo's processor time with 20 unrelated mounts and no navigator against none, PAIRS pairs of
#      SECONDS each (default 3 of 10).
# Usage: bench/navigator.sh [RUNS [SECONDS [PAIRS]]]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
seconds=${2:-10}
pairs=${3:-3}
if [[ -z "${KALMO_BENCH_NAMESPACE:-}" ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "bench/navigator.sh mounts file systems: run it as root" >&2; exit 1; }
    scripts/setup.sh
    cmake --preset release >/dev/null
    cmake --build --preset release --target Kalmo RAPI kalmo-itn >/dev/null
    # The mounts below are this script's alone, and go with it.
    exec env KALMO_BENCH_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
fi

bin=$PWD/build/release/bin
work=$(mktemp -d)
kalmos=()
cleanup() {
    for pid in "${kalmos[@]}"; do kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    { grep " $work/" /proc/self/mounts || true; } | awk '{print $2}' | sort -r | while read -r point; do
        umount -l "$point" 2>/dev/null || fusermount -u -z "$point" 2>/dev/null || true
    done
    rm -rf "$work"
    return 0
}
trap cleanup EXIT
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A folder as a user has it, with Kalmo started in it; with "handheld", also RAPI.DLL and the stand-in's card.
# Prints the folder; the process id is the last of $kalmos.
start_kalmo() {
    local place=$work/$1
    mkdir -p "$place/Eigene Dateien" "$place/runtime"
    chmod 0700 "$place/runtime"
    cp "$bin/Kalmo" "$place/"
    if [[ $1 == handheld ]]; then
        cp "$bin/RAPI.DLL" "$place/"
        mkdir -p "$place/PocketPC/SD CARD/ITN"
    fi
    (cd "$place" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$place/runtime" RAPI_DEVICE_ROOT="$place/PocketPC" \
        DBUS_SESSION_BUS_ADDRESS=disabled: exec ./Kalmo >"$place/kalmo.log" 2>&1) &
    kalmos+=($!)
    # Running from the moment its watcher holds an inotify watch on the route folder.
    local inode
    inode=$(printf '%x' "$(stat -c %i "$place/Eigene Dateien")")
    until grep -qs "^inotify wd:.* ino:$inode " "/proc/${kalmos[-1]}/fdinfo/"*; do sleep 0.05; done
}

route_list() { printf 'Start bei Abzweig (840305,4812345) Ulm %s.\r\nZiel bei Rathaus (1053420,4822000) Augsburg.\r\n' "$1"; }
expected_size() { route_list "$1" >"$work/probe.txt" && "$bin/kalmo-itn" "$work/probe.txt" | wc -c; }
# Waits until file holds size bytes; fails after 20 s.
wait_for() {
    local file=$1 size=$2 until=$(($(now_ms) + 20000))
    until [[ -f "$file" && $(stat -c %s "$file") -eq $size ]]; do
        (($(now_ms) < until)) || { echo "$file did not arrive" >&2; return 1; }
        sleep 0.005
    done
}
summary() {
    python3 - "$@" <<'PY'
import math, statistics, sys
label, values = sys.argv[1], sorted(int(v) for v in sys.argv[2:])
p95 = values[min(len(values) - 1, math.ceil(0.95 * len(values)) - 1)]
print(f"{label}: median {statistics.median(values):.0f} ms, 95th percentile {p95} ms, most {values[-1]} ms"
      f" ({len(values)} runs)")
PY
}

# The navigator's card: a FAT image with the folder ITN, made and prepared once.
card=$work/card.img
mount_point=$work/TOMTOM
mkdir -p "$mount_point"
mkfs.vfat -C -n KALMOBENCH "$card" 4096 >/dev/null
plug() { fusefat -s -o rw+ "$card" "$mount_point" >/dev/null; }
eject() { fusermount -u "$mount_point" 2>/dev/null; }
plug
mkdir "$mount_point/ITN"
until eject; do sleep 0.05; done

echo "== 1. plugging in while a route list waits, $runs plug-ins"
navigator=$work/navigator
start_kalmo navigator >/dev/null
arrivals=()
busy=0
for ((run = 1; run <= runs; run++)); do
    route_list "$run" >"$navigator/Eigene Dateien/Tour$run.txt"
    size=$(expected_size "$run")
    sleep 0.5
    start=$(now_ms)
    plug
    wait_for "$mount_point/ITN/Tour$run.itn" "$size"
    arrivals+=($(($(now_ms) - start)))
    if ! eject; then
        busy=$((busy + 1))
        until eject; do sleep 0.05; done
    fi
done
summary "plug-in to the waiting itinerary on the navigator" "${arrivals[@]}"
echo "ejects right after the arrival that found the drive busy: $busy of $runs"

echo "== 2. a route list written while the device is there: navigator against handheld, $runs each"
plug
handheld=$work/handheld
start_kalmo handheld >/dev/null
sleep 2
on_drive=()
on_handheld=()
for ((run = 1; run <= runs; run++)); do
    size=$(expected_size "w$run")
    start=$(now_ms)
    route_list "w$run" >"$navigator/Eigene Dateien/Weg$run.txt"
    wait_for "$mount_point/ITN/Weg$run.itn" "$size"
    on_drive+=($(($(now_ms) - start)))
    start=$(now_ms)
    route_list "w$run" >"$handheld/Eigene Dateien/Weg$run.txt"
    wait_for "$handheld/PocketPC/SD CARD/ITN/Weg$run.itn" "$size"
    on_handheld+=($(($(now_ms) - start)))
done
summary "navigator mounted as a drive" "${on_drive[@]}"
summary "stand-in handheld            " "${on_handheld[@]}"
until eject; do sleep 0.05; done
for pid in "${kalmos[@]}"; do kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
kalmos=()

echo "== 3. idle without a navigator: 20 unrelated mounts against none, $pairs pairs of ${seconds} s"
idle=$work/idle
start_kalmo idle >/dev/null
pid=${kalmos[-1]}
sleep 2
# The processor time of all of Kalmo's threads, in nanoseconds: finer than the clock ticks of /proc/PID/stat,
# which an idle program hardly reaches in seconds.
cpu_ns() { cat /proc/"$pid"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
cpu_us_over() {
    local before
    before=$(cpu_ns)
    sleep "$seconds"
    echo $((($(cpu_ns) - before) / 1000))
}
mounts() {
    for i in $(seq 20); do
        mkdir -p "$work/other/$i"
        if [[ $1 == on ]]; then mount -t tmpfs "other$i" "$work/other/$i"; else umount "$work/other/$i"; fi
    done
}
for ((pair = 1; pair <= pairs; pair++)); do
    none=$(cpu_us_over)
    mounts on
    sleep 1
    with=$(cpu_us_over)
    mounts off
    sleep 1
    echo "pair $pair: without other mounts $none µs, with 20 mounts $with µs of processor time in ${seconds} s"
done
