#!/usr/bin/env bash
# kalmo-itn on route files of other kinds, paired with GPSBabel in the same run:
#  1. a GPX route of MEGABYTES (default 85) MB → an itinerary, as
#     gpsbabel -r -i gpx -f F -o tomtom_itn -F out   against   kalmo-itn --max-points 0 F > out
#     (every point kept: neither side splits or reduces a route the user chose);
#  2. GPX tracks of 10,000, 100,000 and POINTS (default 1,000,000) points reduced to 255 points → an
#     itinerary, as
#     gpsbabel -t -i gpx -f F -x simplify,count=255 -x transform,rte=trk,del -o tomtom_itn -F out
#     against   kalmo-itn --reduce 255 F > out;   GPSBabel's time grows faster than the square of the points
#     there, so a run of it that takes longer than LIMIT seconds (default 900) is ended and counted as LIMIT:
#     the ratio is then a lower bound;
#  3. kalmo-itn's peak memory on GPX routes of a tenth, the whole and four times MEGABYTES: flat whatever the
#     file's size.
# PAIRS (default 5) runs of each side on the route, one on each track, one right after the other; the figures are the medians and the median of the pairs' ratios (GPSBabel's
# time over kalmo-itn's), with the peak memory (maximum resident set) of each.
# Usage: bench/route-files.sh [PAIRS [MEGABYTES [POINTS [LIMIT]]]]
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-5}
megabytes=${2:-85}
points=${3:-1000000}
limit=${4:-900}
command -v gpsbabel >/dev/null || { echo "bench/route-files.sh needs GPSBabel (apt-get install gpsbabel)" >&2; exit 1; }
cmake --preset release >/dev/null
cmake --build --preset release --target kalmo-itn >/dev/null
itn=$PWD/build/release/bin/kalmo-itn
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# GPX files as a planner or a recorder writes them: a route of named points, a track of timed points.
generate() { # KIND SIZE FILE: route SIZE in megabytes, track SIZE in points
    python3 - "$@" <<'EOF'
import random, sys
kind, size, path = sys.argv[1], float(sys.argv[2]), sys.argv[3]
rng = random.Random(1)
with open(path, "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="bench" '
              'xmlns="http://www.topografix.com/GPX/1/1">\n')
    lat, lon, i = 47.0, 8.0, 0
    if kind == "route":
        out.write(" <rte>\n  <name>Lang</name>\n")
        limit = size * 1e6
        while out.tell() < limit:
            i += 1
            lat += rng.uniform(-1e-3, 1e-3)
            lon += rng.uniform(-1e-3, 1e-3)
            out.write(f'  <rtept lat="{lat:.7f}" lon="{lon:.7f}"><ele>{rng.uniform(200, 900):.1f}</ele>'
                      f"<name>Punkt {i} Straße</name><desc>Abzweig nach Ort {i}</desc></rtept>\n")
        out.write(" </rte>\n")
    else:
        out.write(" <trk>\n  <name>Aufzeichnung</name>\n  <trkseg>\n")
        for i in range(int(size)):
            lat += rng.uniform(-1e-4, 1e-4)
            lon += rng.uniform(-1e-4, 1e-4)
            out.write(f'   <trkpt lat="{lat:.7f}" lon="{lon:.7f}"><ele>{rng.uniform(200, 900):.1f}</ele>'
                      f"<time>2026-06-01T{i // 3600 % 24:02d}:{i // 60 % 60:02d}:{i % 60:02d}Z</time></trkpt>\n")
        out.write("  </trkseg>\n </trk>\n")
    out.write("</gpx>\n")
EOF
}

# Seconds and peak kilobytes of one run of a command, its output to out.
measure() { # OUT COMMAND...
    local out=$1
    shift
    /usr/bin/time -f "%e %M %x" -o "$work/time" timeout "$limit" "$@" >"$out" 2>/dev/null || true
    # A run ended at the limit (timeout's status 124) took at least that long.
    tail -n 1 "$work/time" |
        awk -v limit="$limit" '{ print ($3 == 124 ? limit : $1), $2, ($3 == 124 ? "ended" : "done") }'
}

