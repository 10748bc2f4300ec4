#!/usr/bin/env python3
"""The codec core where people already work, timed against what people use today:

- pcxkit.read(...).rgba() against Pillow's Image.open(...).convert("RGBA") with its own PCX
  plugin, in one process, on a 4096 x 4096 picture of 256 colours (goal: at most half the time);
- a thumbnail through the gdk-pixbuf loader (gdk-pixbuf-thumbnailer -s 256 FILE out.png)
  against GraphicsMagick (gm convert FILE -thumbnail 256x256 out.png) (goal: at most half).

Each is the best of several runs. Usage: bench/interop.py BUILD_DIR   (with Debian's python3)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
sys.path.insert(0, os.path.join(build, "python"))

import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

import pcxkit  # noqa: E402

RUNS = 5
SIZE = 4096


def best(run, runs=RUNS):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def picture(path):
    """A 4096 x 4096 picture of 256 colours with the runs and noise of a scanned drawing."""
    y, x = np.mgrid[0:SIZE, 0:SIZE]
    indices = ((x // 7 + y // 5) % 200 + (np.sin(x / 97.0) * np.cos(y / 61.0) * 27)).astype(
        np.int32)
    rng = np.random.default_rng(1)
    speckle = rng.random((SIZE, SIZE)) < 0.08
    indices[speckle] = rng.integers(0, 256, int(speckle.sum()))
    palette = np.stack([np.arange(256), (np.arange(256) * 7) % 256, 255 - np.arange(256)], axis=1)
    pcxkit.write(path, (indices % 256).astype(np.uint8), palette.astype(np.uint8), kind="256")


def report(name, ours, theirs):
    ratio = ours / theirs
    verdict = "meets" if ratio <= 0.5 else "misses"
    print(f"{name}: {ours * 1000:.1f} ms against {theirs * 1000:.1f} ms, {ratio:.2f} of the "
          f"time ({verdict} the goal of at most 0.5)")


def main():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "big.pcx")
        picture(path)
        print(f"picture: {SIZE} x {SIZE}, 256 colours, {os.path.getsize(path)} bytes")
        ours = np.asarray(pcxkit.read(path).rgba())
        with Image.open(path) as im:
            theirs = np.asarray(im.convert("RGBA"))
        if not (ours == theirs).all():
            print("the two read different pixels", file=sys.stderr)
            return 1
        report("pcxkit.read().rgba() against Pillow's convert('RGBA')",
               best(lambda: pcxkit.read(path).rgba()),
               best(lambda: Image.open(path).convert("RGBA")))

        thumb = os.path.join(folder, "thumb.png")
        env = dict(os.environ, GDK_PIXBUF_MODULE_FILE=os.path.join(build, "pixbuf",
                                                                   "loaders.cache"),
                   XDG_DATA_DIRS=os.path.join(build, "share") + ":/usr/share")
        if not shutil.which("gdk-pixbuf-thumbnailer") or not shutil.which("gm"):
            print("gdk-pixbuf-thumbnailer or gm is missing: the thumbnail is not timed")
            return 0
        run_ours = lambda: subprocess.run(  # noqa: E731
            ["gdk-pixbuf-thumbnailer", "-s", "256", path, thumb], env=env, check=True)
        run_theirs = lambda: subprocess.run(  # noqa: E731
            ["gm", "convert", path, "-thumbnail", "256x256", thumb], check=True)
        report("gdk-pixbuf-thumbnailer through the loader against gm convert -thumbnail",
               best(run_ours), best(run_theirs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
