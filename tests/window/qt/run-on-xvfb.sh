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
source "$(dirname "$0")/../../../scripts/virtual-display.sh"
start_virtual_display "$runtime"
export XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb
dbus-run-session -- "$@"
