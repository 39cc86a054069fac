#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kalmo need. Only what is missing is
# installed, so running it again costs a second. Needs root (or sudo) only when something is missing.
#   scripts/setup.sh          build, run and test
#   scripts/setup.sh --bench    also the comparison tools of bench/
#   scripts/setup.sh --windows  also the Windows cross compilers (64 and 32 bits), Wine and its fonts, NSIS, and
#                               expat built for them (scripts/build-expat-windows.sh)
#   scripts/setup.sh --screenshot  also the tool that takes the picture of the installed Kalmo on a virtual display
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev   # compilers, sanitizers, libFuzzer
    libgtest-dev libgmock-dev libbenchmark-dev       # tests and benchmarks
    pkg-config
    qt6-base-dev                                     # the window
    qt6-translations-l10n                            # Qt's own dialogs (the folder browser) in German
    fonts-dejavu-core fonts-dejavu-extra             # its font: DejaVu Sans Condensed has Tahoma's widths
    xvfb xauth dbus-daemon xdotool                   # window tests on a virtual X server, keys from outside
    libexpat1-dev                                    # the XML parser of GPX and KML files
    gpsbabel python3-gpxpy                           # kalmo-itn's GPX read back by the tools people use
    dpkg-dev lintian file                            # the Debian packages: built, checked, installed
    desktop-file-utils appstream libglib2.0-bin      # Kalmo's menu entry and metadata validated, the entry launched
    dosfstools fusefat                               # navigators as FAT drives: images made and mounted (FUSE)
    locales                                          # the German locale the tests of the order of names build
)
windows=false
for option in "$@"; do
    case "$option" in
    --bench) packages+=(hyperfine time x11-utils) ;;
    --windows)
        packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 fonts-wine nsis)
        windows=true
        ;;
    --screenshot) packages+=(scrot) ;;
    *) echo "setup: unknown option $option" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
# Debian has no expat for the cross compilers: it is built from Debian's source package, once.
build_expat() {
    if $windows; then
        "$(dirname "$0")/build-expat-windows.sh"
    fi
}
if [[ ${#missing[@]} -eq 0 ]]; then
    build_expat
    exit 0
fi

echo "Installing: ${missing[*]}"
run_as_root=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: root or sudo is needed to install ${missing[*]}" >&2; exit 1; }
    run_as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may not have package lists yet; refresh them once, then install.
if ! "${run_as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${run_as_root[@]}" apt-get update
    "${run_as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
build_expat
