#!/usr/bin/env bash
# Builds the Debian packages kalmo and kalmo-itn from a clean copy of the checkout (preset "package", then
# cpack -G DEB) and checks them: their contents, dependencies and lintian's errors, Kalmo's menu entry, metadata
# and icons. kalmo-itn is installed with dpkg into a scratch root, run on the sample and removed. kalmo is
# installed into this system with apt-get (as root or through sudo; CI runs as root), started as its menu entry
# says with a home of its own, offscreen and on a virtual display through `gio launch`, closed with SIGTERM, its
# Kalmo.ini looked for in that home and under /usr, and removed again. Both packages are left in
# build/packages.
#   KALMO_SCREENSHOT=$PWD/docs/screenshot-menu.png scripts/test-package.sh   also takes the picture of the window
#                                                                             started from the menu entry
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
scripts/setup.sh ${KALMO_SCREENSHOT:+--screenshot}
source scripts/virtual-display.sh

fail() { echo "package: $*" >&2; exit 1; }
# A manual page opens, and shows no word split at a line's end as man shows it in the C locale, where groff
# would hyphenate the German words by English rules ("Reis-" / "eroute"): a line that ends in a letter and a
# hyphen, and a next one that goes on in small letters. (A compound such as "GPX-Route" may break after its
# own hyphen: the next line then begins with a capital.)
check_manual_page() {
    local page=$1 name=$2 text
    text=$(MANWIDTH=80 LC_ALL=C man -l "$page" 2>/dev/null) || fail "$name's manual page does not open"
    if awk 'previous ~ /[[:alpha:]]-$/ && $1 ~ /^[[:lower:]]/ { print previous; print; split_found = 1 }
            { previous = $0 }
            END { exit !split_found }' <<<"$text" >&2; then
        fail "$name's manual page splits a word at a line's end (above)"
    fi
}
run_as_root=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || fail "root or sudo is needed to install kalmo"
    run_as_root=(sudo)
fi
if [[ "$(dpkg-query -W -f='${Status}' kalmo 2>/dev/null || true)" == "install ok installed" ]]; then
    fail "kalmo is installed on this system already; the test installs and removes it: apt-get remove kalmo first"
fi

