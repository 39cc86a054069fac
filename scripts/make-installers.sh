#!/usr/bin/env bash
# Makes Kalmo's two Windows setup programs with NSIS, from the Windows builds:
#   build/installers/Kalmo-setup-x64.exe   the 64-bit programs (preset windows)
#   build/installers/Kalmo-setup-x86.exe   the 32-bit programs (preset windows32)
# Each preset's build folder is configured if it is not yet, and brought up to date (only the programs the
# setup holds: Kalmo.exe and kalmo-itn.exe); an up-to-date build costs nothing more.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --windows

version=$(sed -n 's/^project(Kalmo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n "$version" ]] || { echo "make-installers: no version in CMakeLists.txt" >&2; exit 1; }
out=$PWD/build/installers
mkdir -p "$out"
for edition in x64:windows x86:windows32; do
    arch=${edition%%:*}
    preset=${edition#*:}
    [[ -f build/$preset/CMakeCache.txt ]] || cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target Kalmo kalmo-itn
    # -WX: a warning fails the setup as it fails the build.
    makensis -V2 -WX -INPUTCHARSET UTF8 -DEDITION="$arch" -DVERSION="$version" \
        -DPROGRAMS="$PWD/build/$preset/bin" -DOUTFILE="$out/Kalmo-setup-$arch.exe" installer/Kalmo.nsi
    echo "$out/Kalmo-setup-$arch.exe ($preset, version $version)"
done
