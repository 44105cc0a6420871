#!/usr/bin/env bash
# Runs the browser test (browser_test.mjs) against a built web site folder: installs puppeteer-core from
# the npm registry into tests/web/node_modules on first use (npm's cache kept under build/), finds
# Chromium, and plays the game in it. Usage: bash tests/web/run.sh [SITE_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
site=${1:-$root/build/web/web}
[ -f "$site/workshop.wasm" ] || { echo "web test: no web build in $site (bash scripts/web.sh --build-only)" >&2; exit 1; }

if [ ! -d "$here/node_modules/puppeteer-core" ] ||
   ! cmp -s "$here/package-lock.json" "$here/node_modules/.installed-lock.json" 2>/dev/null; then
  echo "web test: installing puppeteer-core (npm ci)" >&2
  # puppeteer-core brings no browser of its own: the test drives the distribution's Chromium.
  (cd "$here" && npm_config_cache="$root/build/npm-cache" npm ci --no-audit --no-fund --loglevel=error) ||
    { echo "web test: npm could not install puppeteer-core from the npm registry (network?); the browser test cannot run" >&2; exit 1; }
  cp "$here/package-lock.json" "$here/node_modules/.installed-lock.json"
fi
if [ -z "${CHROMIUM:-}" ]; then
  CHROMIUM=$(command -v chromium || command -v chromium-browser || command -v google-chrome || true)
  [ -n "$CHROMIUM" ] || { echo "web test: Chromium is not installed (bash scripts/setup.sh --web installs Debian's)" >&2; exit 1; }
  export CHROMIUM
fi
exec node "$here/browser_test.mjs" "$site"
