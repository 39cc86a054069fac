#!/usr/bin/env bash
# Kalmo's peak memory while a large route list lies in its route folder and is converted to the handheld.
# A planner's list of MEGABYTES (default 1024) is generated beside the route folder, the program is started
# offscreen with the stand-in handheld, a small list is carried first (the handheld connected, the program
# settled: its peak memory then is the baseline of this run), then the large list is moved in and its whole
# itinerary awaited. Prints the sizes, the peak resident memory (VmHWM) before and after, and the ratios of the
# growth to the file and to the itinerary, and how long the conversion held the window's thread (from the
# list being moved in to its itinerary complete; this includes up to one second until the next tick).
#   bench/large-route.sh [MEGABYTES]
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-1024}
# shellcheck source=bench/kalmo-place.sh
source bench/kalmo-place.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kalmo_route_gen >/dev/null
open_place

peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$kalmo/status"; }

"$bin/kalmo_route_gen" route "$megabytes" "$place/Gross.txt"
"$bin/kalmo-itn" -o "$place" "$place/Gross.txt" 2>/dev/null
expected=$(stat -c %s "$place/Gross.itn")
file=$(stat -c %s "$place/Gross.txt")

route_list 2 >"$routes/Erste.txt"
until [[ -s "$card/Erste.itn" ]]; do sleep 0.05; done
sleep 2
before=$(peak_kb)

start=$(now_ms)
mv "$place/Gross.txt" "$routes/Gross.txt"
until [[ -f "$card/Gross.itn" && $(stat -c %s "$card/Gross.itn") -eq $expected ]]; do
    kill -0 "$kalmo" 2>/dev/null || { echo "Kalmo ended" >&2; exit 1; }
    sleep 0.05
done
took=$(($(now_ms) - start))
cmp -s "$place/Gross.itn" "$card/Gross.itn" || { echo "the itinerary differs from kalmo-itn's" >&2; exit 1; }
after=$(peak_kb)
stop_kalmo

awk -v file="$file" -v itn="$expected" -v before="$before" -v after="$after" -v took="$took" 'BEGIN {
    mb = 1048576
    printf "route list %.0f MB, its itinerary %.1f MB\n", file / mb, itn / mb
    printf "peak memory: %.1f MB before, %.1f MB after (growth %.1f MB)\n", before / 1024, after / 1024, (after - before) / 1024
    printf "growth / route list: %.3f; growth / itinerary: %.2f\n", (after - before) * 1024 / file, (after - before) * 1024 / itn
    printf "route list moved in -> itinerary complete: %d ms\n", took }'
