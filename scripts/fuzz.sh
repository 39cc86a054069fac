#!/usr/bin/env bash
# Builds the libFuzzer targets, replays their seed corpora, then fuzzes each for the given seconds (default 60).
# New inputs go to a scratch folder, so the corpus in the repository changes only by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for corpus in fuzz/corpus/*/; do
    target=$(basename "$corpus")
    echo "-- $target: seeds"
    build/fuzz/bin/"$target" -runs=0 "$corpus"
    echo "-- $target: ${seconds}s"
    mkdir -p "$scratch/$target"
    if build/fuzz/bin/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$scratch/" "$scratch/$target" "$corpus" >"$scratch/$target.log" 2>&1; then
        tail -n 6 "$scratch/$target.log"
    else
        cat "$scratch/$target.log"
        for artifact in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
            [[ -e "$artifact" ]] && { echo "-- failing input $artifact:"; od -c "$artifact" | head -n 40; }
        done
        exit 1
    fi
done
