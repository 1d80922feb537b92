#!/usr/bin/env bash
# Builds the browser version into build/web/: beeline.js, .wasm and .data from the
# emscripten build tree build/web-cmake/ (kept between runs, so Bullet and SQLite compile
# once), and the page, its manifest, icon and service worker from app/web/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/deps-web.sh"
JOBS="${BEELINE_JOBS:-$(nproc)}"
# Debian's emscripten finds its JavaScript modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
export EMCC_CORES="$JOBS"
BUILD="$ROOT/build/web-cmake"
OUT="$ROOT/build/web"
if [ ! -f "$BUILD/build.ninja" ]; then
  emcmake cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS" --target beeline
mkdir -p "$OUT"
cp "$BUILD/app/beeline.js" "$BUILD/app/beeline.wasm" "$BUILD/app/beeline.data" "$OUT/"
cp "$ROOT"/app/web/* "$OUT/"
echo "web build: $OUT"
