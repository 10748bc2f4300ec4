"""PCX and DCX pictures for Python, through pcxkit's codec core.

Every PCX kind the ``pcx`` tool reads is read here, with the same pixels as ``pcx topng``;
pictures are written in the smallest kind that holds them exactly, as ``pcx frompng`` does.
Decoding and encoding release the interpreter's lock, so threads working on different files
run at once.

    >>> import pcxkit
    >>> picture = pcxkit.read("scan.pcx")
    >>> picture.kind, picture.width, picture.height
    ('256', 640, 480)
    >>> rgba = picture.rgba()                    # H x W x 4 uint8
    >>> pcxkit.write("copy.pcx", picture.pixels, picture.palette)
"""

import json as _json
import os as _os

import numpy as _np

from . import _core
from ._core import Error, Picture

__all__ = ["Error", "Picture", "read", "write", "info", "pages", "DEFAULT_MAX_PIXELS"]

#: Pictures of more pixels than this are refused unless ``max_pixels`` allows more: the limit
#: the pcx tool keeps for pictures it holds whole (8192 x 8192).
DEFAULT_MAX_PIXELS = _core.DEFAULT_MAX_PIXELS

Error.__doc__ = """A file that is no picture pcxkit reads, or pixels it cannot write.

A ``ValueError`` whose message is the pcx tool's sentence about the problem, after the file's
name when there is one."""
Error.__module__ = "pcxkit"
Picture.__module__ = "pcxkit"
Picture.__doc__ = """A decoded PCX picture (or one page of a DCX file).

width, height: its size in pixels.
kind: the kind's name as ``pcx info --json`` gives it: "mono", "16", "256", "rgb", "rgba", or
    BITSxPLANES ("2x1", "4x1", "1x2", "1x3").
dpi: (horizontal, vertical) dots per inch from the header, or None when it holds none.
palette: an N x 3 uint8 array of red, green, blue, or None for a true-colour kind.
pixels: H x W uint8 palette indices, or H x W x 3 / H x W x 4 uint8 colours (read-only).
rgba(): H x W x 4 uint8, the pixels ``pcx topng`` gives."""


def _is_path(source):
    return isinstance(source, (str, _os.PathLike))


def _path(source):
    path = _os.fspath(source)
    return _os.fsdecode(path) if isinstance(path, bytes) else path


def _bytes(source):
    """The bytes of a bytes-like object or a binary file object, and a name for messages."""
    if isinstance(source, bytes):
        return source, ""
    if isinstance(source, (bytearray, memoryview)):
        # Copied, so that no other thread can change them while the codec reads them.
        return bytes(source), ""
    read = getattr(source, "read", None)
    if read is None:
        raise TypeError(
            "expected a path, bytes or a binary file object, not " + type(source).__name__
        )
    data = read()
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError("the file object must be opened in binary mode")
    return bytes(data), str(getattr(source, "name", "") or "")


def read(source, page=1, *, max_pixels=DEFAULT_MAX_PIXELS):
    """Decodes a PCX file, or page ``page`` (from 1) of a DCX file, into a Picture.

    source: a path (str or os.PathLike), bytes, or a binary file object.
    Raises pcxkit.Error for a damaged file or one that is no PCX picture, and for a picture of
    more than max_pixels pixels."""
    page = _page(page)
    if _is_path(source):
        return _core.decode_file(_path(source), page, int(max_pixels))
    data, name = _bytes(source)
    return _core.decode(name, data, page, int(max_pixels))


def _page(page):
    if isinstance(page, bool) or not isinstance(page, int):
        raise TypeError("page is a whole number")
    if page < 1:
        raise Error("pages are counted from 1")
    return page


def _pixels_of(pixels, palette):
    array = _np.asarray(pixels)
    if array.dtype == _np.bool_:
        # Black and white: False black, True white.
        array = array.astype(_np.uint8)
        if palette is None:
            palette = [[0, 0, 0], [255, 255, 255]]
    elif array.dtype != _np.uint8:
        raise Error("pixels are uint8 (or bool for black and white), not " + str(array.dtype))
    if array.ndim == 2 and palette is None:
        # Gray levels.
        palette = _np.repeat(_np.arange(256, dtype=_np.uint8)[:, None], 3, axis=1)
    if palette is not None:
        palette = _np.asarray(palette, dtype=_np.uint8)
    return _np.ascontiguousarray(array), palette


def encode(pixels, palette=None, kind=None, *, dpi=None, max_pixels=DEFAULT_MAX_PIXELS):
    """The bytes of a PCX file of the pixels; see write()."""
    array, palette = _pixels_of(pixels, palette)
    dpi_x, dpi_y = (0, 0) if dpi is None else (int(dpi[0]), int(dpi[1]))
    return _core.encode(array, palette, kind or "", dpi_x, dpi_y, int(max_pixels))


def write(target, pixels, palette=None, kind=None, *, dpi=None, max_pixels=DEFAULT_MAX_PIXELS):
    """Writes the pixels as a PCX file of the smallest kind that holds them exactly, as
    ``pcx frompng`` chooses it, or of ``kind`` (a name ``pcx frompng --kind`` takes: "mono",
    "16", "256", "rgb", "rgba", "2x1", "4x1", "1x2", "1x3").

    pixels: H x W uint8 indices into palette (an N x 3 uint8 array; without one, gray levels),
        an H x W bool array (black and white), or H x W x 3 / H x W x 4 uint8 colours.
    target: a path, or a binary file object. A path is written as the tool writes its outputs:
        under a temporary name, put in place only when complete, so that an existing file
        survives any failure.
    dpi: (horizontal, vertical) dots per inch for the header, or None."""
    data = encode(pixels, palette, kind, dpi=dpi, max_pixels=max_pixels)
    if _is_path(target):
        _core.write_file(_path(target), data)
    else:
        target.write(data)


def info(source):
    """What ``pcx info --json`` says of the file: its object (one of the array's), as a dict."""
    if _is_path(source):
        return _json.loads(_core.info_json_of_file(_path(source)))
    data, name = _bytes(source)
    return _json.loads(_core.info_json(name or "-", data))


def pages(source):
    """The pages of the file: 1 for a PCX file, the page count of a DCX file."""
    if _is_path(source):
        return _core.count_pages_of_file(_path(source))
    data, name = _bytes(source)
    return _core.count_pages(name, data)
