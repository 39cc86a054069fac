#!/usr/bin/env bash
# Builds the core, RAPI.DLL, kalmo-itn.exe and the core's tests for 64-bit Windows (preset windows) and runs
# the tests under Wine, in a Wine prefix of their own that is removed afterwards. Then checks that
# kalmo-itn.exe writes, byte for byte, the itineraries that kalmo-itn built here writes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --windows
cmake --preset windows >/dev/null
cmake --build --preset windows
cmake --preset release >/dev/null
cmake --build --preset release --target kalmo-itn kalmo_route_gen

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
# No Mono or Gecko installer: the tests need neither, and there is no one to answer its question.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w
# The server stays up between the test programs, and Wine's own services start here, not inside a test (where
# they would hold CTest's output open).
wineserver -p
wine cmd /c exit >/dev/null 2>&1

echo "== tests (windows, under Wine)"
if ! ctest --preset windows -j "$(nproc)"; then
    # Now and then Wine fails to start a program at all (no output, "recvmsg: Connection reset by peer"). The
    # failed tests run once more, alone; a test that fails again fails the job.
    echo "Running the failed tests once more:"
    ctest --preset windows --rerun-failed
fi

echo "== kalmo-itn.exe against kalmo-itn"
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
echo "kalmo-itn.exe: $compared route lists, the same itineraries and GPX routes byte for byte"
