#!/usr/bin/env bash
# Installs the Debian packages that a task of pcxkit needs, only those that are missing.
# Usage: scripts/deps.sh SET...    with SET one of the lists below, or `all` for every list.
# Each make target asks for the sets it uses (make and make demo: build; make test: build and
# test; make web: build and web), so a newcomer's first build does not pull in a browser. A new
# package goes into the one list of the task that needs it.
set -euo pipefail

# Compiling and linking the library, the programs, the tool and the tests.
build=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev
  libpng-dev libdeflate-dev libisal-dev libsdl2-dev
  # The Python module and the gdk-pixbuf loader are built when these are present.
  python3-dev pybind11-dev python3-pybind11 python3-numpy libgdk-pixbuf-2.0-dev
)
# Running the tests: the peers of the interoperation tests, the virtual X server the window tests
# drive, and clang for the sanitizer builds.
test=(
  netpbm imagemagick graphicsmagick python3-pil
  xvfb xauth xdotool x11-apps openbox
  clang libclang-rt-14-dev
  python3-gi gir1.2-gdkpixbuf-2.0 libgdk-pixbuf2.0-bin shared-mime-info
  python3-dask python3-distributed
)
# The benchmarks and the peers bench/peers times pcx against (GNU time measures their memory).
bench=(
  libbenchmark-dev
  netpbm imagemagick graphicsmagick python3-pil time
  xvfb xauth xdotool
)
# The libFuzzer targets.
fuzz=(
  clang libclang-rt-14-dev
)
# The browser edition: emscripten builds it, headless Chromium checks it.
web=(
  emscripten chromium chromium-driver python3-selenium python3-pil brotli
)
# The checks CI runs beside the tests: the layout, the layers, the installed manual page.
check=(
  clang-format-16 python3 groff-base
)
# The Debian package (cpack finds the libraries a program links with through these).
package=(
  dpkg-dev file lintian
)
sets=(build test bench fuzz web check package)

usage() {
  echo "usage: scripts/deps.sh SET...   (SET: ${sets[*]} or all)" >&2
  exit 2
}
[[ $# -gt 0 ]] || usage
wanted=()
for name in "$@"; do
  if [[ $name == all ]]; then
    wanted+=("${sets[@]}")
  elif [[ " ${sets[*]} " == *" $name "* ]]; then
    wanted+=("$name")
  else
    echo "scripts/deps.sh: no package set named '$name'" >&2
    usage
  fi
done

missing=()
for name in "${wanted[@]}"; do
  declare -n list=$name
  for p in "${list[@]}"; do
    [[ " ${missing[*]} " == *" $p "* ]] && continue
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  unset -n list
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
