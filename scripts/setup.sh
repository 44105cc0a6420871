#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the game needs.
# Idempotent: packages already present are skipped. Needs root (or sudo) on a Debian 12 machine.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev
  mesa-utils libgl1-mesa-dri libegl-mesa0 libgles2
  libglm-dev nlohmann-json3-dev
  libssl-dev libcurl4-openssl-dev ca-certificates
  libsqlite3-dev libpng-dev zlib1g-dev libfreetype-dev
  libbullet-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcpp-httplib-dev
  xvfb xauth
)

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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
