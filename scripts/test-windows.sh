#!/usr/bin/env bash
# Builds Kalmo for 64-bit Windows (preset windows: the program with its Win32 window, RAPI.DLL, kalmo-itn.exe,
# the window's logic, the settings file and the tests) and runs the tests under Wine, on a virtual X server and
# in a Wine prefix of their own that are removed afterwards; checks that kalmo-itn.exe writes, byte for byte,
# the itineraries that kalmo-itn built here writes. The 32-bit programs (preset windows32) are compiled too:
# this machine runs no 32-bit program.
#
#   KALMO_SCREENSHOT=$PWD/docs/screenshot-windows.png scripts/test-windows.sh   also takes the picture of docs/windows.md
#   KALMO_SCREENSHOT_144=$PWD/docs/screenshot-windows-144dpi.png scripts/test-windows.sh   and the one at 144 dpi
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --windows
step() { echo "== $1 (at $SECONDS s)"; }

step "build (windows)"
cmake --preset windows >/dev/null
cmake --build --preset windows
step "build (windows32, compiled only)"
cmake --preset windows32 >/dev/null
cmake --build --preset windows32
cmake --preset release >/dev/null
cmake --build --preset release --target kalmo-itn kalmo_route_gen

step "display and Wine prefix"
source scripts/wine-session.sh
# Wine's own fonts (Tahoma among them): without them captions show wrong glyphs.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
# Without a window manager Wine draws the frames itself, as Windows does: title bar, icon and caption buttons.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
wineserver -w
# The server stays up between the test programs, and Wine's own services start here, not inside a test (where
# they would hold CTest's output open).
wineserver -p
wine cmd /c exit >/dev/null 2>&1

step "tests (windows, under Wine)"
if ! ctest --preset windows -j "$(nproc)"; then
    # Now and then Wine fails to start a program at all (no output, "recvmsg: Connection reset by peer"). The
    # failed tests run once more, alone; a test that fails again fails the job.
    echo "Running the failed tests once more:"
    ctest --preset windows --rerun-failed
fi

step "the window at 144 dots per inch (under Wine)"
# Wine's resolution is its LogPixels, read when its processes start: the server and the display start anew, the
# display large enough for the window of 864 x 930 pixels.
wineserver -k
wineserver -w
kill "$xvfb" && wait "$xvfb" 2>/dev/null || true
rm -f "$work/display"
start_virtual_display "$work" 1280x1024x24
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver -w
# The tests that hold at any resolution, and the one that needs this one (it takes its picture with
# KALMO_SCREENSHOT_144).
scaled_tests() {
    (cd build/windows/bin && wine kalmo_window_win32_tests.exe \
        --gtest_filter='ScaledFormTest.*:FormTest.TheFolderFieldLooksReadOnly*')
}
# As above: a start that Wine fails is tried once more.
scaled_tests || { echo "Running them once more:"; scaled_tests; }

step "kalmo-itn.exe against kalmo-itn"
linux=build/release/bin/kalmo-itn
windows=build/windows/bin/kalmo-itn.exe
build/release/bin/kalmo_route_gen route 8 "$work/generated.txt"
inputs=(samples/*.txt fuzz/corpus/route_fuzzer/* "$work/generated.txt")
compared=0
for input in "${inputs[@]}"; do
    for format in itn gpx; do
        set +e
        "$linux" -f "$format" "$input" >"$work/linux.out" 2>/dev/null
        linux_status=$?
        wine "$windows" -f "$format" "$input" >"$work/windows.out" 2>/dev/null
        windows_status=$?
        set -e
        if [[ $linux_status -ne $windows_status ]] || ! cmp -s "$work/linux.out" "$work/windows.out"; then
            echo "kalmo-itn.exe -f $format differs on $input (exit $windows_status, here $linux_status)" >&2
            exit 1
        fi
    done
    compared=$((compared + 1))
done
# The same through -o, where each route list is written to files of its own: itineraries, itineraries split into
# parts of at most three way points, and GPX.
for options in "" "--max-points 3" "-f gpx"; do
    rm -rf "$work/linux" "$work/windows"
    mkdir "$work/linux" "$work/windows"
    # shellcheck disable=SC2086 # the options are words
    "$linux" -o "$work/linux" $options samples/*.txt fuzz/corpus/route_fuzzer/* >/dev/null 2>&1 || true
    # shellcheck disable=SC2086
    wine "$windows" -o "$work/windows" $options samples/*.txt fuzz/corpus/route_fuzzer/* >/dev/null 2>&1 || true
    diff -r "$work/linux" "$work/windows"
done
# Route files of the other kinds (GPX, KML, itineraries), each route a file of its own, paths reduced as by default
# and kept whole.
fixtures=(tests/conversion/fixtures/*.gpx tests/conversion/fixtures/*.kml tests/conversion/fixtures/*.itn)
for options in "" "--reduce 0" "-f gpx" "-f gpx --max-points 2"; do
    rm -rf "$work/linux" "$work/windows"
    mkdir "$work/linux" "$work/windows"
    # shellcheck disable=SC2086 # the options are words
    "$linux" -o "$work/linux" $options "${fixtures[@]}" >/dev/null 2>&1 || true
    # shellcheck disable=SC2086
    wine "$windows" -o "$work/windows" $options "${fixtures[@]}" >/dev/null 2>&1 || true
    diff -r "$work/linux" "$work/windows"
    [[ -n "$(ls "$work/linux")" ]]
done
echo "kalmo-itn.exe: $compared route lists and ${#fixtures[@]} route files of other kinds, the same itineraries and GPX routes byte for byte"

# Written into a file or a pipe, the help and the messages keep their bytes (the program's words in UTF-8), as
# on Linux; only a console gets them as characters. The system's reason behind a message is its own, and
# standard error ends its lines in CR LF on Windows.
"$linux" --help >"$work/linux.out"
wine "$windows" --help >"$work/windows.out"
cmp "$work/linux.out" "$work/windows.out"
set +e
"$linux" "$work/fehlt.txt" >/dev/null 2>"$work/linux.err"
wine "$windows" "$work/fehlt.txt" >/dev/null 2>"$work/windows.err"
set -e
without_reason() { tr -d '\r' <"$1" | sed 's/werden\. .*/werden./'; }
if [[ "$(without_reason "$work/linux.err")" != "$(without_reason "$work/windows.err")" ]] ||
    ! grep -q $'ge\xc3\xb6ffnet' "$work/windows.err"; then
    echo "kalmo-itn.exe writes its messages into a file otherwise than kalmo-itn:" >&2
    od -c "$work/windows.err" | head >&2
    exit 1
fi
echo "kalmo-itn.exe: the help and a message written into files as kalmo-itn writes them"
