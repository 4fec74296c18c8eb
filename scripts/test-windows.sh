#!/usr/bin/env bash
# Cross-builds the Windows programs (halyn.exe, wdIndexerW.exe) and every test
# program but the dialog's with MinGW-w64, then runs the tests under Wine.
#
# The libraries the programs link (Xapian, libzip, uchardet) and GoogleTest
# are cross-built once from Debian's source packages into a cache folder
# named after their versions, ~/.cache/halyn-mingw/<versions>/ (or
# $HALYN_MINGW_CACHE/<versions>/); later runs reuse it.
#
#   scripts/test-windows.sh [BUILD_DIR]      (default: build-windows)
#
# Environment: HALYN_MINGW_CACHE (cache root), HALYN_WINDOWS_TESTS (a ctest
# -R pattern to run only some tests), HALYN_JOBS (parallel build jobs).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-windows}"
JOBS="${HALYN_JOBS:-$(nproc)}"
TRIPLET=x86_64-w64-mingw32
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
log() { printf '== %s\n' "$*" >&2; }

# --- Packages ---------------------------------------------------------------
PACKAGES=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine cmake ninja-build
          pkg-config libcli11-dev dpkg-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  log "installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# --- Source packages ----------------------------------------------------------
# apt-get source needs a deb-src entry: the same archive and suites as the
# machine's first binary entry for Debian, in a file of its own.
SRC_LIST=/etc/apt/sources.list.d/halyn-deb-src.sources
DEP_SOURCES=(xapian-core libzip uchardet googletest)
source_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1
}
if [ -z "$(source_version xapian-core)" ]; then
  if [ ! -f "$SRC_LIST" ]; then
    uris="" suites="" signed=""
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      block="$(awk 'BEGIN{RS=""} /Types:[^\n]*deb/ && /debian/ {print; exit}' "$f")"
      [ -n "$block" ] || continue
      uris="$(sed -n 's/^URIs:[[:space:]]*//p' <<<"$block")"
      suites="$(sed -n 's/^Suites:[[:space:]]*//p' <<<"$block")"
      signed="$(sed -n 's/^Signed-By:[[:space:]]*//p' <<<"$block")"
      break
    done
    if [ -z "$uris" ] && [ -f /etc/apt/sources.list ]; then
      read -r _ uris suites _ < <(grep -E '^deb[[:space:]]' /etc/apt/sources.list | grep -v security | head -1) || true
    fi
    if [ -z "$uris" ]; then
      echo "No Debian archive entry found in the apt sources; cannot fetch source packages." >&2
      exit 1
    fi
    log "adding deb-src for $uris $suites"
    {
      echo "Types: deb-src"
      echo "URIs: $uris"
      echo "Suites: $suites"
      echo "Components: main"
      [ -n "$signed" ] && echo "Signed-By: $signed"
    } | $SUDO tee "$SRC_LIST" >/dev/null
  fi
  $SUDO apt-get update -qq
fi

declare -A VERSION
key=""
for s in "${DEP_SOURCES[@]}"; do
  VERSION[$s]="$(source_version "$s")"
  if [ -z "${VERSION[$s]}" ]; then
    echo "The source package $s is not known to apt." >&2
    exit 1
  fi
  key+="$s-${VERSION[$s]}_"
done
# The compiler and this script's recipe are part of what the libraries were
# built with; change RECIPE when the steps below change.
RECIPE=2
key+="gcc-$($TRIPLET-g++-posix -dumpversion)_recipe-$RECIPE"
CACHE_ROOT="${HALYN_MINGW_CACHE:-$HOME/.cache/halyn-mingw}"
CACHE="$CACHE_ROOT/$key"
PREFIX="$CACHE/prefix"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
export HALYN_MINGW_PREFIX="$PREFIX"

# --- Dependencies -------------------------------------------------------------
fetch_source() {  # fetch_source PACKAGE -> prints the unpacked folder
  local pkg="$1" dir="$CACHE/src"
  mkdir -p "$dir"
  if ! compgen -G "$dir/$pkg-*/" >/dev/null; then
    (cd "$dir" && apt-get source -qq --only-source "$pkg=${VERSION[$pkg]}" >&2)
  fi
  compgen -G "$dir/$pkg-*/" | head -1
}

