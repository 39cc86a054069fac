#!/usr/bin/env bash
# Builds Kalmo and shows what it does: the sample route list and the itinerary made of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kalmo-itn
echo "== Wegliste samples/Route.txt"
cat samples/Route.txt
echo
echo "== Reiseroute (kalmo-itn samples/Route.txt)"
build/release/bin/kalmo-itn samples/Route.txt
