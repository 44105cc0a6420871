#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the game needs.
# Idempotent: packages already present are skipped. Needs root (or sudo) on a Debian 12 machine.
# Prints one line per step; the package manager's own output goes to a log file (build/setup.log,
# or $WORKSHOP_SETUP_LOG), whose path is printed when a step fails.
# --web: the web build's packages instead (emscripten, tcl for SQLite's amalgamation, Chromium for its
# browser test).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format
  clang libclang-rt-14-dev
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev
  mesa-utils libgl1-mesa-dri libegl-mesa0 libgles2
  libglm-dev nlohmann-json3-dev
  libssl-dev libcurl4-openssl-dev ca-certificates
  libsqlite3-dev libpng-dev zlib1g-dev libfreetype-dev libgif-dev
  libbullet-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcpp-httplib-dev
  xvfb xauth
)

if [ "${1:-}" = "--web" ]; then
  PACKAGES=(emscripten tcl googletest chromium fonts-liberation ca-certificates)
  # node and npm may come from other packages than Debian's (which splits them).
  command -v node >/dev/null || PACKAGES+=(nodejs)
  command -v npm >/dev/null || PACKAGES+=(npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

log="${WORKSHOP_SETUP_LOG:-build/setup.log}"
mkdir -p "$(dirname "$log")"
: >"$log"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# step "what it does" command...: one line on the terminal, the command's output in the log.
step() {
  local what=$1
  shift
  printf 'setup: %s ... ' "$what"
  echo "== $what: $*" >>"$log"
  if "$@" >>"$log" 2>&1; then
    echo "done"
  else
    echo "FAILED"
    echo "setup: '$what' failed; the package manager's output is in $log" >&2
    tail -n 5 "$log" | sed 's/^/setup:   /' >&2
    exit 1
  fi
}

echo "setup: ${#missing[@]} package(s) to install: ${missing[*]}"
step "updating the package lists" $SUDO apt-get update
step "installing ${#missing[@]} package(s)" $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done (log: $log)"
