#!/usr/bin/env bash
# kalmo-itn on route files of other kinds, paired with GPSBabel in the same run:
#  1. a GPX route of MEGABYTES (default 85) MB → an itinerary, as
#     gpsbabel -r -i gpx -f F -o tomtom_itn -F out   against   kalmo-itn --max-points 0 F > out
#     (every point kept: neither side splits or reduces a route the user chose);
#  2. a GPX track of POINTS (default 1,000,000) points reduced to 255 points → an itinerary, as
#     gpsbabel -t -i gpx -f F -x simplify,count=255 -x transform,rte=trk,del -o tomtom_itn -F out
#     against   kalmo-itn --reduce 255 F > out;
#  3. kalmo-itn's peak memory on GPX routes of a tenth, the whole and four times MEGABYTES: flat whatever the
#     file's size.
# PAIRS (default 5) runs of each side on the route, TRACK_PAIRS (default 1: GPSBabel takes minutes there) on the
# track, one right after the other; the figures are the medians and the median of the pairs' ratios (GPSBabel's
# time over kalmo-itn's), with the peak memory (maximum resident set) of each.
# Usage: bench/route-files.sh [PAIRS [MEGABYTES [POINTS [TRACK_PAIRS]]]]
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-5}
megabytes=${2:-85}
points=${3:-1000000}
track_pairs=${4:-1}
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
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$out" 2>/dev/null || true
    cat "$work/time"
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
        read -r bt bm < <(measure "$work/babel.out" "${babel[@]}")
        read -r kt km < <(measure "$work/kalmo.out" "${kalmo[@]}")
        echo "$bt $bm $kt $km" >>"$work/pairs"
    done
    python3 - "$label" "$work/pairs" <<'EOF'
import statistics, sys
label, rows = sys.argv[1], [list(map(float, line.split())) for line in open(sys.argv[2])]
median = lambda i: statistics.median(row[i] for row in rows)
ratios = sorted(row[0] / max(row[2], 0.001) for row in rows)
print(f"{label}: GPSBabel {median(0):.2f} s, peak {median(1) / 1024:.1f} MB; "
      f"kalmo-itn {median(2):.3f} s, peak {median(3) / 1024:.1f} MB; "
      f"kalmo-itn {statistics.median(ratios):.1f} x as fast (pairs {ratios[0]:.1f}-{ratios[-1]:.1f})")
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

generate track "$points" "$work/track.gpx"
echo "GPX track: $(du -m "$work/track.gpx" | cut -f1) MB, $points points"
paired "track reduced to 255 points" "$track_pairs" -- gpsbabel -t -i gpx -f "$work/track.gpx" -x simplify,count=255 \
    -x transform,rte=trk,del -o tomtom_itn -F "$work/babel.itn" -- "$itn" --reduce 255 "$work/track.gpx"

for factor in 0.1 1 4; do
    size=$(python3 -c "print($megabytes * $factor)")
    generate route "$size" "$work/sized.gpx"
    read -r seconds peak < <(measure /dev/null "$itn" --reduce 0 "$work/sized.gpx")
    echo "kalmo-itn on a GPX route of $(du -m "$work/sized.gpx" | cut -f1) MB: $seconds s, peak $((peak / 1024)) MB"
    rm -f "$work/sized.gpx"
done