work=$(mktemp -d)
xvfb=
kalmo_pid=
installed=false
cleanup() {
    [[ -n "$kalmo_pid" ]] && kill -KILL "$kalmo_pid" 2>/dev/null
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
    if $installed; then
        "${run_as_root[@]}" apt-get remove -y -o DPkg::Lock::Timeout=300 kalmo >"$work/remove.log" 2>&1 ||
            cat "$work/remove.log" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The tracked files as they are now (changes not yet committed included), nothing of a build folder.
snapshot=$(git stash create)
mkdir "$work/src"
git archive --format=tar "${snapshot:-HEAD}" | tar -x -C "$work/src"
(
    cd "$work/src"
    cmake --preset package >/dev/null
    cmake --build --preset package
    cd build/package
    cpack -G DEB >/dev/null
)
rm -rf build/packages
mkdir -p build/packages
cp "$work"/src/build/package/*.deb build/packages/
one_package() {
    local found=(build/packages/"$1"_*.deb)
    [[ ${#found[@]} -eq 1 && -f ${found[0]} ]] || fail "no single $1_*.deb among: $(ls build/packages)"
    echo "${found[0]}"
}
itn_package=$(one_package kalmo-itn)
kalmo_package=$(one_package kalmo)
[[ $(ls build/packages | wc -l) -eq 2 ]] || fail "more packages than kalmo and kalmo-itn: $(ls build/packages)"

# Exactly the expected files; directories 0755, everything root's.
check_contents() {
    local package=$1 contents files
    shift
    contents=$(dpkg-deb -c "$package")
    files=$(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sort)
    [[ "$files" == "$(printf '%s\n' "$@" | sort)" ]] || fail "unexpected contents of $package:"$'\n'"$contents"
    awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {bad = 1} $2 != "root/root" {bad = 1} END {exit bad}' <<<"$contents" ||
        fail "wrong owner or directory permissions in $package:"$'\n'"$contents"
}
# The dependencies that dpkg-shlibdeps found for the program's libraries.
check_depends() {
    local package=$1 depends
    shift
    depends=$(dpkg-deb -f "$package" Depends)
    for library in "$@"; do
        grep -q "\b$library\b" <<<"$depends" || fail "$package: Depends lacks $library: $depends"
    done
    echo "package: $(basename "$package"): $(dpkg-deb -f "$package" Installed-Size) KiB installed," \
        "depends on $depends"
}

echo "== kalmo-itn"
check_contents "$itn_package" ./usr/bin/kalmo-itn ./usr/share/doc/kalmo-itn/changelog.gz \
    ./usr/share/doc/kalmo-itn/copyright ./usr/share/man/man1/kalmo-itn.1.gz
grep -q -- '-rwxr-xr-x .* ./usr/bin/kalmo-itn$' <<<"$(dpkg-deb -c "$itn_package")" || fail "kalmo-itn is not executable"
check_depends "$itn_package" libc6 libstdc++6 libgcc-s1
# lintian's errors fail a package; its warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$itn_package" || fail "lintian found errors in kalmo-itn"

# Installed into a scratch root, run on the sample, removed again.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root() {
    # The scratch root has no libc6 registered: its dependencies are the host's.
    PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --log=/dev/null --force-not-root --force-depends "$@"
}
dpkg_root -i "$itn_package" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i failed"; }
[[ -x "$root/usr/bin/kalmo-itn" ]] || fail "dpkg -i installed no kalmo-itn"
expected_itinerary=$("$work/src/build/package/bin/kalmo-itn" samples/Route.txt | od -An -tx1)
[[ "$("$root/usr/bin/kalmo-itn" samples/Route.txt | od -An -tx1)" == "$expected_itinerary" ]] ||
    fail "the installed kalmo-itn writes another itinerary"
"$root/usr/bin/kalmo-itn" --version | grep -qx "kalmo-itn $(dpkg-deb -f "$itn_package" Version)" ||
    fail "the installed kalmo-itn has another version"
check_manual_page "$root/usr/share/man/man1/kalmo-itn.1.gz" kalmo-itn
dpkg_root -r kalmo-itn >"$work/remove-itn.log" 2>&1 || { cat "$work/remove-itn.log" >&2; fail "dpkg -r failed"; }
left=$(find "$root" -path "$root/var" -prune -o -type f -print)
[[ -z "$left" ]] || fail "dpkg -r left files behind: $left"

echo "== kalmo"
icons=()
for size in 16x16 24x24 32x32 48x48 256x256; do
    icons+=("./usr/share/icons/hicolor/$size/apps/org.example.kalmo.png")
done
# No RAPI.DLL: the stand-in handheld of the build must never stand in for a real one.
check_contents "$kalmo_package" ./usr/bin/kalmo ./usr/share/applications/org.example.kalmo.desktop \
    ./usr/share/metainfo/org.example.kalmo.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/org.example.kalmo.svg \
    "${icons[@]}" ./usr/share/man/man1/kalmo.1.gz ./usr/share/doc/kalmo/changelog.gz ./usr/share/doc/kalmo/copyright
grep -q -- '-rwxr-xr-x .* ./usr/bin/kalmo$' <<<"$(dpkg-deb -c "$kalmo_package")" || fail "kalmo is not executable"
check_depends "$kalmo_package" libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-translations-l10n
lintian --fail-on error --tag-display-limit 0 "$kalmo_package" || fail "lintian found errors in kalmo"

contents="$work/kalmo"
dpkg-deb -x "$kalmo_package" "$contents"
desktop-file-validate "$contents/usr/share/applications/org.example.kalmo.desktop" ||
    fail "the menu entry is not valid"
appstreamcli validate --no-net "$contents/usr/share/metainfo/org.example.kalmo.metainfo.xml" ||
    fail "the AppStream metadata are not valid"
# The metadata, the menu entry and the icon must name one another.
appstreamcli validate-tree --no-net "$contents" || fail "the metadata do not fit the menu entry or the icon"
check_manual_page "$contents/usr/share/man/man1/kalmo.1.gz" kalmo
# The icons are the drawing of the Windows icon; a changed drawing must reach them all.
python3 window/win32/make-icon.py --hicolor "$work/icons/hicolor"
python3 window/win32/make-icon.py "$work/icons/Kalmo.ico"
for icon in "${icons[@]}" ./usr/share/icons/hicolor/scalable/apps/org.example.kalmo.svg; do
    cmp -s "$contents/$icon" "$work/icons/${icon#./usr/share/icons/}" ||
        fail "$icon is not what window/win32/make-icon.py draws: run it with --hicolor desktop/icons/hicolor"
done
cmp -s "$work/icons/Kalmo.ico" window/win32/Kalmo.ico ||
    fail "window/win32/Kalmo.ico is not what window/win32/make-icon.py draws"

echo "== kalmo installed with apt-get"
installed=true
"${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=300 \
    "$PWD/$kalmo_package" >"$work/install-kalmo.log" 2>&1 || { cat "$work/install-kalmo.log" >&2; fail "apt-get install failed"; }
[[ $(dpkg-query -W -f='${Status} ${Version}' kalmo) == "install ok installed $(dpkg-deb -f "$kalmo_package" Version)" ]] ||
    fail "apt-get did not install kalmo"
entry=/usr/share/applications/org.example.kalmo.desktop
command=$(sed -n 's/^Exec=//p' "$entry")
[[ "$command" == kalmo && "$(PATH=/usr/local/bin:/usr/bin:/bin command -v "$command")" == /usr/bin/kalmo ]] ||
    fail "the menu entry starts '$command', not /usr/bin/kalmo"

# A user's home, and the folders the menu's start would find there; the program reads no command line.
home="$work/home"
mkdir -p "$home/Eigene Dateien" "$home/Touren"
mkdir -m 0700 "$work/runtime"
session=(env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime"
    DBUS_SESSION_BUS_ADDRESS=disabled:)

# Whether process $1 has an inotify watch on folder $2, as the program has on its route folder.
watching() {
    local inode
    inode=$(printf 'ino:%x ' "$(stat -c %i "$2")")
    grep -qs "^inotify wd:.*$inode" /proc/"$1"/fdinfo/* 2>/dev/null
}
wait_until() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
# Starts the menu entry's command offscreen in the home with the extra environment given, waits until it
# watches folder $1, closes it with SIGTERM and checks that it ended with status 0.
run_offscreen() {
    local folder=$1 pid status=0
    shift
    (cd "$home" && exec "${session[@]}" QT_QPA_PLATFORM=offscreen "$@" "$command") 2>"$work/stderr.txt" &
    pid=$!
    kalmo_pid=$pid
    wait_until 400 watching "$pid" "$folder" || { cat "$work/stderr.txt" >&2; fail "kalmo does not watch $folder"; }
    kill -TERM "$pid"
    wait "$pid" || status=$?
    kalmo_pid=
    [[ $status -eq 0 ]] || { cat "$work/stderr.txt" >&2; fail "kalmo ended with status $status on SIGTERM"; }
}
mode() { stat -c %a "$1"; }

# First start: the settings file is made in the home's configuration folder, for the user alone.
run_offscreen "$home/Eigene Dateien"
ini="$home/.config/kalmo/Kalmo.ini"
[[ -f "$ini" ]] || fail "no Kalmo.ini in $home/.config/kalmo after the first run"
grep -q $'^CB_DaveruroroPfad_Text=Eigene Dateien\r$' "$ini" || fail "Kalmo.ini lacks the route folder: $(cat "$ini")"
[[ "$(mode "$ini") $(mode "$home/.config/kalmo") $(mode "$home/.config")" == "600 700 700" ]] ||
    fail "Kalmo.ini, its folder and .config have the modes $(mode "$ini") $(mode "$home/.config/kalmo") $(mode "$home/.config")"

# With XDG_CONFIG_HOME the file there is read (its route folder watched) and written back.
mkdir -p "$work/config/kalmo"
sed 's|^CB_DaveruroroPfad_Text=.*|CB_DaveruroroPfad_Text='"$home"'/Touren\r|' "$ini" >"$work/config/kalmo/Kalmo.ini"
chmod 0640 "$work/config/kalmo/Kalmo.ini"
cp -p "$ini" "$work/first.ini"
run_offscreen "$home/Touren" XDG_CONFIG_HOME="$work/config"
grep -q "^CB_DaveruroroPfad_Text=$home/Touren"$'\r$' "$work/config/kalmo/Kalmo.ini" ||
    fail "the Kalmo.ini in XDG_CONFIG_HOME was not written back"
[[ "$(mode "$work/config/kalmo/Kalmo.ini")" == 640 ]] || fail "the Kalmo.ini in XDG_CONFIG_HOME lost its mode"
cmp -s "$ini" "$work/first.ini" || fail "with XDG_CONFIG_HOME the file in ~/.config was written"

# Without a home there is no place for the settings: the program says so, and writes nothing anywhere, not
# even a lock file in the folder it was started from (here an empty one).
mkdir "$work/nohome"
(cd "$work/nohome" && exec env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime" \
    DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=offscreen "$command") 2>"$work/stderr.txt" &
kalmo_pid=$!
sleep 2
kill -TERM "$kalmo_pid"
status=0
wait "$kalmo_pid" || status=$?
kalmo_pid=
[[ $status -eq 0 ]] || { cat "$work/stderr.txt" >&2; fail "kalmo without a home ended with status $status"; }
[[ -z "$(ls -A "$work/nohome")" ]] || fail "kalmo without a home wrote into the folder it was started from: $(ls -A "$work/nohome")"

# Started as a desktop starts it from the menu: gio launch, on an X display, in the home (a fresh one's
# configuration folder). The window must carry the class that the menu entry names, so that the desktop ties
# it to the entry and its icon.
rm -rf "$home/.config"
start_virtual_display "$work"
if [[ -n "${KALMO_SCREENSHOT:-}" ]]; then
    cp samples/Route.txt "$home/Eigene Dateien/Route.txt"
fi
(cd "$home" && exec "${session[@]}" DISPLAY="$DISPLAY" gio launch "$entry") >"$work/launch.log" 2>&1 ||
    { cat "$work/launch.log" >&2; fail "gio launch failed"; }
window_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
window=$(DISPLAY="$DISPLAY" timeout 20 xdotool search --sync --onlyvisible --class "^$window_class\$" |
    head -n1) || true
[[ -n "$window" ]] || { cat "$work/launch.log" >&2; fail "no window of class $window_class after gio launch"; }
pid=$(DISPLAY="$DISPLAY" xdotool getwindowpid "$window")
kalmo_pid=$pid
[[ "$(readlink "/proc/$pid/exe")" == /usr/bin/kalmo ]] || fail "the window of class $window_class is not /usr/bin/kalmo's"
[[ "$(DISPLAY="$DISPLAY" xdotool getwindowname "$window")" == Kalmo ]] || fail "the window is not named Kalmo"
wait_until 200 watching "$pid" "$home/Eigene Dateien" || fail "kalmo started by gio launch watches no route folder"
if [[ -n "${KALMO_SCREENSHOT:-}" ]]; then
    sleep 1.5 # one tick of the window lists the route list
    eval "$(DISPLAY="$DISPLAY" xdotool getwindowgeometry --shell "$window")"
    DISPLAY="$DISPLAY" scrot --overwrite --autoselect "$X,$Y,$WIDTH,$HEIGHT" "$KALMO_SCREENSHOT"
    echo "package: the window started from the menu entry is in $KALMO_SCREENSHOT"
fi
kill -TERM "$pid"
# Not a child of this shell: ended once gone or a zombie.
ended() { [[ ! -e /proc/$1 ]] || [[ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" == Z ]]; }
wait_until 200 ended "$pid" || fail "kalmo started by gio launch did not end on SIGTERM"
kalmo_pid=
[[ -f "$ini" && "$(mode "$ini") $(mode "$home/.config/kalmo")" == "600 700" ]] ||
    fail "kalmo started by gio launch left no Kalmo.ini for the user alone"

# Root ran every start, and no Kalmo.ini was ever written beside the program.
found=$(find /usr -name Kalmo.ini -print 2>/dev/null || true)
[[ -z "$found" ]] || fail "Kalmo.ini under /usr: $found"

"${run_as_root[@]}" apt-get remove -y -o DPkg::Lock::Timeout=300 kalmo >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log" >&2; fail "apt-get remove failed"; }
installed=false
[[ ! -e /usr/bin/kalmo && ! -e "$entry" ]] || fail "apt-get remove left kalmo's files"
echo "package: both packages built, checked, installed, run and removed in $((SECONDS - started)) s;" \
    "they are in build/packages"
