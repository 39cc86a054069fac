#!/usr/bin/env bash
# Runs a test program on a virtual X server of its own, with its own session bus, as on a desktop without a
# window manager: Qt's xcb platform, a private runtime folder, and no D-Bus thread left waiting at exit. The
# server picks a free display itself and tells its number once it accepts clients, so parallel runs never
# collide.
set -euo pipefail
runtime=$(mktemp -d)
xvfb=""
cleanup() {
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$runtime/display" 2>"$runtime/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
    [[ -s "$runtime/display" ]] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$runtime/xvfb.log" >&2; exit 1; }
    sleep 0.05
done
[[ -s "$runtime/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$runtime/display")" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb
dbus-run-session -- "$@"
