#!/usr/bin/env bash
# What the connection monitor costs when it runs alone: its share of one processor core over SECONDS (default 15)
# without the remote API library and with the stand-in handheld attached, and how long stopping it takes.
#   bench/monitor-cpu.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
cmake --preset release >/dev/null
cmake --build --preset release --target kalmo_monitor_driver RAPI >/dev/null
bin=build/release/bin

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The driver copied alone into a folder of its own finds no RAPI.DLL beside itself.
mkdir -p "$scratch/nolib" "$scratch/PocketPC/SD CARD/ITN"
cp "$bin/kalmo_monitor_driver" "$scratch/nolib/"
for i in 1 2 3 4 5; do
    printf '867514|4820958|Ulm|0|\r\n' >"$scratch/PocketPC/SD CARD/ITN/Route$i.itn"
done

echo "== without RAPI.DLL (${seconds}s)"
(cd "$scratch" && env -u RAPI_DEVICE_ROOT -u RAPI_FAULTS nolib/kalmo_monitor_driver "$seconds")
echo "== stand-in handheld attached (${seconds}s)"
RAPI_DEVICE_ROOT="$scratch/PocketPC" RAPI_FAULTS= "$bin/kalmo_monitor_driver" "$seconds"
