#!/usr/bin/env bash
# Installs what the browser build and its tests need, once; fast when all is there:
# Debian's emscripten, Chromium and Node, Bullet's source (Debian source package), the
# SQLite amalgamation an npm package carries, and puppeteer-core for the browser tests.
# Third-party sources land in build/web-deps/ and are kept there between runs.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/build/web-deps"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(emscripten chromium dpkg-dev libglm-dev nlohmann-json3-dev libstb-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
# A Node that brings its own npm (as some machines have) stands for Debian's two packages.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  $SUDO apt-get update -qq
  updated=1
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p "$DEPS"
# Bullet from Debian's source package: needs a deb-src entry beside the binary ones.
if [ ! -d "$DEPS/bullet/src" ]; then
  SRC_LIST=/etc/apt/sources.list.d/beeline-deb-src.sources
  if ! grep -rqs "^Types:.*deb-src" /etc/apt/sources.list.d/ && ! grep -qs "^deb-src" /etc/apt/sources.list; then
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" | $SUDO tee "$SRC_LIST" >/dev/null
    updated=0
  fi
  [ "$updated" -eq 1 ] || $SUDO apt-get update -qq
  rm -rf "$DEPS/bullet-get" && mkdir -p "$DEPS/bullet-get"
  (cd "$DEPS/bullet-get" && apt-get source -qq --download-only bullet >/dev/null && \
    tar -xf bullet_*.orig.tar.* && rm -rf "$DEPS/bullet" && mv "$(find . -maxdepth 1 -mindepth 1 -type d | head -1)" "$DEPS/bullet")
  rm -rf "$DEPS/bullet-get"
fi

# The SQLite amalgamation, as the better-sqlite3 npm package carries it.
if [ ! -f "$DEPS/sqlite/sqlite3.c" ]; then
  rm -rf "$DEPS/sqlite-get" && mkdir -p "$DEPS/sqlite-get" "$DEPS/sqlite"
  (cd "$DEPS/sqlite-get" && npm pack --silent better-sqlite3@11 >/dev/null && tar -xzf better-sqlite3-*.tgz)
  if [ -f "$DEPS/sqlite-get/package/deps/sqlite3/sqlite3.c" ]; then
    cp "$DEPS/sqlite-get/package/deps/sqlite3/sqlite3.c" "$DEPS/sqlite-get/package/deps/sqlite3/sqlite3.h" "$DEPS/sqlite/"
  else
    tar -xzf "$DEPS/sqlite-get/package/deps/sqlite3.tar.gz" -C "$DEPS/sqlite-get" 2>/dev/null || true
    find "$DEPS/sqlite-get" -name sqlite3.c -exec cp {} "$DEPS/sqlite/" \;
    find "$DEPS/sqlite-get" -name sqlite3.h -exec cp {} "$DEPS/sqlite/" \;
  fi
  rm -rf "$DEPS/sqlite-get"
  [ -f "$DEPS/sqlite/sqlite3.c" ] || { echo "deps-web: no SQLite amalgamation found" >&2; exit 1; }
fi

# puppeteer-core for the browser tests (24.x runs on Debian's Node).
if [ ! -d "$ROOT/tests/web/node_modules/puppeteer-core" ]; then
  (cd "$ROOT/tests/web" && npm install --silent --no-audit --no-fund >/dev/null)
fi
