#!/usr/bin/env bash
# Conversion speed and memory, each against a baseline measured in the same run:
#   1. kalmo-itn on a generated 100 MB route list against `wc -l` on the same file (whole processes, output to
#      /dev/null), and its peak memory against the file's size;
#   2. the in-memory itinerary builder (Google Benchmark), in MB/s;
#   3. kalmo-itn against GPSBabel (tomtom_itn, -x transform,rte=wpt) on the same 100,000 way points: speed and
#      peak memory.
# Usage: bench/conversion.sh [MEGABYTES]   (default 100)
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-100}
scripts/setup.sh --bench
cmake --preset release >/dev/null
cmake --build --preset release --target kalmo-itn kalmo_route_gen kalmo_conversion_bench >/dev/null
bin=$PWD/build/release/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mean() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['results'][int(sys.argv[2])]['median'])" "$@"; }
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

echo "== 1. kalmo-itn against wc -l, ${megabytes} MB route list"
"$bin/kalmo_route_gen" route "$megabytes" "$work/route.txt"
cat "$work/route.txt" >/dev/null
# The machine is shared: each run of kalmo-itn is paired with a run of wc -l right before it, and the figure is
# the median of the pairs' ratios, so that a change in the load between runs does not land on one side only.
size_kb=$(( $(stat -c %s "$work/route.txt") / 1024 ))
itn_kb=$(peak_kb "$bin/kalmo-itn" "$work/route.txt")
python3 - "$work/route.txt" "$bin/kalmo-itn" "$size_kb" "$itn_kb" "$megabytes" <<'PY'
import statistics, subprocess, sys, time
route, itn_program, size_kb, itn_kb, mb = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:])
def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start
for _ in range(3):
    timed(["wc", "-l", route]); timed([itn_program, route])
# Starting a process costs the same for both; it is measured with `true` and taken off both times.
start_cost = statistics.median(timed(["true"]) for _ in range(31))
pairs = []
for _ in range(31):
    pairs.append((timed(["wc", "-l", route]) - start_cost, timed([itn_program, route]) - start_cost))
wc = statistics.median(p[0] for p in pairs)
itn = statistics.median(p[1] for p in pairs)
ratios = sorted(p[0] / p[1] for p in pairs)
print(f"wc -l          {wc*1000:8.1f} ms  ({mb/wc:7.0f} MB/s)   (medians of 31 runs each, less the"
      f" {start_cost*1000:.1f} ms that starting a process takes)")
print(f"kalmo-itn      {itn*1000:8.1f} ms  ({mb/itn:7.0f} MB/s)")
print(f"speed ratio    kalmo-itn runs at {statistics.median(ratios)*100:.1f}% of wc -l's speed, median of 31 pairs"
      f" (quartiles {ratios[7]*100:.1f}%-{ratios[23]*100:.1f}%; goal: at least 15%)")
print(f"peak memory    {itn_kb/1024:.1f} MB = {itn_kb/size_kb:.3f} x the route list (goal: at most 3 x)")
PY

echo "== 2. in-memory builder"
"$bin/kalmo_conversion_bench" --benchmark_filter=BM_BuildItinerary --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median"

echo "== 3. kalmo-itn against GPSBabel, 100,000 way points"
"$bin/kalmo_route_gen" waypoints 100000 "$work/points.txt" "$work/points.csv"
hyperfine -N --warmup 1 --runs 5 --export-json "$work/babel.json" \
    "gpsbabel -i unicsv -f $work/points.csv -x transform,rte=wpt -o tomtom_itn -F $work/babel.itn" \
    "$bin/kalmo-itn -o $work $work/points.txt" >/dev/null
babel_s=$(mean "$work/babel.json" 0)
kalmo_s=$(mean "$work/babel.json" 1)
babel_kb=$(peak_kb gpsbabel -i unicsv -f "$work/points.csv" -x transform,rte=wpt -o tomtom_itn -F "$work/babel.itn")
kalmo_kb=$(peak_kb "$bin/kalmo-itn" -o "$work" "$work/points.txt")
python3 - "$babel_s" "$kalmo_s" "$babel_kb" "$kalmo_kb" <<'PY'
import sys
babel, kalmo, babel_kb, kalmo_kb = map(float, sys.argv[1:])
print(f"GPSBabel       {babel*1000:8.1f} ms, peak {babel_kb/1024:6.1f} MB")
print(f"kalmo-itn      {kalmo*1000:8.1f} ms, peak {kalmo_kb/1024:6.1f} MB")
print(f"kalmo-itn is {babel/kalmo:.0f} times faster (goal: at least 100) and needs "
      f"{kalmo_kb/babel_kb*100:.0f}% of GPSBabel's peak memory (goal: at most 100%)")
PY
lines=$(wc -l < "$work/points.itn")
echo "both wrote $lines and $(wc -l < "$work/babel.itn") itinerary lines"
