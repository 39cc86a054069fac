#!/usr/bin/env bash
# Runs a test program under a virtual X server with its own session bus, as on a desktop without a window
# manager: Qt's xcb platform, a private runtime folder, and no D-Bus thread left waiting at exit.
set -euo pipefail
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
