#!/usr/bin/env bash
# Installs the Debian packages pcxkit needs, only when one of them is missing.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev
  libpng-dev libdeflate-dev libsdl2-dev
  netpbm imagemagick graphicsmagick python3-pil time
  libbenchmark-dev
  clang libclang-rt-14-dev clang-format-16
  xvfb xauth xdotool x11-apps
  dpkg-dev file groff-base
  emscripten chromium chromium-driver python3-selenium brotli
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi
echo "pcxkit needs: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Run this once, then try again:"
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi
