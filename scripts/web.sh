#!/usr/bin/env bash
# Builds the browser edition into build/web/ (a static folder any web server can host):
#   scripts/web.sh build          the native build (for the sample pictures and the index's
#                                 screenshots), the emscripten build, and the site
#   scripts/web.sh serve [PORT]   the same, then serves it on 127.0.0.1 only until interrupted
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
action=${1:-build}
port=${2:-8000}
native=${PCXKIT_NATIVE_BUILD:-build}
wasm=${PCXKIT_WASM_BUILD:-build-wasm}
site=${PCXKIT_SITE:-build/web}
# Debian's python3 has the packages make deps installs (Pillow, Selenium).
python=${PYTHON:-/usr/bin/python3}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
programs=(vesacopy vesashow vgacopy vgashow egacopy egashow vesainfo paldemo lookit)
# Which of a program's headless screens the index shows, with the keys that reach it.
declare -A keys=(
  [vesacopy]=enter [vesashow]=enter [vgacopy]=enter [vgashow]=enter [egacopy]=enter
  [egashow]=enter [vesainfo]="enter enter enter" [paldemo]=""
  [lookit]='enter alt+f o "thecover.pcx" enter alt+v i alt+f x')
declare -A pick=(
  [vesacopy]=001 [vesashow]=001 [vgacopy]=001 [vgashow]=001 [egacopy]=001 [egashow]=001
  [vesainfo]=002 [paldemo]=001 [lookit]=007)

if ! command -v emcc >/dev/null 2>&1; then
  echo "emscripten is missing: make deps installs it (Debian's emscripten package)." >&2
  exit 1
fi
# Debian's emscripten runs its JavaScript tools with the system's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# cmake runs every time (it is idempotent): options and packages changed since reach both builds.
cmake -S . -B "$native" >/dev/null
cmake --build "$native" -j "$jobs" --target mksamples samples pcx "${programs[@]}"
emcmake cmake -S . -B "$wasm" -DPCXKIT_WEB=ON >/dev/null
cmake --build "$wasm" -j "$jobs"

rm -rf "$site"
mkdir -p "$site/samples" "$site/shots"
cp web/site/*.html web/site/*.js web/site/*.css "$site/"
for p in "${programs[@]}" pcxconv; do
  cp "$wasm/bin/$p.js" "$wasm/bin/$p.wasm" "$site/"
done
cp "$native/demo/COLOR256.PCX" "$native/demo/COLOR16.PCX" "$native/demo/THECOVER.PCX" "$site/samples/"

# The index's pictures are the native headless screens, made small enough for a page of nine.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$site"/samples/*.PCX "$scratch/"
for p in "${programs[@]}"; do
  env=(PCXKIT_DISPLAY=headless PCXKIT_SHOTS="shots/$p")
  [[ -n "${keys[$p]}" ]] && env+=(PCXKIT_KEYS="${keys[$p]}")
  [[ $p == paldemo ]] && env+=(PCXKIT_ADAPTER=vga)
  (cd "$scratch" && env "${env[@]}" "$top/$native/bin/$p" >/dev/null 2>&1) || true
  shot="$scratch/shots/$p/${pick[$p]}.png"
  if [[ -f "$shot" ]]; then
    "$python" - "$shot" "$site/shots/$p.png" <<'PY'
import sys
from PIL import Image
picture = Image.open(sys.argv[1]).convert("RGB")
picture.thumbnail((400, 300), Image.LANCZOS)
picture.save(sys.argv[2], optimize=True)
PY
  fi
done
# VGACOPY waits only at its prompt, before its picture; VGASHOW shows that screen as VGACOPY
# wrote it.
cp "$site/shots/vgashow.png" "$site/shots/vgacopy.png"

# The service worker keeps every file of the site for offline visits; its version is the
# site's content, so a new build replaces what a browser kept.
"$python" - "$site" <<'PY'
import hashlib, json, os, sys
site = sys.argv[1]
names = sorted(os.path.relpath(os.path.join(d, n), site).replace(os.sep, "/")
               for d, _, ns in os.walk(site) for n in ns if n != "sw.js")
digest = hashlib.sha256()
for name in names:
    digest.update(name.encode() + b"\0" + open(os.path.join(site, name), "rb").read())
path = os.path.join(site, "sw.js")
text = open(path).read().replace("@VERSION@", digest.hexdigest()[:16])
text = text.replace("@FILES@", ", ".join(json.dumps(n) for n in ["./"] + names))
open(path, "w").write(text)
PY

# Each text and program file is compressed once, here, for servers that send it so (make web's
# does; see the README for others).
for f in "$site"/*.html "$site"/*.js "$site"/*.css "$site"/*.wasm "$site"/samples/*.PCX; do
  gzip -9 -n -k -f "$f"
  if command -v brotli >/dev/null 2>&1; then
    brotli -q 11 -k -f "$f"
  fi
done
echo "The site is in $site/ ($(du -sh --exclude='*.gz' --exclude='*.br' "$site" | cut -f1), compressed files beside)."

if [[ $action == serve ]]; then
  echo "Serving it at http://127.0.0.1:$port/ (loopback only); Ctrl+C ends."
  exec "$python" web/serve.py "$site" "$port"
fi
