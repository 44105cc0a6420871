#!/usr/bin/env bash
# Builds everything with warnings as errors and the address/undefined-behaviour sanitizers, then runs
# every test. Installs what the build needs first (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 tools/content/check.py >/dev/null || { python3 tools/content/check.py | grep -v '^ok'; exit 1; }
jobs=$(nproc)
cmake --preset ci
cmake --build --preset ci -j"$jobs"
ctest --preset ci -j"$jobs" --timeout 600
