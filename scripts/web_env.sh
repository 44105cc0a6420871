# Sourced by the web scripts: finds Debian's emscripten and gives its tools what they need offline.
# emscripten's JavaScript tools need the distribution's node modules (acorn and friends).
if ! command -v emcc >/dev/null; then
  echo "web: emcc not found; install Debian's emscripten package (scripts/setup.sh --web does)" >&2
  exit 1
fi
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
EMSCRIPTEN_ROOT=$(em-config EMSCRIPTEN_ROOT 2>/dev/null || echo /usr/share/emscripten)
export EMSCRIPTEN_ROOT
# Debian ships emscripten's system libraries prebuilt in a frozen cache: nothing is built or fetched into it.