cmake_dep() {  # cmake_dep SOURCE_DIR BUILD_NAME [CMAKE ARGS...]
  local src="$1" name="$2"
  shift 2
  cmake -S "$src" -B "$CACHE/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DHALYN_MINGW_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@" >&2
  cmake --build "$CACHE/build/$name" -j "$JOBS" >&2
  cmake --install "$CACHE/build/$name" >&2
}

build_xapian() {
  local src
  src="$(fetch_source xapian-core)"
  mkdir -p "$CACHE/build/xapian"
  # windows.h (pulled in by the remote backend) defines byte, which clashes
  # with std::byte unless trimmed; fortify would need libssp. No -g: the
  # static library with debug data is ten times larger.
  (cd "$CACHE/build/xapian" &&
    "$src/configure" --host=$TRIPLET --prefix="$PREFIX" --disable-shared --enable-static \
      --disable-documentation CC=$TRIPLET-gcc-posix CXX=$TRIPLET-g++-posix \
      CPPFLAGS="-DWIN32_LEAN_AND_MEAN -D_FORTIFY_SOURCE=0" CFLAGS=-O2 CXXFLAGS=-O2 >&2 &&
    make -j "$JOBS" >&2 && make install >&2)
}

build_libzip() {
  cmake_dep "$(fetch_source libzip)" libzip -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DZLIB_LIBRARY=/usr/$TRIPLET/lib/libz.a \
    -DZLIB_INCLUDE_DIR=/usr/$TRIPLET/include
}

build_uchardet() {
  cmake_dep "$(fetch_source uchardet)" uchardet -DBUILD_BINARY=OFF -DBUILD_STATIC=ON
}

# CLI11 is headers only: Debian's copy serves, placed where the cross
# build looks, with a package file that names it.
install_cli11() {
  mkdir -p "$PREFIX/include" "$PREFIX/lib/cmake/CLI11"
  cp -r /usr/include/CLI "$PREFIX/include/"
  cat >"$PREFIX/lib/cmake/CLI11/CLI11Config.cmake" <<'CONFIG'
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  get_filename_component(_cli11_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_cli11_prefix}/include")
endif()
CONFIG
}

build_googletest() {
  cmake_dep "$(fetch_source googletest)" googletest -Dgtest_disable_pthreads=OFF
}

if [ ! -f "$CACHE/complete" ]; then
  log "building the Windows libraries into $CACHE (about 5 to 15 minutes; log: $CACHE.log)"
  start=$SECONDS
  rm -rf "$CACHE"
  mkdir -p "$CACHE"
  if ! (build_xapian && build_libzip && build_uchardet && build_googletest && install_cli11) \
      2>"$CACHE.log"; then
    tail -40 "$CACHE.log" >&2
    echo "Building the Windows libraries failed; see $CACHE.log" >&2
    exit 1
  fi
  # Only what the build uses is kept.
  rm -rf "$CACHE/build" "$CACHE/src"
  touch "$CACHE/complete"
  log "libraries built in $((SECONDS - start)) s"
else
  log "reusing the Windows libraries in $CACHE"
fi

# --- The project ----------------------------------------------------------------
log "building the project in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DHALYN_MINGW_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DHALYN_BUILD_DIALOG=OFF \
  -DHALYN_WERROR=ON -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# --- Wine -----------------------------------------------------------------------
# A cold Wine prefix makes the first programs hang while it sets itself up:
# create it first, and keep one Wine server running for the whole run. The
# server and every Wine process are stopped when the script ends, however
# it ends, so nothing is left holding the caller's output open.
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-halyn}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINESERVER_PID=""
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$WINESERVER_PID" ]; then
    kill "$WINESERVER_PID" 2>/dev/null || true
    wait "$WINESERVER_PID" 2>/dev/null || true
  fi
}
trap stop_wine EXIT
trap 'exit 130' INT TERM
log "warming Wine in $WINEPREFIX"
wineboot --init >/dev/null 2>&1
# No display here: the null graphics driver still gives every program its
# windows, which the launcher finds and reads.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -f -p >/dev/null 2>&1 &
WINESERVER_PID=$!

log "running the tests under Wine"
# Under load Wine now and then fails to start a test program (it ends at
# once, saying nothing) or leaves one hanging after it has reported its
# result. A test that fails is therefore run once more, and only a test
# that fails twice fails the suite; a hang costs two minutes, not five.
ctest_args=(--test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 120
            --repeat until-pass:2)
if [ -n "${HALYN_WINDOWS_TESTS:-}" ]; then ctest_args+=(-R "$HALYN_WINDOWS_TESTS"); fi
ctest "${ctest_args[@]}"
