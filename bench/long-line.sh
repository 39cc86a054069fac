#!/usr/bin/env bash
# Memory with one long line that yields no way point (a file without a line break, such as a binary dropped
# into the route folder): Kalmo's peak resident memory before and after such a file of MEGABYTES (default 512)
# is converted, and kalmo-itn's peak on the same file, against its peak on a one-line file.
#   bench/long-line.sh [MEGABYTES]
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-512}
scripts/setup.sh --bench
# shellcheck source=bench/kalmo-place.sh
source bench/kalmo-place.sh
open_place

peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$kalmo/status"; }

# "bei Ort (" and then nothing but letters: a group that never closes, in a line that never ends.
{
    printf 'bei Ort ('
    head -c "$((megabytes * 1024 * 1024))" /dev/zero | tr '\0' 'x'
} >"$place/Lang.txt"

route_list 2 >"$routes/Erste.txt"
until [[ -s "$card/Erste.itn" ]]; do sleep 0.05; done
sleep 2
before=$(peak_kb)
mv "$place/Lang.txt" "$routes/Lang.txt"
# The list behind it arrives once the long one is done.
route_list 2 >"$place/Danach.txt"
mv "$place/Danach.txt" "$routes/Danach.txt"
until [[ -s "$card/Danach.itn" ]]; do
    kill -0 "$kalmo" 2>/dev/null || { echo "Kalmo ended" >&2; exit 1; }
    sleep 0.05
done
after=$(peak_kb)
stop_kalmo
[[ ! -e "$card/Lang.itn" ]] || { echo "an itinerary was written for a line without a way point" >&2; exit 1; }

itn_kb=$(/usr/bin/time -f %M "$bin/kalmo-itn" "$routes/Lang.txt" 2>&1 >/dev/null | tail -n 1)
printf 'Ziel bei Ort (840305,4812345) Ulm.\r\n' >"$place/Kurz.txt"
short_kb=$(/usr/bin/time -f %M "$bin/kalmo-itn" "$place/Kurz.txt" 2>&1 >/dev/null | tail -n 1)
awk -v mb="$megabytes" -v before="$before" -v after="$after" -v itn="$itn_kb" -v short="$short_kb" 'BEGIN {
    printf "one line of %d MB without a way point\n", mb
    printf "Kalmo: peak %.1f MB before, %.1f MB after (growth %.1f MB, %.4f of the line)\n", before / 1024, after / 1024,
        (after - before) / 1024, (after - before) / 1024 / mb
    printf "kalmo-itn: peak %.1f MB on it, %.1f MB on a one-line route list\n", itn / 1024, short / 1024 }'
