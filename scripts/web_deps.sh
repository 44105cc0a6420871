#!/usr/bin/env bash
# Builds the web build's libraries from source with emscripten into build/web-deps/prefix:
# zlib, libpng, FreeType, SDL2, SDL2_mixer (WAV only), Bullet (collision), SQLite (the amalgamation made
# from its source tree), giflib, OpenSSL's libcrypto and GoogleTest. The sources are Debian's source packages,
# fetched once through apt into build/web-deps/archives (nothing is downloaded while building); the
# GoogleTest sources come with Debian's googletest package. Each library is built once and reused until
# its recipe below changes; `--clean` starts afresh.
#
# Usage: bash scripts/web_deps.sh [--clean]     (WORKSHOP_WEB_JOBS sets the build's parallelism)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
archives=$deps/archives
src=$deps/src
work=$deps/build
prefix=$deps/prefix
jobs=${WORKSHOP_WEB_JOBS:-5}

say() { echo "web-deps: $*" >&2; }
die() { echo "web-deps: error: $*" >&2; exit 1; }

if [ "${1:-}" = "--clean" ]; then rm -rf "$deps"; fi
mkdir -p "$archives" "$src" "$work" "$prefix/include" "$prefix/lib"

# shellcheck source=scripts/web_env.sh
source "$root/scripts/web_env.sh"

# --- sources -------------------------------------------------------------------------------------------
# Debian source packages, fetched with apt-get into our own folder through a private apt configuration
# (deb-src lines made from the machine's deb lines), so the machine's apt set-up is left as it is.
apt_private() {
  local conf=$deps/apt
  if [ ! -f "$conf/ready" ]; then
    mkdir -p "$conf/sources.list.d" "$conf/lists/partial" "$conf/cache/archives/partial"
    : >"$conf/sources.list"
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$conf/sources.list"
    fi
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed 's/^Types:.*/Types: deb-src/' "$f" >"$conf/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$conf/sources.list.d/$(basename "$f")"
    done
  fi
  APT_OPTS=(-o "Dir::Etc::SourceList=$conf/sources.list" -o "Dir::Etc::SourceParts=$conf/sources.list.d"
            -o "Dir::State::Lists=$conf/lists" -o "Dir::Cache=$conf/cache" -o "APT::Get::Only-Source=true")
  if [ ! -f "$conf/ready" ]; then
    say "reading Debian's source package lists"
    apt-get "${APT_OPTS[@]}" -qq update || die "apt-get update of the source package lists failed (no network to Debian's archive?)"
    touch "$conf/ready"
  fi
}

# fetch PACKAGE GLOB: makes sure an archive matching GLOB (the upstream tarball) is in $archives.
fetch() {
  local pkg=$1 glob=$2
  if compgen -G "$archives/$glob" >/dev/null; then return; fi
  apt_private
  say "fetching the source package $pkg"
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  # The newest version first; a mirror without it (an update not yet mirrored) falls back to the release.
  (cd "$archives" && { apt-get "${APT_OPTS[@]}" -qq source --download-only "$pkg" >/dev/null 2>&1 ||
                       apt-get "${APT_OPTS[@]}" -qq source --download-only "$pkg/$codename" >/dev/null; }) ||
    die "cannot fetch the Debian source package '$pkg'"
  compgen -G "$archives/$glob" >/dev/null || die "the source package '$pkg' has no file like $glob"
}

# unpack GLOB DIR: unpacks the archive into $src/DIR (once).
unpack() {
  local glob=$1 dir=$2
  if [ -d "$src/$dir" ]; then return; fi
  local file
  file=$(compgen -G "$archives/$glob" | head -1)
  local tmp=$src/.unpack-$dir
  rm -rf "$tmp" && mkdir -p "$tmp"
  tar -xf "$file" -C "$tmp"
  local top
  top=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -1)
  mv "$top" "$src/$dir"
  rm -rf "$tmp"
}

