#!/usr/bin/env bash
# Builds the game for the web (WebAssembly + WebGL 2, with Debian's emscripten) and serves it on a local
# port. The first run builds the libraries from their Debian sources (scripts/web_deps.sh, a few
# minutes); later runs reuse them and rebuild only what changed.
#
#   bash scripts/web.sh                 build, then serve on http://localhost:8080/ (or the next free port)
#   bash scripts/web.sh --port N        serve on port N
#   bash scripts/web.sh --host ADDR     listen on ADDR (0.0.0.0 to reach it from a phone on this network)
#   bash scripts/web.sh --build-only    build and print the sizes, do not serve
#   bash scripts/web.sh --test          build, then play it in headless Chromium (tests/web/) and run the
#                                       unit tests that run in the web build too (CI runs this)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=serve
port=8080
host=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) mode=build ;;
    --test) mode=test ;;
    --port) port=${2:?--port needs a number}; shift ;;
    --host) host=${2:?--host needs an address}; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh --web >&2
export WORKSHOP_WEB_JOBS=${WORKSHOP_WEB_JOBS:-${WORKSHOP_JOBS:-$(nproc)}}  # WORKSHOP_JOBS caps it on a shared machine
bash scripts/web_deps.sh
# shellcheck source=scripts/web_env.sh
source scripts/web_env.sh

out=$root/build/web
if [ ! -f "$out/CMakeCache.txt" ]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$EMSCRIPTEN_ROOT/cmake/Modules/Platform/Emscripten.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DWORKSHOP_WEB=ON -DWORKSHOP_TESTS=OFF -DWORKSHOP_BENCH=OFF >/dev/null
fi
echo "web: building the game" >&2
cmake --build "$out" -j"$WORKSHOP_WEB_JOBS" >"$out/build.log" 2>&1 || { tail -40 "$out/build.log" >&2; echo "web: the build failed (log: $out/build.log)" >&2; exit 1; }
site=$out/web
kib() { echo $(( ($(stat -c %s "$1") + 1023) / 1024 )); }
wasm=$(kib "$site/workshop.wasm"); data=$(kib "$site/workshop.data"); js=$(kib "$site/workshop.js")
gz=$(( ($(gzip -c "$site/workshop.wasm" | wc -c) + 1023) / 1024 ))
echo "web: built $site: workshop.wasm ${wasm} KiB (${gz} KiB gzipped), workshop.data ${data} KiB, workshop.js ${js} KiB" >&2

case "$mode" in
  build) exit 0 ;;
  test)
    echo "web: unit tests in the web build (node)" >&2
    ctest --test-dir "$out" --output-on-failure
    exec bash tests/web/run.sh "$site"
    ;;
esac

# Serve the folder; pick the next free port when the asked one is taken.
exec python3 - "$site" "$host" "$port" <<'EOF'
import functools, http.server, socket, sys
site, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream", ".js": "text/javascript"}
    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")  # a rebuild shows on the next reload
        super().end_headers()
    def log_message(self, *args):
        pass

for p in range(port, port + 20):
    try:
        server = http.server.ThreadingHTTPServer((host, p), functools.partial(Handler, directory=site))
        break
    except OSError:
        continue
else:
    sys.exit(f"web: no free port from {port} to {port + 19}")
shown = "localhost" if host in ("127.0.0.1", "::1") else (socket.gethostname() if host == "0.0.0.0" else host)
print(f"web: open http://{shown}:{p}/ in a browser (Ctrl-C stops the server)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
EOF
