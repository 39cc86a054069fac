#!/usr/bin/env bash
# Conversion speed and memory, each against a baseline measured in the same run:
#   1. kalmo-itn on a generated 100 MB route list against `wc -l` on the same file (whole processes, output to
#      /dev/null), and its peak memory against the file's size;
#   1b. kalmo-itn -f gpx against itinerary output on the same file (paired runs);
#   2. the in-memory builders (Google Benchmark), in MB/s, and the converter on a file read against mapped;
#   3. kalmo-itn against GPSBabel (tomtom_itn, -x transform,rte=wpt) on the same 100,000 way points: speed and
#      peak memory;
#   4. kalmo-itn on one line of 64 MB against one line of 16 MB, from a file and through a pipe.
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
bench/paired.py 31 wc -l "$work/route.txt" -- "$bin/kalmo-itn" "$work/route.txt" >"$work/wc.json"
python3 - "$work/wc.json" "$size_kb" "$itn_kb" "$megabytes" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
size_kb, itn_kb, mb = map(float, sys.argv[2:])
print(f"wc -l          {r['first']*1000:8.1f} ms  ({mb/r['first']:7.0f} MB/s)   (medians of {r['runs']} runs each,"
      f" less the {r['start_cost']*1000:.1f} ms that starting a process takes)")
print(f"kalmo-itn      {r['second']*1000:8.1f} ms  ({mb/r['second']:7.0f} MB/s)")
print(f"speed ratio    kalmo-itn runs at {r['ratio']*100:.1f}% of wc -l's speed, median of {r['runs']} pairs"
      f" (quartiles {r['ratio_low']*100:.1f}%-{r['ratio_high']*100:.1f}%; goal: at least 25%)")
print(f"peak memory    {itn_kb/1024:.1f} MB = {itn_kb/size_kb:.3f} x the route list (goal: at most 3 x)")
PY

echo "== 1b. GPX against itineraries, the same ${megabytes} MB route list"
bench/paired.py 21 "$bin/kalmo-itn" -f gpx "$work/route.txt" -- "$bin/kalmo-itn" "$work/route.txt" >"$work/gpx.json"
gpx_kb=$(peak_kb "$bin/kalmo-itn" -f gpx "$work/route.txt")
python3 - "$work/gpx.json" "$gpx_kb" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(f"kalmo-itn -f gpx {r['first']*1000:8.1f} ms, itinerary {r['second']*1000:8.1f} ms: GPX takes {r['ratio']:.2f} times"
      f" as long, median of {r['runs']} pairs (quartiles {r['ratio_low']:.2f}-{r['ratio_high']:.2f}; goal: at most 2);"
      f" peak memory {float(sys.argv[2])/1024:.1f} MB")
PY

echo "== 2. in-memory builders"
"$bin/kalmo_conversion_bench" --benchmark_filter='BM_BuildItinerary|Pieces' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median"
# The converter on a 64 MB file, read or mapped into memory (kalmo-itn reads).
"$bin/kalmo_conversion_bench" --benchmark_filter=BM_ConvertFile --benchmark_repetitions=5 \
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

echo "== 4. one line of 64 MB against one of 16 MB"
# A single line of many megabytes (one way point with a long name, no line break), read from a file and through
# a pipe: four times the bytes should take four times as long.
"$bin/kalmo_route_gen" line 16 "$work/line16.txt"
"$bin/kalmo_route_gen" line 64 "$work/line64.txt"
for source in file pipe; do
    if [[ $source == file ]]; then
        bench/paired.py 11 "$bin/kalmo-itn" "$work/line64.txt" -- "$bin/kalmo-itn" "$work/line16.txt" >"$work/line.json"
    else
        bench/paired.py 11 sh -c "cat '$work/line64.txt' | '$bin/kalmo-itn' -" -- \
            sh -c "cat '$work/line16.txt' | '$bin/kalmo-itn' -" >"$work/line.json"
    fi
    python3 - "$work/line.json" "$source" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print(f"{sys.argv[2]:5} 64 MB {r['first']*1000:7.1f} ms, 16 MB {r['second']*1000:6.1f} ms: ratio {r['ratio']:.2f}"
      f" (quartiles {r['ratio_low']:.2f}-{r['ratio_high']:.2f}; in proportion: 4)")
PY
done
