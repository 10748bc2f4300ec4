#!/usr/bin/env bash
# Builds the Debian package as one to publish (a maintainer set) and has lintian check it: no
# error and no warning. With --install (CI, as root on a fresh machine) it also installs the
# package with dpkg, checks that gdk-pixbuf's and shared-mime-info's triggers registered the
# loader and the MIME types, opens a picture through the system's GdkPixbuf and the module
# through Debian's python3, runs the thumbnailer entry, and removes the package again.
# Usage: scripts/check_package.sh [--install] [BUILD_DIR]     (default: build)
# PCXKIT_PACKAGE_MAINTAINER names the maintainer ('Name <address>'); a checking address else.
set -euo pipefail
cd "$(dirname "$0")/.."
install=0
if [[ ${1:-} == --install ]]; then
  install=1
  shift
fi
build=${1:-build}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
maintainer=${PCXKIT_PACKAGE_MAINTAINER:-pcxkit package check <check@pcxkit.invalid>}
work=$(mktemp -d "${TMPDIR:-/tmp}/pcxkit-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check_package: $*" >&2
  exit 1
}

make configure BUILD="$build" > /dev/null
cmake -S . -B "$build" -DPCXKIT_PUBLISH=ON -DPCXKIT_PACKAGE_MAINTAINER="$maintainer" > /dev/null
make package BUILD="$build" JOBS="$jobs" > "$work/package.log" || { cat "$work/package.log"; exit 1; }
deb=$(ls "$build"/pcxkit_*_*.deb)
[[ -f $deb ]] || fail "no package was made"
lintian --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 ||
  fail "lintian finds problems in $deb: $(cat "$work/lintian.log")"
dpkg-deb -c "$deb" > "$work/contents"
for f in usr/lib/python3/dist-packages/pcxkit/__init__.py usr/share/mime/packages/pcxkit.xml \
         usr/share/thumbnailers/pcxkit.thumbnailer usr/share/applications/lookit.desktop \
         usr/share/doc/pcxkit/copyright usr/share/doc/pcxkit/changelog.gz \
         usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-pcx.so; do
  grep -q " \./$f$" "$work/contents" || fail "the package has no /$f"
done
echo "package: $(basename "$deb") passes lintian"
[[ $install == 1 ]] || exit 0

[[ $(id -u) -eq 0 ]] || fail "--install needs root"
dpkg-query -W pcxkit > /dev/null 2>&1 && fail "pcxkit is installed already; remove it first"
trap 'dpkg -r pcxkit > /dev/null 2>&1 || true; rm -rf "$work"' EXIT
dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
query=/usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/gdk-pixbuf-query-loaders
"$query" 2>/dev/null | grep -q '/libpixbufloader-pcx.so"' || fail "$query does not list the loader"
grep -q '/libpixbufloader-pcx.so"' /usr/lib/x86_64-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders.cache ||
  fail "gdk-pixbuf's trigger did not put the loader into the system's cache"
grep -q "image/x-dcx" /usr/share/mime/types || fail "shared-mime-info's trigger did not add image/x-dcx"
"$build/tests/make_samples" "$work"
(cd "$work" && env -u GDK_PIXBUF_MODULE_FILE -u XDG_DATA_DIRS /usr/bin/python3 -c '
import gi, numpy as np, pcxkit
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
for name in ("good-1x3.pcx", "good-pages.dcx"):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(name)
    assert (pixbuf.get_width(), pixbuf.get_height()) == pcxkit.read(name).rgba().shape[1::-1]
import pcxkit.pillow
from PIL import Image
assert Image.open("good-pages.dcx").n_frames == 3
') || fail "the installed package does not open pictures"
gdk-pixbuf-thumbnailer -s 16 "$work/good-256.pcx" "$work/thumb.png" ||
  fail "gdk-pixbuf-thumbnailer cannot make a thumbnail through the installed loader"
echo "package: installed with dpkg, registered by the triggers, opened pictures, removed"
