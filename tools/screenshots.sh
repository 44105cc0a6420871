#!/usr/bin/env bash
# Regenerates the screenshots in docs/screenshots: the workshop at the counter on a portrait phone, a
# landscape tablet and a desktop window, rendered offscreen through the automation driver.
# Usage: tools/screenshots.sh [path/to/workshop]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/release/app/workshop}"
out="$root/docs/screenshots"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
shoot() {  # name size
  # A first start: the player accepts the terms and puts the first tip away.
  printf '%s\n' '{"cmd":"press","path":"UI/Terms/Card/Accept"}' '{"cmd":"step","seconds":0.6}' \
    '{"cmd":"press","path":"UI/How To Play/Card/Got it"}' \
    '{"cmd":"step","seconds":2}' "{\"cmd\":\"screenshot\",\"out\":\"$out/$1.png\"}" '{"cmd":"quit"}' |
    "$bin" --drive --offscreen --size "$2" --data-dir "$data/$1" >/dev/null
  echo "wrote $out/$1.png ($2)"
}
shoot phone-portrait 540x960
shoot tablet-landscape 1024x768
shoot desktop 1280x720
