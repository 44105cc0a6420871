#!/usr/bin/env bash
# Builds the game (release) and runs it: in a window when there is a display, otherwise a driven
# autoplay demo without a display (screenshots of every stage). Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target workshop
bin=build/release/app/workshop
if [ $# -gt 0 ]; then
  exec "$bin" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" --window
fi
shots="${TMPDIR:-/tmp}/controller-workshop-shots"
echo "run: no display found; the built-in player serves three customers offscreen instead" >&2
status=0
"$bin" --offscreen --autoplay 3 --shots "$shots" --data-dir "${TMPDIR:-/tmp}/controller-workshop-demo" || status=$?
echo "run: screenshots of every stage and finished controller are in $shots" >&2
exit "$status"
