#!/usr/bin/env bash
# Builds the Debian package of kalmo-itn (cpack -G DEB) in build/package and checks it: its contents, its
# dependencies, lintian's errors; then installs it with dpkg into a scratch root, runs the installed kalmo-itn
# on the sample route list, and removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALMO_WERROR=ON \
    -DKALMO_TESTS=OFF -DKALMO_BENCH=OFF -DKALMO_WINDOW=OFF >/dev/null
cmake --build "$build" --target kalmo-itn kalmo-itn-docs
rm -f "$build"/kalmo-itn_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
packages=("$build"/kalmo-itn_*.deb)
[[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || { echo "package: no kalmo-itn_*.deb in $build" >&2; exit 1; }
package=${packages[0]}
echo "package: $package"

fail() { echo "package: $*" >&2; exit 1; }

# Exactly the converter, its manual page, its copyright and change log; directories 0755, files root's.
contents=$(dpkg-deb -c "$package")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sort)
expected=$(printf '%s\n' ./usr/bin/kalmo-itn ./usr/share/doc/kalmo-itn/changelog.gz \
    ./usr/share/doc/kalmo-itn/copyright ./usr/share/man/man1/kalmo-itn.1.gz | sort)
[[ "$files" == "$expected" ]] || fail "unexpected contents:"$'\n'"$contents"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {bad = 1} $2 != "root/root" {bad = 1} END {exit bad}' <<<"$contents" ||
    fail "wrong owner or directory permissions:"$'\n'"$contents"
grep -q -- '-rwxr-xr-x .* ./usr/bin/kalmo-itn$' <<<"$contents" || fail "kalmo-itn is not executable"

# The dependencies that dpkg-shlibdeps found for the program's libraries.
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libstdc++6 libgcc-s1; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
echo "package: depends on $depends"

# lintian's errors fail the package; its warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$package" || fail "lintian found errors"

# Installed into a scratch root, run on the sample, removed again.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root() {
    # The scratch root has no libc6 registered: its dependencies are the host's.
    PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --log=/dev/null --force-not-root --force-depends "$@"
}
dpkg_root -i "$package" >"$root/install.log" 2>&1 || { cat "$root/install.log" >&2; fail "dpkg -i failed"; }
[[ -x "$root/usr/bin/kalmo-itn" ]] || fail "dpkg -i installed no kalmo-itn"
expected_itinerary=$(build/package/bin/kalmo-itn samples/Route.txt | od -An -tx1)
[[ "$("$root/usr/bin/kalmo-itn" samples/Route.txt | od -An -tx1)" == "$expected_itinerary" ]] ||
    fail "the installed kalmo-itn writes another itinerary"
"$root/usr/bin/kalmo-itn" --version | grep -qx "kalmo-itn $(dpkg-deb -f "$package" Version)" ||
    fail "the installed kalmo-itn has another version"
man -l "$root/usr/share/man/man1/kalmo-itn.1.gz" >/dev/null 2>&1 || fail "the manual page does not open"
dpkg_root -r kalmo-itn >"$root/remove.log" 2>&1 || { cat "$root/remove.log" >&2; fail "dpkg -r failed"; }
left=$(find "$root" -path "$root/var" -prune -o -type f ! -name '*.log' -print)
[[ -z "$left" ]] || fail "dpkg -r left files behind: $left"
echo "package: contents, dependencies and lintian checked; installed, run on the sample and removed"
