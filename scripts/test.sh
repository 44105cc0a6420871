#!/usr/bin/env bash
# Builds everything with warnings as errors and the address/undefined-behaviour sanitizers, then runs
# every test; then builds and tests once more out of the source tree (scripts/out_of_tree.sh). Installs
# what the build needs first (scripts/setup.sh). Also checks the formatting of the
# C++ files changed since the style was adopted (scripts/format.sh); a formatting fault fails the run
# at the end, after the tests, so one run shows both. Then builds the web version and plays it in
# headless Chromium (scripts/web.sh --test; WORKSHOP_SKIP_WEB=1 leaves that out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 tools/content/check.py >/dev/null || { python3 tools/content/check.py | grep -v '^ok'; exit 1; }
format=0
bash scripts/format.sh --check || format=$?
jobs=${WORKSHOP_JOBS:-$(nproc)}  # WORKSHOP_JOBS: fewer on a shared machine
cmake --preset ci
cmake --build --preset ci -j"$jobs"
ctest --preset ci -j"$jobs" --timeout 600
bash scripts/out_of_tree.sh
if [ "${WORKSHOP_SKIP_WEB:-0}" != 1 ]; then
  web_start=$(date +%s)
  bash scripts/web.sh --test
  echo "test: the web build and its browser test took $(($(date +%s) - web_start)) s" >&2
fi
if [ "$format" -ne 0 ]; then
  echo "test: the build and the tests passed, but changed files are not formatted (see the list above;" \
       "fix with 'bash scripts/format.sh')" >&2
  exit "$format"
fi
