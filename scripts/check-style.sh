#!/usr/bin/env bash
# The code's format (.clang-format) and its names (.clang-tidy's naming rules) over the whole tree. The names
# are checked through the compile commands of the release build (scripts/test.sh makes it) and, for the files
# only Windows compiles, of the windows build (scripts/test-windows.sh makes it; skipped while it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== names (Linux)"
[[ -f build/release/compile_commands.json ]] || { cmake --preset release >/dev/null && cmake --build --preset release; }
run-clang-tidy -quiet -j "$jobs" -p build/release '^(?!.*/build/).*\.cpp$' >/tmp/kalmo-tidy-linux.txt 2>&1 ||
    { grep -E "error:|warning:" /tmp/kalmo-tidy-linux.txt; exit 1; }

windows=build/windows/compile_commands.json
if [[ ! -f $windows ]]; then
    echo "== names (Windows): no windows build, skipped"
    exit 0
fi
echo "== names (Windows)"
# The files that only the Windows build compiles, checked as Windows code: clang with the MinGW target, the
# cross compiler's C++ library headers, and without the one option of the cross compiler that clang lacks.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - build/release/compile_commands.json "$windows" "$work" <<'PY'
import json, sys
linux = {e["file"] for e in json.load(open(sys.argv[1]))}
windows = [e for e in json.load(open(sys.argv[2]))
           if e["file"] not in linux and "/build/" not in e["file"] and e["file"].endswith(".cpp")]
for entry in windows:
    entry["command"] = entry["command"].replace(" -fno-keep-inline-dllexport", "")
json.dump(windows, open(sys.argv[3] + "/compile_commands.json", "w"), indent=1)
print("\n".join(sorted({e["file"] for e in windows})), file=open(sys.argv[3] + "/files", "w"))
PY
extra=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-Wno-unknown-warning-option)
while read -r dir; do
    extra+=("--extra-arg-before=-isystem$dir")
done < <(x86_64-w64-mingw32-g++-posix -E -x c++ - -v </dev/null 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/p' | grep '^ /' |
    grep -v -e '/include$' -e '/include-fixed$')
xargs -P "$jobs" -n 4 clang-tidy -quiet -p "$work" "${extra[@]}" <"$work/files" >"$work/tidy.txt" 2>&1 ||
    { grep -E "error:|warning:" "$work/tidy.txt"; exit 1; }
echo "names and format as the rules have them"
