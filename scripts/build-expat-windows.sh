#!/usr/bin/env bash
# Builds expat, the XML parser that reads GPX and KML files, as a static library for the Windows builds (64-bit
# and 32-bit mingw-w64), from Debian's own source package with its patches: Debian has no mingw build of it.
# The result lands in build/expat/<target>/{include,lib}, where the toolchain files (cmake/mingw-w64.cmake) look;
# once it is there, a second run does nothing.
#
# The source package is fetched under an apt configuration of its own (a deb-src copy of the system's sources,
# lists and cache in a scratch folder): the system's sources and lists stay untouched, and no root is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build/expat
targets=(x86_64-w64-mingw32 i686-w64-mingw32)

built() {
    for target in "${targets[@]}"; do
        [[ -f $out/$target/lib/libexpat.a && -f $out/$target/include/expat.h ]] || return 1
    done
}
built && exit 0

mkdir -p "$out"
# Two runs at once (a set-up beside a test run) build it once.
exec 9>"$out/.lock"
flock 9
built && exit 0

work=$(mktemp -d "$out/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"

# The system's Debian sources, for source packages.
sources=$work/apt/debian.sources
if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$sources"
elif [[ -f /etc/apt/sources.list ]]; then
    sources=$work/apt/sources.list
    sed -nE 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$sources"
else
    echo "build-expat-windows: no Debian sources in /etc/apt to fetch expat's source from" >&2
    exit 1
fi
apt_options=(
    -o "Dir::Etc::SourceList=$sources" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
    # Downloads land in the scratch folder, which apt's own download user may not be allowed to write.
    -o "APT::Sandbox::User=$(id -un)"
)
echo "expat for Windows: fetching Debian's source package"
apt-get "${apt_options[@]}" -qq update
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source expat/bookworm >"$work/source.log" 2>&1) ||
    { cat "$work/source.log" >&2; exit 1; }
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'expat-*' | head -n 1)
[[ -n "$source_dir" ]] || { echo "build-expat-windows: the source package held no expat folder" >&2; exit 1; }
version=$(sed -n '1s/^expat (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
# Debian's package keeps the library's own CMake build in the folder expat/.
cmake_dir=$source_dir
[[ -f $cmake_dir/CMakeLists.txt ]] || cmake_dir=$source_dir/expat
# Debian's security patches test the value of XML_DTD (as its own build, through configure, defines it: 1);
# the CMake template of this release defines it empty. Both macros get the value that later releases give them.
sed -i -E 's/^#cmakedefine (XML_DTD|XML_NS)$/#cmakedefine \1 1/' "$cmake_dir/expat_config.h.cmake"

for target in "${targets[@]}"; do
    echo "expat $version for Windows: building for $target"
    rm -rf "${out:?}/$target"
    cmake -S "$cmake_dir" -B "$work/build-$target" -G Ninja -Wno-dev \
        -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$target-gcc-posix" -DCMAKE_RC_COMPILER="$target-windres" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out/$target" \
        -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
        -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF >"$work/cmake-$target.log" ||
        { cat "$work/cmake-$target.log" >&2; exit 1; }
    cmake --build "$work/build-$target" >"$work/build-$target.log" || { cat "$work/build-$target.log" >&2; exit 1; }
    cmake --install "$work/build-$target" >/dev/null
    echo "$version" >"$out/$target/VERSION"
done
built
echo "expat $version for Windows: in build/expat (${targets[*]})"
