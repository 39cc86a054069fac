#!/usr/bin/env bash
# Builds Kalmo and shows it at work in a folder of its own, build/demo: the window watches the route folder
# "Eigene Dateien" there, the stand-in handheld "PocketPC" (storage card folder "SD CARD/ITN") is attached,
# and the sample route list samples/Route.txt is put into the route folder once the window is up. Each
# itinerary that arrives on the handheld is printed. Without a display the window runs offscreen.
# Ends when the window is closed, or on Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target Kalmo RAPI

demo=build/demo
routes="$demo/Eigene Dateien"
itn="$demo/PocketPC/SD CARD/ITN"
rm -rf "$demo"
mkdir -p "$routes" "$itn"
# The program and the library it loads travel together; its settings file lands beside them.
cp build/release/bin/Kalmo build/release/bin/RAPI.DLL "$demo/"

if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR="$PWD/$demo/runtime"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    export QT_QPA_PLATFORM=offscreen
    echo "No display: the window runs offscreen. Ctrl+C ends the demo."
fi
(cd "$demo" && exec env -u RAPI_DEVICE_ROOT -u RAPI_FAULTS -u RAPI_CONNECT_DELAY_MS ./Kalmo) &
kalmo=$!
trap 'kill -TERM "$kalmo" 2>/dev/null || true; wait "$kalmo" 2>/dev/null || true' EXIT
trap 'exit 0' INT TERM

echo "== Kalmo läuft in $demo"
echo "   Weglisten:  $routes"
echo "   Pocket PC:  $itn"
sleep 1
cp samples/Route.txt "$routes/Route.txt"
echo "== Wegliste Route.txt abgelegt"

# Itineraries keep the route list's bytes, which the planner writes in the Windows code page.
show() {
    if iconv -f UTF-8 -t UTF-8 <"$1" >/dev/null 2>&1; then
        tr -d '\r' <"$1"
    else
        iconv -f WINDOWS-1252 -t UTF-8 <"$1" | tr -d '\r'
    fi
}

declare -A seen=()
rounds=0
while kill -0 "$kalmo" 2>/dev/null; do
    # A program still starting may have missed the first save: the planner saves once more.
    if (( ++rounds == 10 )) && [[ ${#seen[@]} -eq 0 ]]; then
        cp samples/Route.txt "$routes/Route.txt"
    fi
    for file in "$itn"/*.itn; do
        [[ -f "$file" ]] || continue
        stamp=$(stat -c '%Y.%s' "$file")
        if [[ "${seen[$file]:-}" != "$stamp" ]]; then
            seen[$file]=$stamp
            echo "== Reiseroute auf dem Pocket PC: ${file#"$demo"/PocketPC/}"
            show "$file"
        fi
    done
    sleep 0.5
done
