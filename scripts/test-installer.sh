#!/usr/bin/env bash
# Makes both Windows setup programs (scripts/make-installers.sh, on the Windows builds that are there) and tries
# the 64-bit one in a fresh Wine prefix on a virtual display (build/windows/bin/kalmo_installer_tests.exe):
# installed silently for the user; Kalmo.exe started from there shows "not connected" without RAPI.DLL, says
# once that a 32-bit RAPI.DLL in SysWOW64 needs the 32-bit edition, and carries a route list to the stand-in
# handheld once the stand-in RAPI.DLL lies in the system folder; setup and uninstaller refuse while it runs;
# uninstalled silently, the programs, the shortcut and the entry in the list of installed programs are gone
# and Kalmo.ini stays. The 32-bit setup is built and checked for its format only: this machine runs no
# 32-bit program.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
step() { echo "== $1 (at $((SECONDS - start)) s)"; }

step "setup programs"
scripts/make-installers.sh
# The test program and the stand-ins it places are part of the Windows builds; nothing is built again when
# they are up to date.
cmake --build --preset windows --target kalmo_installer_tests RAPI
cmake --build --preset windows32 --target RAPI
for edition in x64:pei-x86-64 x86:pei-i386; do
    setup=build/installers/Kalmo-setup-${edition%%:*}.exe
    format=$(x86_64-w64-mingw32-objdump -f "$setup" | sed -n 's/.*file format //p')
    [[ "$format" == "${edition#*:}" ]] || { echo "$setup is $format, not ${edition#*:}" >&2; exit 1; }
done

step "display and Wine prefix"
source scripts/wine-session.sh
wineserver -p

step "install, run, uninstall (64-bit setup, under Wine)"
wine build/windows/bin/kalmo_installer_tests.exe "$PWD/build/installers/Kalmo-setup-x64.exe"
echo "Setup programs made and tried: $((SECONDS - start)) s"
