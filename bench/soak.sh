#!/usr/bin/env bash
# Soak: for SECONDS (default 600) route lists are written, rewritten (also in several pieces, with pauses),
# renamed and removed in the route folder of a running Kalmo, while the stand-in handheld is detached and
# attached at random (its itinerary folder renamed away and back). Then the handheld stays attached until
# nothing changes on it for 5 s (bounded), and the two sides are compared:
#   - every route list in the folder must have on the handheld exactly the itinerary kalmo-itn makes of it;
#   - any other itinerary must belong to a route list that was in the folder at some time and was later
#     removed or renamed away (Kalmo never deletes itineraries by itself: counted, not failures), or to a
#     list that now holds no way points (Kalmo writes no empty itinerary: counted too); anything else fails.
# Kalmo must still run at the end. Exit status 0 when all holds.
#   bench/soak.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
# shellcheck source=bench/kalmo-place.sh
source bench/kalmo-place.sh
open_place
away="$place/PocketPC/SD CARD/ITN.weg"
declare -A ever=()    # every route list name that was in the folder at some time
declare -A ops=()
rss_start=$(awk '/VmRSS/ { print $2 }' "/proc/$kalmo/status")

pick_name() { echo "Liste $((RANDOM % 40)).txt"; }
pick_existing() {
    local files=("$routes"/*.txt)
    [[ -e "${files[0]}" ]] || return 1
    basename "${files[RANDOM % ${#files[@]}]}"
}
waypoints() { (( RANDOM % 25 == 0 )) && echo 0 || echo $((1 + RANDOM % 6)); }

end=$(( $(date +%s) + seconds ))
while (( $(date +%s) < end )); do
    kill -0 "$kalmo" 2>/dev/null || { echo "FAIL: Kalmo ended during the soak"; exit 1; }
    case $((RANDOM % 20)) in
    0 | 1 | 2 | 3 | 4 | 5) # write a list at once, new or over an old one
        name=$(pick_name); ever[$name]=1
        route_list "$(waypoints)" >"$routes/$name"; ops[write]=$((${ops[write]:-0} + 1)) ;;
    6 | 7 | 8) # write in pieces on one open file, with a pause between them
        name=$(pick_name); ever[$name]=1
        text=$(route_list "$(waypoints)"; echo x); text=${text%x}
        half=$(( ${#text} / 2 ))
        { printf '%s' "${text:0:half}"; sleep "0.$((RANDOM % 15))"; printf '%s' "${text:half}"; } >"$routes/$name"
        ops[pieces]=$((${ops[pieces]:-0} + 1)) ;;
    9 | 10 | 11) # save through a temporary file and a rename
        name=$(pick_name); ever[$name]=1
        route_list "$(waypoints)" >"$routes/${name%.txt}.tmp"
        mv -f "$routes/${name%.txt}.tmp" "$routes/$name"; ops[save-rename]=$((${ops[save-rename]:-0} + 1)) ;;
    12 | 13) # rename a list to another name
        if old=$(pick_existing); then
            name=$(pick_name); ever[$name]=1
            [[ "$old" == "$name" ]] || mv -f "$routes/$old" "$routes/$name"
            ops[rename]=$((${ops[rename]:-0} + 1))
        fi ;;
    14 | 15) # remove a list
        if old=$(pick_existing); then rm -f "$routes/$old"; ops[remove]=$((${ops[remove]:-0} + 1)); fi ;;
    16 | 17) # detach or attach the handheld
        if [[ -d "$card" ]]; then mv "$card" "$away"; ops[detach]=$((${ops[detach]:-0} + 1))
        else mv "$away" "$card"; ops[attach]=$((${ops[attach]:-0} + 1)); fi ;;
    *) ;; # a quiet moment
    esac
    sleep "0.$((RANDOM % 5))"
done
[[ -d "$card" ]] || mv "$away" "$card"

# Drain: one list per tick; done once the handheld's folder has not changed for 5 s.
snapshot() { find "$card" -type f -printf '%f %s %T@\n' | sort | md5sum; }
drain_start=$(date +%s)
last=$(snapshot); still=0
while (( still < 5 && $(date +%s) - drain_start < 300 )); do
    sleep 1
    now=$(snapshot)
    if [[ "$now" == "$last" ]]; then still=$((still + 1)); else still=0; last=$now; fi
done
drain=$(( $(date +%s) - drain_start ))
kill -0 "$kalmo" 2>/dev/null || { echo "FAIL: Kalmo ended"; exit 1; }
rss_end=$(awk '/VmRSS/ { print $2 }' "/proc/$kalmo/status")

expected="$place/expected"
mkdir -p "$expected"
shopt -s nullglob
lists=("$routes"/*.txt)
(( ${#lists[@]} == 0 )) || "$bin/kalmo-itn" -o "$expected" "${lists[@]}" 2>/dev/null

ok=0; wrong=0; missing=0; gone=0; emptied=0; unknown=0
for file in "$expected"/*.itn; do
    name=$(basename "$file")
    if [[ ! -f "$card/$name" ]]; then missing=$((missing + 1)); echo "missing: $name"
    elif cmp -s "$file" "$card/$name"; then ok=$((ok + 1))
    else wrong=$((wrong + 1)); echo "wrong content: $name"; fi
done
for file in "$card"/*; do
    name=$(basename "$file")
    [[ -f "$expected/$name" ]] && continue
    list="${name%.itn}.txt"
    if [[ -f "$routes/$list" ]]; then emptied=$((emptied + 1))   # its list holds no way points now
    elif [[ -n "${ever[$list]:-}" ]]; then gone=$((gone + 1))  # its list was removed or renamed away
    else unknown=$((unknown + 1)); echo "unknown file on the handheld: $name"; fi
done

echo "soak: ${seconds} s; operations: $(for k in "${!ops[@]}"; do printf '%s %s, ' "$k" "${ops[$k]}"; done)"
echo "drained in ${drain} s; route lists now ${#lists[@]}, of them with way points $((ok + wrong + missing))"
echo "itineraries: ${ok} current, ${wrong} wrong, ${missing} missing, ${unknown} unknown;" \
    "left from removed or renamed lists ${gone} (expected), kept for lists now without way points ${emptied} (expected)"
echo "Kalmo RSS: ${rss_start} kB after start, ${rss_end} kB at the end"
(( wrong == 0 && missing == 0 && unknown == 0 ))
