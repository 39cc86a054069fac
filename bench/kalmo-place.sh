# Shared by bench/soak.sh and bench/latency.sh (sourced, not run): a folder as a user has it, with copies of
# Kalmo and RAPI.DLL, the route folder "Eigene Dateien" and the stand-in handheld "PocketPC", and Kalmo
# started in it offscreen. open_place does all of it: builds, makes the folder, starts Kalmo, and sets $place,
# $routes and $card; the folder goes and Kalmo is stopped when the script exits.

kalmo=""
bin=build/release/bin

make_place() {
    mkdir -p "$place/Eigene Dateien" "$place/PocketPC/SD CARD/ITN" "$place/runtime"
    chmod 0700 "$place/runtime"
    cp "$bin/Kalmo" "$bin/RAPI.DLL" "$place/"
}

start_kalmo() {
    (cd "$place" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$place/runtime" RAPI_DEVICE_ROOT="$place/PocketPC" \
        DBUS_SESSION_BUS_ADDRESS=disabled: exec env -u RAPI_FAULTS -u RAPI_CONNECT_DELAY_MS -u RAPI_DEBUG \
        ./Kalmo >"$place/kalmo.log" 2>&1) &
    kalmo=$!
    # Running from the moment its watcher holds an inotify watch on the route folder.
    local inode
    inode=$(printf '%x' "$(stat -c %i "$place/Eigene Dateien")")
    for _ in $(seq 400); do
        if grep -qs "^inotify wd:.* ino:$inode " "/proc/$kalmo/fdinfo/"*; then
            return 0
        fi
        sleep 0.05
    done
    echo "Kalmo does not watch its route folder" >&2
    return 1
}

open_place() {
    cmake --preset release >/dev/null
    cmake --build --preset release --target Kalmo RAPI kalmo-itn >/dev/null
    place=$(mktemp -d)
    trap 'stop_kalmo; rm -rf "$place"' EXIT
    make_place
    start_kalmo
    routes="$place/Eigene Dateien"
    card="$place/PocketPC/SD CARD/ITN"
}

stop_kalmo() {
    [[ -n "$kalmo" ]] || return 0
    kill -TERM "$kalmo" 2>/dev/null || true
    wait "$kalmo" 2>/dev/null || true
    kalmo=""
}

# A route list on standard output: turns that are no way points and 1 to 6 way points (none when $1 is 0).
route_list() {
    local points=${1:-$((1 + RANDOM % 6))} i
    printf 'Routenliste %d\r\n' "$RANDOM"
    for ((i = 1; i <= points; i++)); do
        printf 'Rechts abbiegen bei Kreuzung (%d,4812000) Nebenstrasse.\r\n' $((800000 + RANDOM))
        printf '%s bei Ort %d (%d,%d) Ort %d-%d.\r\n' "$([[ $i == "$points" ]] && echo Ziel || echo Halt)" "$i" \
            $((800000 + RANDOM * 7)) $((4700000 + RANDOM * 5)) "$RANDOM" "$i"
    done
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
