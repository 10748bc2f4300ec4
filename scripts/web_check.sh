#!/usr/bin/env bash
# The browser edition's checks: builds the site, serves it on a free loopback port, and runs
# tests/web/web_test.py in headless Chromium against it and the native programs.
# Exit status 77 when emscripten, Chromium, its driver or Selenium is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
python=${PYTHON:-/usr/bin/python3}
native=${PCXKIT_NATIVE_BUILD:-build}
nofont=${PCXKIT_NOFONT_BUILD:-build-nofont}
skip=77

if ! command -v emcc >/dev/null 2>&1; then
  echo "skipped: emscripten is not installed (make deps)"
  exit $skip
fi
if ! command -v "${CHROMIUM:-chromium}" >/dev/null 2>&1 || ! command -v chromedriver >/dev/null 2>&1; then
  echo "skipped: chromium or chromedriver is not installed (make deps)"
  exit $skip
fi

scripts/web.sh build
# The page's Lookit draws text with the built-in bitmap font; its native twin must do the same.
# A native build that draws with FreeType gets a second build without it for Lookit alone.
uses_freetype() {
  grep -qs 'PCXKIT_HAVE_FREETYPE' "$native/compile_commands.json" ||
    grep -qsE '^(Freetype_FOUND|PCXKIT_HAVE_FREETYPE)(:[A-Z]+)?=(ON|TRUE|YES|1)$' "$native/CMakeCache.txt"
}
lookit_bin=$native/bin
if uses_freetype; then
  test -f "$nofont/CMakeCache.txt" ||
    cmake -S . -B "$nofont" -DCMAKE_DISABLE_FIND_PACKAGE_Freetype=ON >/dev/null
  cmake --build "$nofont" -j "${JOBS:-6}" --target lookit >/dev/null
  lookit_bin=$nofont/bin
fi

port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$python" web/serve.py build/web "$port" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  if "$python" -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" 2>/dev/null; then
    break
  fi
  sleep 0.1
done

"$python" tests/web/web_test.py "http://127.0.0.1:$port/" "$native/bin" "$lookit_bin" "$native/demo" build/web