paired() { # LABEL PAIRS -- GPSBABEL COMMAND... -- KALMO COMMAND...
    local label=$1 count=$2
    shift 3
    local babel=() kalmo=()
    while [[ $1 != -- ]]; do babel+=("$1"); shift; done
    shift
    kalmo=("$@")
    "${kalmo[@]}" >/dev/null 2>&1 || true # the file in the cache, as it is for both
    : >"$work/pairs"
    for _ in $(seq "$count"); do
        read -r bt bm bs < <(measure "$work/babel.out" "${babel[@]}")
        read -r kt km _ < <(measure "$work/kalmo.out" "${kalmo[@]}")
        echo "$bt $bm $kt $km $bs" >>"$work/pairs"
    done
    python3 - "$label" "$work/pairs" <<'EOF'
import statistics, sys
label, lines = sys.argv[1], [line.split() for line in open(sys.argv[2])]
rows = [list(map(float, line[:4])) for line in lines]
ended = any(line[4] == "ended" for line in lines)
median = lambda i: statistics.median(row[i] for row in rows)
ratios = sorted(row[0] / max(row[2], 0.001) for row in rows)
at_least = "at least " if ended else ""
babel = f"GPSBabel ended after {median(0):.0f} s" if ended else \
    f"GPSBabel {median(0):.2f} s, peak {median(1) / 1024:.1f} MB"
print(f"{label}: {babel}; kalmo-itn {median(2):.3f} s, peak {median(3) / 1024:.1f} MB; "
      f"kalmo-itn {at_least}{statistics.median(ratios):.1f} x as fast (pairs {ratios[0]:.1f}-{ratios[-1]:.1f})")
EOF
}

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $(gpsbabel -V | tr -d '\n')"
generate route "$megabytes" "$work/route.gpx"
echo "GPX route: $(du -m "$work/route.gpx" | cut -f1) MB, $(grep -c '<rtept' "$work/route.gpx") points"
paired "GPX route -> itinerary" "$pairs" -- gpsbabel -r -i gpx -f "$work/route.gpx" -o tomtom_itn -F "$work/babel.itn" \
    -- "$itn" --reduce 0 "$work/route.gpx"
# The same points, the same order: GPSBabel's itinerary and kalmo-itn's hold the same coordinates, but for the
# last digit of a coordinate that lies exactly halfway (8.0002050): kalmo-itn rounds the decimal away from zero,
# GPSBabel the nearest binary number, which may lie below the half.
gpsbabel -r -i gpx -f "$work/route.gpx" -o tomtom_itn -F "$work/babel.itn"
"$itn" --reduce 0 "$work/route.gpx" >"$work/kalmo.itn"
python3 - "$work/babel.itn" "$work/kalmo.itn" <<'EOF'
import sys
def points(path):
    return [tuple(map(int, line.split(b"|")[:2])) for line in open(path, "rb").read().splitlines() if line.strip()]
babel, kalmo = points(sys.argv[1]), points(sys.argv[2])
apart = [abs(a - b) for p, q in zip(babel, kalmo) for a, b in zip(p, q)]
print(f"  GPSBabel's itinerary: {len(babel)} points, kalmo-itn's: {len(kalmo)}; coordinates equal but "
      f"{sum(d > 0 for d in apart)} halfway ones, {max(apart, default=0)} unit apart at most")
EOF

for count in 10000 100000 "$points"; do
    generate track "$count" "$work/track.gpx"
    echo "GPX track: $(du -m "$work/track.gpx" | cut -f1) MB, $count points"
    paired "track of $count points reduced to 255" 1 -- gpsbabel -t -i gpx -f "$work/track.gpx" \
        -x simplify,count=255 -x transform,rte=trk,del -o tomtom_itn -F "$work/babel.itn" \
        -- "$itn" --reduce 255 "$work/track.gpx"
done

for factor in 0.1 1 4; do
    size=$(python3 -c "print($megabytes * $factor)")
    generate route "$size" "$work/sized.gpx"
    read -r seconds peak _ < <(measure /dev/null "$itn" --reduce 0 "$work/sized.gpx")
    echo "kalmo-itn on a GPX route of $(du -m "$work/sized.gpx" | cut -f1) MB: $seconds s, peak $((peak / 1024)) MB"
    rm -f "$work/sized.gpx"
done
