#!/usr/bin/env bash
# Closing Kalmo while a navigator's drive does not answer: Kalmo started offscreen without RAPI.DLL, a
# navigator's card (a FAT image with a folder ITN) mounted through FUSE in a mount namespace of this script's
# own (unshare; it needs root, /dev/fuse, mkfs.vfat and fusefat), a route list delivered, then the FUSE
# process stopped (SIGSTOP) as a network or FUSE drive hangs, either idle or in the middle of writing a large
# route list; then SIGTERM, and the time until Kalmo has ended, against the same with a drive that answers, in
# pairs. Each run checks that Kalmo.ini was written. Kalmo has ended once its process is gone or only its entry
# is left for the kernel: a thread that waits in a write the FUSE server had already taken when it stopped
# cannot be ended by anyone until the server answers (the kernel waits for that answer uninterruptibly), and
# keeps the process entry until then; the window, the settings file and the claim on it are done with by then.
# Usage: bench/hung-drive.sh [PAIRS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-5}
if [[ -z "${KALMO_BENCH_NAMESPACE:-}" ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "bench/hung-drive.sh mounts file systems: run it as root" >&2; exit 1; }
    scripts/setup.sh
    cmake --preset release >/dev/null
    cmake --build --preset release --target Kalmo kalmo-itn kalmo_route_gen >/dev/null
    exec env KALMO_BENCH_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
fi

bin=$PWD/build/release/bin
work=$(mktemp -d)
kalmo=""
fuse=""
cleanup() {
    [[ -n "$fuse" ]] && kill -CONT "$fuse" 2>/dev/null
    [[ -n "$kalmo" ]] && kill -KILL "$kalmo" 2>/dev/null && wait "$kalmo" 2>/dev/null
    fusermount -u -z "$work/TOMTOM" 2>/dev/null || true
    rm -rf "$work"
    return 0
}
trap cleanup EXIT
now_ms() { echo $(($(date +%s%N) / 1000000)); }

card=$work/card.img
mkdir -p "$work/TOMTOM"
mkfs.vfat -C -n KALMOBENCH "$card" 131072 >/dev/null
"$bin/kalmo_route_gen" route 60 "$work/large.txt"
printf 'Start bei Abzweig (840305,4812345) Ulm.\r\nZiel bei Rathaus (1053420,4822000) Augsburg.\r\n' >"$work/small.txt"

# One run: prints the milliseconds from SIGTERM to the end. $1: "answers", "idle" or "writing".
run() {
    local how=$1 place=$work/place
    rm -rf "$place" "$card.busy"
    mkdir -p "$place/Eigene Dateien" "$place/runtime"
    chmod 0700 "$place/runtime"
    cp "$bin/Kalmo" "$place/"
    fusefat -f -s -o rw+ "$card" "$work/TOMTOM" >/dev/null 2>&1 &
    fuse=$!
    until mountpoint -q "$work/TOMTOM"; do sleep 0.01; done
    mkdir -p "$work/TOMTOM/ITN"
    rm -f "$work/TOMTOM/ITN/"*
    (cd "$place" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$place/runtime" DBUS_SESSION_BUS_ADDRESS=disabled: \
        exec ./Kalmo >"$place/kalmo.log" 2>&1) &
    kalmo=$!
    local inode
    inode=$(printf '%x' "$(stat -c %i "$place/Eigene Dateien")")
    until grep -qs "^inotify wd:.* ino:$inode " "/proc/$kalmo/fdinfo/"*; do sleep 0.05; done
    cp "$work/small.txt" "$place/Eigene Dateien/Klein.txt"
    until [[ -s "$work/TOMTOM/ITN/Klein.itn" ]]; do sleep 0.02; done
    if [[ $how == writing ]]; then
        cp "$work/large.txt" "$place/Gross.txt"
        mv "$place/Gross.txt" "$place/Eigene Dateien/Gross.txt"
        # Hung once Kalmo's temporary file has grown on the card.
        until [[ -n "$(find "$work/TOMTOM/ITN" -name '~kalmo-*' -size +1M 2>/dev/null)" ]]; do sleep 0.01; done
    fi
    [[ $how != answers ]] && kill -STOP "$fuse"
    local start
    start=$(now_ms)
    kill -TERM "$kalmo"
    until [[ ! -e /proc/$kalmo/status ]] || grep -q '^State:.*Z' "/proc/$kalmo/status"; do sleep 0.005; done
    echo $(($(now_ms) - start))
    grep -q '^\[Mainform\]' "$place/Kalmo.ini" || { echo "Kalmo.ini was not written ($how)" >&2; exit 1; }
    kill -CONT "$fuse"
    wait "$kalmo" 2>/dev/null || true
    kalmo=""
    fusermount -u -z "$work/TOMTOM"
    wait "$fuse" 2>/dev/null || true
    fuse=""
}

for ((pair = 1; pair <= pairs; pair++)); do
    answers=$(run answers)
    idle=$(run idle)
    writing=$(run writing)
    echo "pair $pair: SIGTERM to the end: drive answers $answers ms, hung while idle $idle ms, hung while writing $writing ms"
done
