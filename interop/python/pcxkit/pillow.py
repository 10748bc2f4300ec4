"""Pillow reads and writes PCX and DCX files through pcxkit once this module is imported.

    import pcxkit.pillow
    from PIL import Image

    with Image.open("scan.pcx") as im:      # every kind pcx reads, the pixels of pcx topng
        im.mode                             # "1", "L", "P", "RGB" or "RGBA"
    with Image.open("fax.dcx") as im:       # the pages of a DCX file are its frames
        for page in range(im.n_frames):
            im.seek(page)
    im.save("copy.pcx")                     # the smallest exact kind; kind="16" asks for one

Importing it replaces Pillow's own PCX and DCX plugins for the rest of the process.

Modes: black-and-white pictures become "1", pictures whose palette is the 256-level gray ramp
"L", other palette pictures "P" with their palette, 24-bit "RGB" and 32-bit "RGBA". A damaged
file raises pcxkit.Error (a ValueError) with the tool's sentence when it is opened.
"""

import numpy as np
from PIL import Image, ImageFile

from . import DEFAULT_MAX_PIXELS, Error, pages, read, encode

__all__ = ["PcxkitImageFile"]

_DCX_MAGIC = b"\xb1\x68\xde\x3a"
_GRAY = np.repeat(np.arange(256, dtype=np.uint8)[:, None], 3, axis=1)


def _accept(prefix):
    return prefix[:4] == _DCX_MAGIC or prefix[:1] == b"\x0a"


def _mode_of(picture):
    """The Pillow mode and raw mode of the picture's pixels."""
    if picture.palette is None:
        return ("RGB", "RGB") if picture.kind == "rgb" else ("RGBA", "RGBA")
    palette = picture.palette
    if len(palette) == 2 and (palette == [[0, 0, 0], [255, 255, 255]]).all():
        return "1", "1;8"
    if len(palette) == 256 and (palette == _GRAY).all():
        return "L", "L"
    return "P", "P"


class PcxkitImageFile(ImageFile.ImageFile):
    """A PCX picture, or the pages of a DCX file as frames, decoded by pcxkit."""

    format = "PCX"
    format_description = "PCX picture (pcxkit)"
    _close_exclusive_fp_after_loading = False

    def _open(self):
        data = self.fp.read()
        if not _accept(data[:4]):
            raise SyntaxError("not a PCX or DCX file")
        self._data = data
        if data[:4] == _DCX_MAGIC:
            self.format = "DCX"
            self.format_description = "DCX pages of PCX pictures (pcxkit)"
        self._n_frames = pages(data)
        self._frame = -1
        self._select(0)

    def _select(self, frame):
        picture = read(self._data, frame + 1, max_pixels=self._max_pixels())
        self._frame = frame
        self._picture = picture
        self._size = (picture.width, picture.height)
        self.mode, rawmode = _mode_of(picture)
        self.info.pop("dpi", None)
        if picture.dpi is not None:
            self.info["dpi"] = picture.dpi
        self.info["pcx_kind"] = picture.kind
        if self.mode == "P":
            from PIL import ImagePalette

            self.palette = ImagePalette.raw("RGB", picture.palette.tobytes())
        else:
            self.palette = None
        self.tile = [("pcxkit", (0, 0) + self._size, 0, (rawmode, picture))]
        self.im = None

    @staticmethod
    def _max_pixels():
        # Pillow's own guard against decompression bombs, when it is set, else the tool's.
        limit = Image.MAX_IMAGE_PIXELS
        return max(int(limit) * 2, DEFAULT_MAX_PIXELS) if limit else DEFAULT_MAX_PIXELS

    @property
    def n_frames(self):
        return self._n_frames

    @property
    def is_animated(self):
        return self._n_frames > 1

    def seek(self, frame):
        if not self._seek_check(frame):
            return
        if frame != self._frame:
            self._select(frame)

    def tell(self):
        return self._frame


class _PcxkitDecoder(ImageFile.PyDecoder):
    """Hands the picture pcxkit decoded to Pillow; the file itself was read when opened."""

    _pulls_fd = True

    def decode(self, buffer):
        rawmode, picture = self.args
        self.set_as_raw(np.ascontiguousarray(picture.pixels).tobytes(), rawmode)
        return -1, 0


def _pixels_of(im):
    """What pcxkit.write takes for the image, converted as little as its mode needs."""
    if im.mode == "1":
        return np.asarray(im.convert("L")) != 0, None
    if im.mode == "L":
        return np.asarray(im), _GRAY
    if im.mode == "P" and "transparency" not in im.info:
        indices = np.asarray(im)
        rgb = bytes(im.getpalette("RGB") or b"")
        entries = max(len(rgb) // 3, int(indices.max(initial=0)) + 1)
        palette = np.zeros((entries, 3), np.uint8)
        palette.flat[: len(rgb)] = np.frombuffer(rgb, np.uint8)
        return indices, palette[:256]
    if im.mode == "RGB":
        return np.asarray(im), None
    has_alpha = im.mode in ("RGBA", "LA", "PA", "La", "RGBa") or "transparency" in im.info
    return np.asarray(im.convert("RGBA" if has_alpha else "RGB")), None


def _save(im, fp, filename):
    pixels, palette = _pixels_of(im)
    options = im.encoderinfo
    dpi = options.get("dpi")
    data = encode(pixels, palette, options.get("kind"),
                  dpi=None if dpi is None else (round(dpi[0]), round(dpi[1])),
                  max_pixels=max(im.width * im.height, 1))
    fp.write(data)


def _register():
    # Pillow's own plugins register themselves when it first looks for a format; made to do
    # that now, they cannot take the formats back later.
    Image.init()
    for format_id in ("PCX", "DCX"):
        Image.register_open(format_id, PcxkitImageFile, _accept)
        Image.ID.remove(format_id)
        Image.ID.insert(0, format_id)
    Image.register_decoder("pcxkit", _PcxkitDecoder)
    Image.register_save("PCX", _save)
    Image.register_extensions("PCX", [".pcx", ".pcc"])
    Image.register_extension("DCX", ".dcx")
    Image.register_mime("PCX", "image/x-pcx")
    Image.register_mime("DCX", "image/x-dcx")


_register()
