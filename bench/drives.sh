#!/usr/bin/env bash
# The drive monitor on FAT images mounted through FUSE (needs root; the program makes a mount namespace of its
# own, so nothing it mounts is seen outside it): PLUGS (default 20) plug-ins of a navigator until it is
# connected, and idle processor time with no navigator, with and without 20 unrelated tmpfs mounts, in pairs.
#   bench/drives.sh [PLUGS] [IDLE_SECONDS] [PAIRS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target kalmo_drive_bench >/dev/null
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
build/release/bin/kalmo_drive_bench "${1:-20}" "${2:-10}" "${3:-3}"
