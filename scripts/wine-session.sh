# Sourced by the scripts that run Windows programs under Wine: a virtual X display and a fresh 64-bit Wine
# prefix in a temporary folder of their own, both removed when the script ends. Afterwards $work is that
# folder, and DISPLAY, WINEPREFIX and Wine's settings are exported.

work=$(mktemp -d)
xvfb=""
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
# What Wine keeps in the user's data folder (its trash, which is the Recycle Bin of the programs, and the menu
# entries of what they install) stays in this folder too.
export XDG_DATA_HOME="$work/data"
# No Mono or Gecko installer: the programs need neither, and there is no one to answer its question.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
wine_session_end() {
    wineserver -k >/dev/null 2>&1 || true
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap wine_session_end EXIT

# Wine draws every window on an X display.
source "$(dirname "${BASH_SOURCE[0]}")/virtual-display.sh"
start_virtual_display "$work"
wineboot -i >/dev/null 2>&1
wineserver -w
