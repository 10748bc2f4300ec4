"""The Pillow plugin: PIL.Image reads and writes PCX and DCX files through pcxkit."""

import io
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image, PcxImagePlugin  # Pillow's own plugin, loaded first on purpose

import pcxkit
import pcxkit.pillow
import samples

# The mode each sample opens in.
MODES = {
    "good-mono.pcx": "1",
    "good-mono-colours.pcx": "P",
    "good-cga.pcx": "P",
    "good-4x1.pcx": "P",
    "good-1x2.pcx": "P",
    "good-1x3.pcx": "P",
    "good-16.pcx": "P",
    "good-16-version3.pcx": "P",
    "good-256.pcx": "P",
    "good-256-gray.pcx": "L",
    "good-256-dpi.pcx": "P",
    "good-256-large.pcx": "P",
    "good-rgb.pcx": "RGB",
    "good-rgb-uncompressed.pcx": "RGB",
    "good-rgba.pcx": "RGBA",
    "good-pages.dcx": ["P", "P", "RGB"],
}


class OpenTest(unittest.TestCase):
    def test_every_kind_opens_with_the_pixels_of_topng(self):
        self.assertEqual(sorted(MODES), sorted({name for name, _ in samples.good()}))
        for name, page in samples.good():
            with self.subTest(name=name, page=page):
                with Image.open(samples.path(name)) as im:
                    self.assertIsInstance(im, pcxkit.pillow.PcxkitImageFile)
                    im.seek(page - 1)
                    mode = MODES[name]
                    self.assertEqual(im.mode, mode[page - 1] if isinstance(mode, list) else mode)
                    self.assertEqual(im.tell(), page - 1)
                    np.testing.assert_array_equal(np.asarray(im.convert("RGBA")),
                                                  samples.topng_rgba(name, page))

    def test_a_dcx_files_pages_are_frames(self):
        with Image.open(samples.path("good-pages.dcx")) as im:
            self.assertEqual((im.format, im.n_frames, im.is_animated), ("DCX", 3, True))
            sizes = []
            for page in range(im.n_frames):
                im.seek(page)
                sizes.append(im.size)
            self.assertEqual(sizes, [(8, 6), (5, 5), (3, 9)])
            with self.assertRaises(EOFError):
                im.seek(3)
        with Image.open(samples.path("good-rgb.pcx")) as im:
            self.assertEqual((im.format, im.n_frames, im.is_animated), ("PCX", 1, False))

    def test_file_objects_and_dpi(self):
        data = pathlib.Path(samples.path("good-256-dpi.pcx")).read_bytes()
        with Image.open(io.BytesIO(data)) as im:
            self.assertEqual(im.info["dpi"], (300, 150))
            self.assertEqual(im.info["pcx_kind"], "256")

    def test_bad_files_raise_the_tools_sentence(self):
        for name in samples.bad():
            if name in ("bad-not-pcx.pcx", "bad-empty.pcx"):
                continue  # no PCX file at all: Pillow's own "cannot identify" below
            with self.subTest(name=name):
                with self.assertRaises(pcxkit.Error) as raised:
                    Image.open(samples.path(name)).load()
                self.assertEqual(str(raised.exception), samples.tool_sentence(name))
        for name in ("bad-not-pcx.pcx", "bad-empty.pcx"):
            with self.assertRaises(Image.UnidentifiedImageError):
                Image.open(samples.path(name))

    def test_it_takes_precedence_whatever_was_imported_first(self):
        for first in ["import pcxkit.pillow; from PIL import Image, PcxImagePlugin",
                      "from PIL import Image; Image.init(); import pcxkit.pillow"]:
            with self.subTest(first=first):
                said = subprocess.run(
                    [sys.executable, "-c", first + "\nimport sys\n"
                     "print(type(Image.open(sys.argv[1])).__name__)", samples.path("good-1x3.pcx")],
                    capture_output=True, text=True, check=True)
                self.assertEqual(said.stdout.strip(), "PcxkitImageFile")


class SaveTest(unittest.TestCase):
    def test_every_mode_saves_in_the_smallest_exact_kind(self):
        rng = np.random.default_rng(3)
        rgba = rng.integers(0, 256, (20, 30, 4), dtype=np.uint8)
        p16 = Image.fromarray((np.arange(35).reshape(5, 7) % 16).astype(np.uint8), "P")
        p16.putpalette(rng.integers(0, 256, 48, dtype=np.uint8).tobytes())
        cases = [
            ("1", Image.fromarray(np.eye(6, 9, dtype=bool)), "mono"),
            ("L", Image.fromarray((np.arange(42).reshape(6, 7) * 6).astype(np.uint8)), "256"),
            ("P", p16, "16"),
            ("RGB", Image.fromarray(rgba[..., :3].copy()), "rgb"),
            ("RGBA", Image.fromarray(rgba), "rgba"),
            ("LA", Image.fromarray(rgba[..., :2].copy(), "LA"), "rgba"),
            ("I", Image.fromarray(np.arange(6, dtype=np.int32).reshape(2, 3) * 40), "16"),
        ]
        for mode, im, kind in cases:
            with self.subTest(mode=mode):
                self.assertEqual(im.mode, mode)
                out = io.BytesIO()
                im.save(out, format="PCX")
                picture = pcxkit.read(out.getvalue())
                self.assertEqual(picture.kind, kind)
                expected = im.convert("RGBA") if mode not in ("I",) else im.convert("L").convert(
                    "RGBA")
                np.testing.assert_array_equal(picture.rgba(), np.asarray(expected))

    def test_the_kind_and_dpi_asked_for_and_saving_by_name(self):
        im = Image.fromarray(np.eye(4, dtype=bool))
        with tempfile.TemporaryDirectory() as out:
            im.save(os.path.join(out, "asked.pcx"), kind="16", dpi=(120, 60))
            picture = pcxkit.read(os.path.join(out, "asked.pcx"))
            self.assertEqual((picture.kind, picture.dpi), ("16", (120, 60)))
            with self.assertRaises(pcxkit.Error):
                Image.fromarray(np.zeros((2, 2, 3), np.uint8) + 7).save(
                    os.path.join(out, "bad.pcx"), kind="nine")

    def test_what_it_writes_opens_again_as_it_was(self):
        for name, page in samples.good():
            with self.subTest(name=name, page=page):
                with Image.open(samples.path(name)) as im:
                    im.seek(page - 1)
                    out = io.BytesIO()
                    im.save(out, format="PCX")
                    with Image.open(out) as again:
                        np.testing.assert_array_equal(np.asarray(again.convert("RGBA")),
                                                      np.asarray(im.convert("RGBA")))


if __name__ == "__main__":
    unittest.main()
