#!/usr/bin/env bash
# Regenerates everything under assets/content, assets/sounds and assets/fonts from
# the scripts and committed sources in tools/content, then runs the checker.
# Needs python3 (standard library only) and Debian's librsvg2-bin and fonts-quicksand.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
export PYTHONDONTWRITEBYTECODE=1

need=()
command -v rsvg-convert >/dev/null || need+=(librsvg2-bin)
[ -f /usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf ] || need+=(fonts-quicksand)
if [ ${#need[@]} -gt 0 ]; then
  echo "make_all: missing Debian packages: ${need[*]} (apt-get install ${need[*]})" >&2
  exit 1
fi

python3 "$HERE/copy_font.py"     "$ROOT/assets/fonts"
python3 "$HERE/make_stickers.py" "$ROOT/assets/content/stickers"
python3 "$HERE/make_patterns.py" "$ROOT/assets/content/patterns"
python3 "$HERE/make_buttons.py"  "$ROOT/assets/content/buttons" "$ROOT/assets/fonts"
python3 "$HERE/make_button_records.py" "$ROOT/assets/content/buttons"
python3 "$HERE/make_stencils.py" "$ROOT/assets/content/stencils"
python3 "$HERE/make_sounds.py"   "$ROOT/assets/sounds"
python3 "$HERE/check.py"         "$ROOT"
