#!/usr/bin/env bash
# Two `workshop --autoplay 3` runs, the second squeezed onto one CPU core beside busy loops (so its
# worker threads run at quite another pace), must print the same summary: under autoplay what the
# workers deliver depends on the frame count only.
# Usage: autoplay_under_load.sh WORKSHOP ASSETS WORK
set -euo pipefail
bin=$1
assets=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

run() {
  local name=$1
  shift
  if ! "$@" "$bin" --autoplay 3 --assets "$assets" --data-dir "$work/$name" >"$work/$name.json" 2>"$work/$name.log"; then
    echo "the $name run failed:" >&2
    tail -n 20 "$work/$name.log" >&2
    exit 1
  fi
}

run calm

pin=()
if command -v taskset >/dev/null 2>&1; then pin=(taskset -c "$(($(nproc) - 1))"); fi
busy=()
stop_busy() {
  for pid in "${busy[@]+"${busy[@]}"}"; do kill "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_busy EXIT
for _ in 1 2; do
  "${pin[@]+"${pin[@]}"}" bash -c 'while :; do :; done' &
  busy+=($!)
done
run loaded "${pin[@]+"${pin[@]}"}"
stop_busy

if ! cmp -s "$work/calm.json" "$work/loaded.json"; then
  echo "the summaries differ between the calm and the loaded run:" >&2
  diff "$work/calm.json" "$work/loaded.json" >&2 || true
  exit 1
fi
echo "same summary with and without load ($(grep -c . "$work/calm.json") lines)"
