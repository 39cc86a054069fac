#!/usr/bin/env bash
# Time from a route list being closed in the route folder to its complete itinerary on the stand-in handheld,
# for COUNT (default 50) route lists written one after another, each after the previous one arrived and a
# random pause of 0 to 1 s (so the lists meet the one-second tick at every phase). Prints each time, then the
# median, the 95th percentile and the largest. The handheld is polled every 5 ms, which bounds the resolution.
#   bench/latency.sh [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-50}
# shellcheck source=bench/kalmo-place.sh
source bench/kalmo-place.sh
open_place
mkdir -p "$place/drafts" "$place/expected"

# The handheld connected and its folder known: a first list has come through.
route_list 2 >"$routes/Erste.txt"
until [[ -s "$card/Erste.itn" ]]; do sleep 0.05; done

times=()
for ((i = 1; i <= count; i++)); do
    name="Liste $i"
    route_list >"$place/drafts/$name.txt"
    "$bin/kalmo-itn" -o "$place/expected" "$place/drafts/$name.txt"
    sleep "0.$((RANDOM % 10))"
    cp "$place/drafts/$name.txt" "$routes/$name.txt"   # closed when cp ends
    start=$(date +%s%N)
    deadline=$((start + 10000000000))
    until cmp -s "$place/expected/$name.itn" "$card/$name.itn"; do
        (( $(date +%s%N) < deadline )) || { echo "no itinerary for $name within 10 s" >&2; exit 1; }
        sleep 0.005
    done
    times+=($(( ($(date +%s%N) - start) / 1000000 )))
done
stop_kalmo

echo "ms: ${times[*]}"
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
    p95 = int(NR * 0.95 + 0.999); if (p95 > NR) p95 = NR
    printf "%d route lists: median %d ms, 95th percentile %d ms, largest %d ms\n", NR, (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2), t[p95], t[NR] }'
