#!/usr/bin/env bash
# Runs the eight DOS programs one after another in build/demo, on the sample pictures the build
# made there. With a display each program opens a window and waits for your keys; without one
# they run headless and every screen they wait at is saved under build/demo/shots/<program>/.
set -euo pipefail
build=${1:-build}
bin=$(cd "$build" && pwd)/bin
demo=$(cd "$build" && pwd)/demo
programs=(vesacopy vesashow vgacopy vgashow egacopy egashow vesainfo paldemo)

for p in "${programs[@]}"; do
  if [[ ! -x "$bin/$p" ]]; then
    echo "The demonstration is not built yet: $bin/$p is missing." >&2
    exit 1
  fi
done
for f in COLOR256.PCX COLOR16.PCX THECOVER.PCX; do
  if [[ ! -f "$demo/$f" ]]; then
    echo "The sample picture $demo/$f is missing; run make first." >&2
    exit 1
  fi
done

cd "$demo"
rm -f TESTVESA.PCX TEST256.PCX TEST16.PCX
for p in "${programs[@]}"; do
  echo "== $p"
  rm -rf "shots/$p"
  # In a window each program closes as it ends, so the next one follows at once.
  PCXKIT_STAY=0 PCXKIT_SHOTS="shots/$p" "$bin/$p"
done

if compgen -G "shots/*/*.png" >/dev/null; then
  echo
  echo "Screenshots of every screen the programs waited at: $demo/shots/<program>/"
  for p in "${programs[@]}"; do
    printf '  %-9s %s\n' "$p" "$(ls "shots/$p" 2>/dev/null | tr '\n' ' ')"
  done
fi
