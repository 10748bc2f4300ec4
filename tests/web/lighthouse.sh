#!/usr/bin/env bash
# Lighthouse's four scores for the three pages of a served site, against Debian's Chromium; a
# tool, not a test. Lighthouse comes from npm: `npm install --prefix DIR lighthouse`, then
#   LIGHTHOUSE=DIR/node_modules/.bin/lighthouse tests/web/lighthouse.sh http://127.0.0.1:8000/
set -euo pipefail
site=${1:?usage: lighthouse.sh SITE_URL}
site=${site%/}/
lighthouse=${LIGHTHOUSE:-lighthouse}
chromium=${CHROMIUM:-$(command -v chromium)}
profile=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$profile" "$out"' EXIT
flags="--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
flags+=" --disable-component-update --disable-sync --user-data-dir=$profile"
[[ $(id -u) -eq 0 ]] && flags+=" --no-sandbox"
for page in index.html convert.html "run.html?program=lookit" "run.html?program=vgacopy"; do
  CHROME_PATH=$chromium "$lighthouse" "$site$page" --quiet --output=json --output-path="$out/report.json" \
    --only-categories=performance,accessibility,best-practices,seo --chrome-flags="$flags" >/dev/null 2>&1
  node -e '
    const r = require(process.argv[1]);
    const s = Object.values(r.categories).map(c => `${c.title} ${Math.round(c.score * 100)}`);
    console.log(process.argv[2].padEnd(26) + s.join(", "));
    for (const c of Object.values(r.categories)) {
      if (c.score < 1) {
        for (const ref of c.auditRefs) {
          const a = r.audits[ref.id];
          if (ref.weight > 0 && a.score !== null && a.score < 0.9) console.log("    " + c.title + ": " + a.id + " " + a.score);
        }
      }
    }' "$out/report.json" "$page"
done
