#!/usr/bin/env bash
# Installs the Debian packages Beeline needs, once; fast when they are all there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libglm-dev libbullet-dev nlohmann-json3-dev libstb-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenal-dev libopenal1
  libcurl4-openssl-dev clickhouse-server clickhouse-client curl python3
  fonts-dejavu-core strace
  sox xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