# built NAME RECIPE: true when NAME was built with this recipe text already.
built() { [ -f "$prefix/.stamp-$1" ] && [ "$(cat "$prefix/.stamp-$1")" = "$2" ]; }
mark() { echo "$2" >"$prefix/.stamp-$1"; }

# emcc_archive NAME LIB FLAGS... -- SOURCES...: compiles each C source with emcc, $jobs at a time, into
# $work/NAME (which the caller has made) and archives the objects as $prefix/lib/LIB.
emcc_archive() {
  local name=$1 lib=$2 f o
  shift 2
  local flags=() objs=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  for f in "$@"; do
    o=$work/$name/$(basename "$f" .c).o
    emcc "${flags[@]}" -c "$f" -o "$o" &
    objs+=("$o")
    if [ $((${#objs[@]} % jobs)) -eq 0 ]; then wait; fi
  done
  wait
  for o in "${objs[@]}"; do [ -f "$o" ] || die "compiling $name failed ($o)"; done
  rm -f "$prefix/lib/$lib" && emar rcs "$prefix/lib/$lib" "${objs[@]}"
}

COMMON_CFLAGS="-O2"
CMAKE_WEB=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$EMSCRIPTEN_ROOT/cmake/Modules/Platform/Emscripten.cmake"
           -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
           -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_C_FLAGS="$COMMON_CFLAGS" -DCMAKE_CXX_FLAGS="$COMMON_CFLAGS"
           -DBUILD_SHARED_LIBS=OFF)

cmake_dep() {  # cmake_dep NAME SRCDIR [cmake options...]
  local name=$1 dir=$2
  shift 2
  rm -rf "$work/$name"
  cmake -S "$dir" -B "$work/$name" "${CMAKE_WEB[@]}" "$@" >"$work/$name.log" 2>&1 ||
    { tail -30 "$work/$name.log" >&2; die "configuring $name failed (log: $work/$name.log)"; }
  cmake --build "$work/$name" -j"$jobs" >>"$work/$name.log" 2>&1 ||
    { tail -30 "$work/$name.log" >&2; die "building $name failed (log: $work/$name.log)"; }
  cmake --install "$work/$name" >>"$work/$name.log" 2>&1 ||
    { tail -30 "$work/$name.log" >&2; die "installing $name failed (log: $work/$name.log)"; }
}

start=$(date +%s)

# --- zlib (its few files compiled directly: Debian's trimmed tarball lacks what its CMake file lists) ---
recipe="zlib-2"
if ! built zlib "$recipe"; then
  fetch zlib 'zlib_*.orig.tar.*'
  unpack 'zlib_*.orig.tar.*' zlib
  say "building zlib"
  rm -rf "$work/zlib" && mkdir -p "$work/zlib"
  cp "$src/zlib/zconf.h.in" "$work/zlib/zconf.h"
  emcc_archive zlib libz.a $COMMON_CFLAGS -DZ_HAVE_UNISTD_H -I"$work/zlib" -I"$src/zlib" -- \
    "$src"/zlib/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees}.c \
    "$src"/zlib/{trees,uncompr,zutil}.c
  cp "$src/zlib/zlib.h" "$work/zlib/zconf.h" "$prefix/include/"
  mark zlib "$recipe"
fi

# --- libpng ---
recipe="libpng-1"
if ! built libpng "$recipe"; then
  fetch libpng1.6 'libpng1.6_*.orig.tar.*'
  unpack 'libpng1.6_*.orig.tar.*' libpng
  say "building libpng"
  cmake_dep libpng "$src/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON
  mark libpng "$recipe"
fi

# --- FreeType ---
recipe="freetype-2"
if ! built freetype "$recipe"; then
  fetch freetype 'freetype_*+dfsg.orig.tar.*'
  unpack 'freetype_*+dfsg.orig.tar.xz' freetype
  say "building FreeType"
  # With our zlib: its own copy would clash with it at link time.
  cmake_dep freetype "$src/freetype" -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
  mark freetype "$recipe"
fi

# --- SDL2: compiled file by file with its own emscripten configuration (SDL_config_emscripten.h);
# its CMake script would spend ten minutes probing the compiler one check at a time ---
sdl2_recipe="sdl2-3"
recipe=$sdl2_recipe
if ! built sdl2 "$recipe"; then
  fetch libsdl2 'libsdl2_*.orig.tar.*'
  unpack 'libsdl2_*.orig.tar.*' sdl2
  say "building SDL2"
  rm -rf "$work/sdl2" && mkdir -p "$work/sdl2"
  sdl=$src/sdl2/src
  sdl_dirs=". atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
            filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten joystick/virtual loadso/dlopen
            locale locale/emscripten misc misc/emscripten power power/emscripten render render/opengles2
            render/software sensor sensor/dummy stdlib thread thread/generic timer timer/unix video video/dummy
            video/emscripten video/yuv2rgb"
  files=()
  for d in $sdl_dirs; do
    for f in "$sdl/$d"/*.c; do files+=("$f"); done
  done
  printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c \
    'o="$1/$(echo "$2" | sed "s|^$3/||; s|^\./||; s|/|_|g").o"; emcc -O2 -w -I"$4" -c "$2" -o "$o" || echo "$2" >>"$1/failed"' \
    _ "$work/sdl2" {} "$sdl" "$src/sdl2/include"
  [ ! -f "$work/sdl2/failed" ] || die "compiling SDL2 failed: $(cat "$work/sdl2/failed")"
  rm -f "$prefix/lib/libSDL2.a" && emar rcs "$prefix/lib/libSDL2.a" "$work/sdl2"/*.o
  rm -rf "$prefix/include/SDL2" && mkdir -p "$prefix/include/SDL2" && cp "$src/sdl2/include"/*.h "$prefix/include/SDL2/"
  mark sdl2 "$recipe"
fi

# --- SDL2_mixer, WAV only (the game's sounds are WAV files); compiled directly like SDL2 ---
recipe="sdl2-mixer-2 -DMUSIC_WAV on $sdl2_recipe"  # rebuilt with SDL2: it shares its header folder
if ! built sdl2_mixer "$recipe"; then
  fetch libsdl2-mixer 'libsdl2-mixer_*.orig.tar.*'
  unpack 'libsdl2-mixer_*.orig.tar.*' sdl2_mixer
  say "building SDL2_mixer"
  rm -rf "$work/sdl2_mixer" && mkdir -p "$work/sdl2_mixer"
  mix=$src/sdl2_mixer
  emcc_archive sdl2_mixer libSDL2_mixer.a -O2 -w -DMUSIC_WAV -I"$mix/include" -I"$mix/src" -I"$mix/src/codecs" \
    -I"$prefix/include/SDL2" -- "$mix"/src/*.c "$mix"/src/codecs/*.c
  cp "$mix/include/SDL_mixer.h" "$prefix/include/SDL2/"
  mark sdl2_mixer "$recipe"
fi

# --- Bullet: the collision library and its maths, which is all the engine's ray casts use ---
recipe="bullet-1"
if ! built bullet "$recipe"; then
  fetch bullet 'bullet_*.orig.tar.*'
  unpack 'bullet_*.orig.tar.*' bullet
  say "building Bullet"
  cmake_dep bullet "$src/bullet" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DBUILD_ENET=OFF \
    -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
  mark bullet "$recipe"
fi

# --- SQLite: the amalgamation is generated from Debian's source tree with the host compiler and tclsh ---
recipe="sqlite-1 -DSQLITE_OMIT_WAL -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0"
if ! built sqlite "$recipe"; then
  fetch sqlite3 'sqlite3_*.orig.tar.xz'
  unpack 'sqlite3_*[0-9].orig.tar.xz' sqlite
  command -v tclsh >/dev/null || die "tclsh is needed to make SQLite's amalgamation (apt-get install tcl)"
  say "making SQLite's amalgamation"
  rm -rf "$work/sqlite" && mkdir -p "$work/sqlite"
  (cd "$work/sqlite" && "$src/sqlite/configure" --disable-tcl >"$work/sqlite.log" 2>&1 &&
     make -j"$jobs" sqlite3.c >>"$work/sqlite.log" 2>&1) ||
    { tail -30 "$work/sqlite.log" >&2; die "making the SQLite amalgamation failed (log: $work/sqlite.log)"; }
  say "building SQLite"
  # Settings are kept in a rollback journal on the web: WAL needs shared memory between processes,
  # which a page does not have, and one database file is what the browser's storage keeps.
  emcc -O2 ${recipe#sqlite-1 } -c "$work/sqlite/sqlite3.c" -o "$work/sqlite/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite/sqlite3.o"
  cp "$work/sqlite/sqlite3.h" "$work/sqlite/sqlite3ext.h" "$prefix/include/"
  mark sqlite "$recipe"
fi

# --- giflib (the films of the share cards; its few files compiled directly, as its Makefile does) ---
recipe="giflib-1"
if ! built giflib "$recipe"; then
  fetch giflib 'giflib_*.orig.tar.*'
  unpack 'giflib_*.orig.tar.*' giflib
  say "building giflib"
  rm -rf "$work/giflib" && mkdir -p "$work/giflib"
  emcc_archive giflib libgif.a $COMMON_CFLAGS -I"$src/giflib" -- \
    "$src"/giflib/{dgif_lib,egif_lib,gifalloc,gif_err,gif_font,gif_hash,openbsd-reallocarray,quantize}.c
  cp "$src/giflib/gif_lib.h" "$prefix/include/"
  mark giflib "$recipe"
fi

# --- OpenSSL: libcrypto only (AES and Base64 of the telemetry post go through EVP as on the desktop) ---
recipe="openssl-1"
if ! built openssl "$recipe"; then
  fetch openssl 'openssl_*.orig.tar.gz'
  unpack 'openssl_*.orig.tar.gz' openssl
  say "building OpenSSL's libcrypto"
  rm -rf "$work/openssl" && cp -r "$src/openssl" "$work/openssl"
  (cd "$work/openssl" &&
     CC=emcc AR=emar RANLIB=emranlib CFLAGS="-O2" ./Configure linux-generic32 no-asm no-threads no-shared \
       no-dso no-engine no-async no-sock no-afalgeng no-ui-console no-tests no-secure-memory \
       --prefix="$prefix" --libdir=lib >"$work/openssl.log" 2>&1 &&
     make -j"$jobs" build_generated >>"$work/openssl.log" 2>&1 &&
     make -j"$jobs" libcrypto.a >>"$work/openssl.log" 2>&1) ||
    { tail -30 "$work/openssl.log" >&2; die "building OpenSSL failed (log: $work/openssl.log)"; }
  cp "$work/openssl/libcrypto.a" "$prefix/lib/"
  rm -rf "$prefix/include/openssl" && cp -r "$work/openssl/include/openssl" "$prefix/include/"
  mark openssl "$recipe"
fi

# --- GoogleTest, for the unit tests that run in the web build too (sources from Debian's googletest) ---
recipe="gtest-1"
if ! built gtest "$recipe"; then
  [ -d /usr/src/googletest ] || die "GoogleTest's sources are missing (apt-get install googletest)"
  say "building GoogleTest"
  cmake_dep gtest /usr/src/googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON -DINSTALL_GTEST=ON
  mark gtest "$recipe"
fi

# --- header-only libraries: one folder of links to the distribution's headers ---
ln -sfn /usr/include/glm "$prefix/include/glm"
ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"

say "libraries ready in $prefix ($(($(date +%s) - start)) s)"
