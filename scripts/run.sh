#!/usr/bin/env bash
# Builds the game (release) and runs it: in a window when one can be opened, otherwise a driven autoplay
# demo without a display (screenshots of every stage). Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target workshop
bin=build/release/app/workshop
if [ $# -gt 0 ]; then
  exec "$bin" "$@"
fi
# A window needs a display that answers: a DISPLAY left over from a closed session names none.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$bin" --check-window 2>/dev/null; then
  exec "$bin" --window
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no window can be opened on display '${WAYLAND_DISPLAY:-$DISPLAY}'; the built-in player serves three customers offscreen instead" >&2
else
  echo "run: no display found; the built-in player serves three customers offscreen instead" >&2
fi
shots="${TMPDIR:-/tmp}/controller-workshop-shots"
status=0
"$bin" --offscreen --autoplay 3 --shots "$shots" --data-dir "${TMPDIR:-/tmp}/controller-workshop-demo" || status=$?
echo "run: screenshots of every stage and finished controller are in $shots" >&2
exit "$status"
