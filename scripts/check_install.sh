#!/usr/bin/env bash
# Installs pcxkit into an empty prefix, builds the examples against the installed package (with
# CMake and with pkg-config), runs them, and runs the installed pcx tool: what someone building
# on pcxkit does first. The manual pages must render without a warning.
# Usage: scripts/check_install.sh [BUILD_DIR]     (default: build; it is built first)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d "${TMPDIR:-/tmp}/pcxkit-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "check_install: $*" >&2
  exit 1
}

make build BUILD="$build" JOBS="$jobs" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")

for f in include/pcxkit/codec/pcx_header.h include/pcxkit/codec/rle.h \
         include/pcxkit/platform/pc/pc.h include/pcxkit/platform/dos/dos.h \
         include/pcxkit/toolkit/pcx/pcx_reader.h include/pcxkit/pcxkit/version.h \
         "$libdir/libpcxkit.a" "$libdir/libpcxkit_codec.a" \
         "$libdir/cmake/pcxkit/pcxkitConfig.cmake" "$libdir/cmake/pcxkit/pcxkitConfigVersion.cmake" \
         "$libdir/pkgconfig/pcxkit.pc" "$libdir/pkgconfig/pcxkit-codec.pc" \
         share/man/man1/pcx.1.gz; do
  [[ -f "$prefix/$f" ]] || fail "the install has no $f"
done
for program in vesacopy vesashow vgacopy vgashow egacopy egashow vesainfo paldemo lookit pcx; do
  [[ -x "$prefix/bin/$program" ]] || fail "the install has no bin/$program"
done

version=$("$prefix/bin/pcx" --version) || fail "pcx --version failed"
[[ "$version" =~ ^pcx\ \(pcxkit\)\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "pcx --version says '$version'"
for program in vesacopy vesashow vgacopy vgashow egacopy egashow vesainfo paldemo lookit pcx; do
  page=$prefix/share/man/man1/$program.1.gz
  [[ -f "$page" ]] || fail "the install has no manual page of $program"
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [[ -z "$warnings" ]] || fail "the manual page of $program has warnings: $warnings"
done

# The examples with CMake, finding the package in the prefix and nowhere else.
cmake -S examples -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Werror" > "$work/examples.log" || { cat "$work/examples.log"; exit 1; }
cmake --build "$work/examples" -j "$jobs" >> "$work/examples.log" ||
  { cat "$work/examples.log"; exit 1; }
found=$(sed -n 's/^pcxkit_DIR:PATH=//p' "$work/examples/CMakeCache.txt")
[[ "$found" == "$prefix/"* ]] || fail "the examples found pcxkit in $found, not in the fresh install"

# The same sources with pkg-config.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
mkdir -p "$work/pc"
# shellcheck disable=SC2046 # pkg-config's words are meant to be split
c++ -std=c++20 -Wall -Wextra -Werror examples/pcxsize.cpp -o "$work/pc/pcxsize" \
  $(pkg-config --cflags --libs pcxkit-codec)
# shellcheck disable=SC2046
c++ -std=c++20 -Wall -Wextra -Werror examples/paintpcx.cpp -o "$work/pc/paintpcx" \
  $(pkg-config --cflags --libs pcxkit)

for built in "$work/examples" "$work/pc"; do
  run=$built/run
  mkdir -p "$run"
  (cd "$run" && "$built/paintpcx" > /dev/null) || fail "$built/paintpcx failed"
  said=$(cd "$run" && "$built/pcxsize" PAINTED.PCX) || fail "$built/pcxsize failed"
  [[ "$said" == "PAINTED.PCX: 320 x 200, 256 colours" ]] || fail "pcxsize says '$said'"
  "$prefix/bin/pcx" info "$run/PAINTED.PCX" | grep -q "problems:       none" ||
    fail "pcx info finds problems in $run/PAINTED.PCX"
done
# The Python module from the prefix, in Debian's python3, with nothing of the build tree in reach.
python=${PYTHON:-/usr/bin/python3}
pydir=$prefix/lib/python3/dist-packages
[[ -f "$pydir/pcxkit/__init__.py" && -f "$pydir/pcxkit/__init__.pyi" ]] ||
  fail "the install has no Python module in lib/python3/dist-packages/pcxkit"
said=$(cd "$work" && PYTHONPATH="$pydir" "$python" -c '
import sys, numpy as np, pcxkit
assert pcxkit.__file__.startswith(sys.argv[1]), pcxkit.__file__
pcxkit.write("py.pcx", np.eye(4, dtype=bool))
p = pcxkit.read("py.pcx")
print(p.kind, p.width, p.height, int(p.rgba()[0, 0, 0]))
' "$pydir") || fail "the installed Python module does not work"
[[ "$said" == "mono 4 4 255" ]] || fail "the installed Python module says '$said'"

# The desktop's files, the loader through the cache the install made, and the thumbnailer entry
# run as a file manager runs it.
for f in share/mime/packages/pcxkit.xml share/thumbnailers/pcxkit.thumbnailer \
         share/applications/lookit.desktop share/icons/hicolor/scalable/apps/lookit.svg \
         share/mime/mime.cache; do
  [[ -f "$prefix/$f" ]] || fail "the install has no $f"
done
loaders=$(sed -n 's/^PCXKIT_PIXBUF_LOADER_DIR:STRING=//p' "$build/CMakeCache.txt")
[[ -f "$prefix/$loaders/libpixbufloader-pcx.so" ]] || fail "the install has no gdk-pixbuf loader"
export GDK_PIXBUF_MODULE_FILE=$prefix/$loaders/../loaders.cache
export XDG_DATA_DIRS=$prefix/share:/usr/share
grep -q "\"$prefix/$loaders/libpixbufloader-pcx.so\"" "$GDK_PIXBUF_MODULE_FILE" ||
  fail "the loaders cache of the install does not name its loader"
said=$(PYTHONPATH="$pydir" "$python" -c '
import sys, numpy as np, pcxkit, gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
pixbuf = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
rgba = pcxkit.read(sys.argv[1]).rgba()
assert pixbuf.get_width() == rgba.shape[1] and pixbuf.get_height() == rgba.shape[0]
print(GdkPixbuf.Pixbuf.get_file_info(sys.argv[1])[0].get_name(), pixbuf.get_width(), pixbuf.get_height())
' "$work/examples/run/PAINTED.PCX") || fail "the installed loader does not load PAINTED.PCX"
[[ "$said" == "pcx 320 200" ]] || fail "the installed loader says '$said'"
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/thumbnailers/pcxkit.thumbnailer")
thumb=$work/thumb.png
exec_line=${exec_line//%s/64}
exec_line=${exec_line//%u/file://$work/examples/run/PAINTED.PCX}
exec_line=${exec_line//%i/$work/examples/run/PAINTED.PCX}
exec_line=${exec_line//%o/$thumb}
# shellcheck disable=SC2086 # the entry's words
$exec_line || fail "the thumbnailer entry failed: $exec_line"
[[ "$(file -b "$thumb")" == "PNG image data, 64 x 40,"* ]] ||
  fail "the thumbnailer made $(file -b "$thumb")"

echo "install: $version installed, examples built with CMake and pkg-config and run"
