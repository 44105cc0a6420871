#!/usr/bin/env bash
# Builds the game (release) and runs it: in a window when there is a display, otherwise a driven
# demo without a display. Extra arguments go to the program.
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
echo "run: no display found; running a short driven demo headless instead" >&2
printf '%s\n' '{"cmd":"state"}' '{"cmd":"step","seconds":1.5}' '{"cmd":"state"}' '{"cmd":"quit"}' |
  "$bin" --drive --data-dir "${TMPDIR:-/tmp}/controller-workshop-demo"
