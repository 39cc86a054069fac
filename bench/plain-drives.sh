#!/usr/bin/env bash
# What plain drives cost Kalmo while it idles: drives of removable storage that hold no navigator folder (a
# camera's card, a stick of documents), here DRIVES (default 20) FAT images with a folder DCIM, mounted through
# FUSE (fusefat). Kalmo runs offscreen without RAPI.DLL, as on a Linux desktop, in a mount namespace of this
# script's own (it needs root, /dev/fuse, mkfs.vfat and fusefat). PAIRS pairs (default 5) of SECONDS each
# (default 10): Kalmo's processor time with no drive mounted, then with the drives mounted; the figure is the
# median of the pairs' ratios, with against without. The fusefat processes' own processor time while mounted
# is given beside it: every look at a drive costs its FUSE process too.
# PROGRAM measures another Kalmo in place of the build's (one built from an earlier revision, say).
# Usage: bench/plain-drives.sh [SECONDS [PAIRS [DRIVES [PROGRAM]]]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
pairs=${2:-5}
drives=${3:-20}
program=${4:-}
if [[ -z "${KALMO_BENCH_NAMESPACE:-}" ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "bench/plain-drives.sh mounts file systems: run it as root" >&2; exit 1; }
    scripts/setup.sh
    if [[ -z $program ]]; then
        cmake --preset release >/dev/null
        cmake --build --preset release --target Kalmo >/dev/null
    fi
    # The mounts below are this script's alone, and go with it.
    exec env KALMO_BENCH_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
fi

program=${program:-$PWD/build/release/bin/Kalmo}
work=$(mktemp -d)
kalmo=
fusefats=()
cleanup() {
    [[ -n $kalmo ]] && kill -TERM "$kalmo" 2>/dev/null && wait "$kalmo" 2>/dev/null
    { grep " $work/" /proc/self/mounts || true; } | awk '{print $2}' | sort -r | while read -r point; do
        fusermount -u -z "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
    done
    rm -rf "$work"
    return 0
}
trap cleanup EXIT

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "program: $program"

# The drives: FAT images with a folder DCIM, made once.
for ((i = 1; i <= drives; i++)); do
    mkdir -p "$work/drive$i"
    mkfs.vfat -C -n KALMOBENCH "$work/drive$i.img" 1024 >/dev/null
    fusefat -s -o rw+ "$work/drive$i.img" "$work/drive$i" >/dev/null 2>&1
    mkdir "$work/drive$i/DCIM"
    until fusermount -u "$work/drive$i" 2>/dev/null; do sleep 0.05; done
done
# Plugged in: each drive serves when this returns; the process ids are in $fusefats.
plug_all() {
    fusefats=()
    for ((i = 1; i <= drives; i++)); do
        fusefat -s -f -o rw+ "$work/drive$i.img" "$work/drive$i" >/dev/null 2>&1 &
        fusefats+=($!)
    done
    for ((i = 1; i <= drives; i++)); do
        until mountpoint -q "$work/drive$i"; do sleep 0.01; done
    done
}
eject_all() {
    for ((i = 1; i <= drives; i++)); do
        until fusermount -u "$work/drive$i" 2>/dev/null; do sleep 0.05; done
    done
    wait "${fusefats[@]}" 2>/dev/null || true
    fusefats=()
}

place=$work/kalmo
mkdir -p "$place/Eigene Dateien" "$place/runtime"
chmod 0700 "$place/runtime"
cp "$program" "$place/Kalmo"
(cd "$place" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$place/runtime" DBUS_SESSION_BUS_ADDRESS=disabled: \
    exec ./Kalmo >"$place/kalmo.log" 2>&1) &
kalmo=$!
# Running from the moment its watcher holds an inotify watch on the route folder.
inode=$(printf '%x' "$(stat -c %i "$place/Eigene Dateien")")
until grep -qs "^inotify wd:.* ino:$inode " "/proc/$kalmo/fdinfo/"*; do sleep 0.05; done
sleep 2

# Processor time in nanoseconds, from the threads' own counters: finer than the clock ticks of /proc/PID/stat,
# which an idle program hardly reaches in seconds.
kalmo_ns() { cat /proc/"$kalmo"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
fusefat_ns() {
    local sum=0 pid ns rest
    for pid in "${fusefats[@]}"; do
        read -r ns rest <"/proc/$pid/schedstat" && sum=$((sum + ns))
    done
    echo "$sum"
}

echo "== Kalmo idle, $drives plain drives against none, $pairs pairs of $seconds s"
results=()
for ((pair = 1; pair <= pairs; pair++)); do
    before=$(kalmo_ns)
    sleep "$seconds"
    none=$(($(kalmo_ns) - before))
    plug_all
    # The look that the mounts themselves call for is over by then.
    sleep 1
    before=$(kalmo_ns)
    before_fuse=$(fusefat_ns)
    sleep "$seconds"
    with=$(($(kalmo_ns) - before))
    fuse=$(($(fusefat_ns) - before_fuse))
    eject_all
    sleep 1
    echo "pair $pair: Kalmo $((none / 1000)) µs without drives, $((with / 1000)) µs with $drives;" \
        "their fusefat processes $((fuse / 1000)) µs (in $seconds s each)"
    results+=("$none $with $fuse")
done
python3 - "$seconds" "${results[@]}" <<'PY'
import statistics, sys
seconds = float(sys.argv[1])
rows = [tuple(int(v) for v in row.split()) for row in sys.argv[2:]]
ratios = sorted(with_ / none for none, with_, _ in rows)
share = lambda ns: 100 * ns / 1e9 / seconds
print(f"Kalmo without drives: median {share(statistics.median(r[0] for r in rows)):.3f}% of a core; "
      f"with them: {share(statistics.median(r[1] for r in rows)):.3f}%; "
      f"ratio with/without: median {statistics.median(ratios):.2f} (from {ratios[0]:.2f} to {ratios[-1]:.2f})")
print(f"the drives' fusefat processes meanwhile: median {share(statistics.median(r[2] for r in rows)):.3f}% of a core")
PY
