"""The pictures of make_samples and what the pcx tool makes of them, shared by the tests."""

import functools
import os
import subprocess
import tempfile

import numpy as np
from PIL import Image

TOOL = os.environ["PCXKIT_TOOL"]


@functools.lru_cache(maxsize=None)
def folder():
    """A folder of the samples, made once per test process and removed at its exit."""
    holder = tempfile.TemporaryDirectory(prefix="pcxkit-samples-")
    folder.holder = holder  # kept alive until the process ends
    pictures = os.path.join(holder.name, "pictures")
    os.mkdir(pictures)
    os.mkdir(os.path.join(holder.name, "made"))
    subprocess.run([os.environ["PCXKIT_MAKE_SAMPLES"], pictures], check=True)
    return pictures


def made(name):
    """A path for what a test makes of the samples, beside them."""
    return os.path.join(os.path.dirname(folder()), "made", name)


def path(name):
    return os.path.join(folder(), name)


def names(prefix):
    return sorted(n for n in os.listdir(folder()) if n.startswith(prefix))


def good():
    """(file name, page) of every picture the tool converts."""
    cases = []
    for name in names("good-"):
        pages = 3 if name.endswith(".dcx") else 1
        cases += [(name, page) for page in range(1, pages + 1)]
    return cases


def bad():
    return names("bad-")


def tool(*args, check=True):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, check=check)


@functools.lru_cache(maxsize=None)
def topng_rgba(name, page=1):
    """The pixels `pcx topng` gives the picture, as H x W x 4 uint8."""
    out = made(f"{name}-{page}.png")
    args = ["topng", path(name), out]
    if name.endswith(".dcx"):
        args += ["--page", str(page)]
    tool(*args)
    with Image.open(out) as png:
        return np.asarray(png.convert("RGBA"))


def tool_sentence(name):
    """What the tool says is wrong with a bad file: its message after "pcx: FILE: "."""
    said = tool("topng", path(name), made("refused.png"), check=False)
    assert said.returncode == 1, said
    line = said.stderr.strip().splitlines()[0]
    prefix = "pcx: " + path(name) + ": "
    assert line.startswith(prefix), line
    return line[len(prefix):].split("; --salvage")[0]
