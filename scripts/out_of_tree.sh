#!/usr/bin/env bash
# Builds the project outside its source tree (plain Release, warnings as errors, no benchmarks), runs
# every test there, installs it into a prefix and plays one customer with the installed program from
# the root folder: what a packager or a developer with their own build folder does. Run by
# scripts/test.sh; about five minutes of a 15-core machine at -j5 (most of it the build).
# Usage: bash scripts/out_of_tree.sh [BUILD_DIR]   (default: a fresh temporary folder, removed after)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
jobs=${WORKSHOP_JOBS:-$(nproc)}  # WORKSHOP_JOBS: fewer on a shared machine
if [ $# -gt 0 ]; then
  dir=$1
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/controller-workshop-oot.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
fi
case "$dir/" in
  "$src"/*) echo "out-of-tree: $dir is inside the source tree" >&2; exit 2 ;;
esac

echo "out-of-tree: building in $dir"
cmake -S "$src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWORKSHOP_WERROR=ON -DWORKSHOP_BENCH=OFF >/dev/null
cmake --build "$dir/build" -j"$jobs"
ctest --test-dir "$dir/build" -j"$jobs" --timeout 600 --output-on-failure
cmake --install "$dir/build" --prefix "$dir/prefix" >/dev/null
summary=$(cd / && "$dir/prefix/bin/workshop" --autoplay 1 --data-dir "$dir/data" 2>"$dir/installed.log") || {
  echo "out-of-tree: the installed program failed to play a customer:" >&2
  tail -n 20 "$dir/installed.log" >&2
  exit 1
}
grep -q '"customersServed": 1' <<<"$summary" || { echo "out-of-tree: unexpected summary: $summary" >&2; exit 1; }
grep -q "(the installed data folder)" "$dir/installed.log" || { echo "out-of-tree: the installed program did not use its data folder" >&2; exit 1; }
echo "out-of-tree: the tests pass outside the source tree, and the installed program plays from /"
