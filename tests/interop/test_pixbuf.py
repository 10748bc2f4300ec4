"""The gdk-pixbuf loader through GdkPixbuf, with the loaders cache and the MIME database the
build makes (GDK_PIXBUF_MODULE_FILE and XDG_DATA_DIRS point at them), and the thumbnailer entry
by running its Exec line."""

import configparser
import os
import pathlib
import shlex
import subprocess
import tempfile
import unittest

import gi
import numpy as np

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib, Gio  # noqa: E402

import samples  # noqa: E402

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def pixels(pixbuf):
    """The pixbuf's pixels as H x W x 4 uint8 (opaque when it has no alpha)."""
    width, height, stride = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride()
    channels = pixbuf.get_n_channels()
    data = np.frombuffer(pixbuf.get_pixels(), np.uint8)
    rows = [data[y * stride : y * stride + width * channels] for y in range(height)]
    array = np.stack(rows).reshape(height, width, channels)
    if channels == 3:
        array = np.concatenate([array, np.full((height, width, 1), 255, np.uint8)], axis=2)
    return array


def load_in_pieces(data, piece, mime=None):
    loader = GdkPixbuf.PixbufLoader.new_with_mime_type(mime) if mime else \
        GdkPixbuf.PixbufLoader.new_with_type("pcx")
    sizes = []
    loader.connect("size-prepared", lambda _l, w, h: sizes.append((w, h)))
    for at in range(0, len(data), piece):
        loader.write(data[at : at + piece])
    loader.close()
    return loader.get_pixbuf(), sizes


class LoaderTest(unittest.TestCase):
    def test_the_loader_is_registered_for_its_types(self):
        formats = {f.get_name(): f for f in GdkPixbuf.Pixbuf.get_formats()}
        self.assertIn("pcx", formats)
        pcx = formats["pcx"]
        self.assertEqual(sorted(pcx.get_mime_types()),
                         ["image/vnd.zbrush.pcx", "image/x-dcx", "image/x-pcx"])
        self.assertEqual(sorted(pcx.get_extensions()), ["dcx", "pcc", "pcx"])
        self.assertTrue(pcx.is_writable())

    def test_every_kind_loads_as_topng_whole_and_in_pieces(self):
        for name, page in samples.good():
            if page != 1:
                continue  # a pixbuf holds a DCX file's first page
            with self.subTest(name=name):
                expected = samples.topng_rgba(name)
                pixbuf = GdkPixbuf.Pixbuf.new_from_file(samples.path(name))
                np.testing.assert_array_equal(pixels(pixbuf), expected)
                self.assertEqual(pixbuf.get_has_alpha(), name == "good-rgba.pcx")
                data = pathlib.Path(samples.path(name)).read_bytes()
                for piece in (1, 7, 128, 4096):
                    loaded, sizes = load_in_pieces(data, piece)
                    np.testing.assert_array_equal(pixels(loaded), expected)
                    self.assertEqual(sizes, [(expected.shape[1], expected.shape[0])])

    def test_files_are_recognised_by_their_contents_whatever_their_names(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("good-16-version3.pcx", "good-256.pcx", "good-pages.dcx"):
                with self.subTest(name=name):
                    unnamed = os.path.join(folder, "picture")
                    pathlib.Path(unnamed).write_bytes(pathlib.Path(samples.path(name)).read_bytes())
                    pixbuf = GdkPixbuf.Pixbuf.new_from_file(unnamed)
                    np.testing.assert_array_equal(pixels(pixbuf), samples.topng_rgba(name))
        guessed, _ = Gio.content_type_guess(None, pathlib.Path(
            samples.path("good-pages.dcx")).read_bytes())
        self.assertEqual(guessed, "image/x-dcx")
        for version in (0, 2, 3, 4, 5):
            with self.subTest(version=version):
                header = bytes([10, version, 1, 8]) + bytes(124)
                self.assertEqual(Gio.content_type_guess(None, header)[0], "image/vnd.zbrush.pcx")

    def test_damaged_files_fail_with_the_tools_sentence(self):
        for name in samples.bad():
            if name in ("bad-not-pcx.pcx", "bad-empty.pcx"):
                continue
            with self.subTest(name=name):
                data = pathlib.Path(samples.path(name)).read_bytes()
                for piece in (1, 100, len(data)):
                    with self.assertRaises(GLib.Error) as raised:
                        load_in_pieces(data, piece, "image/x-pcx")
                    self.assertEqual(raised.exception.message, samples.tool_sentence(name))
                    self.assertTrue(raised.exception.matches(GdkPixbuf.pixbuf_error_quark(),
                                                             GdkPixbuf.PixbufError.CORRUPT_IMAGE))

    def test_a_smaller_size_asked_for_averages_the_pixels_it_covers(self):
        # 33 x 21 to 11 x 7: each pixel the average of 3 x 3; 1100 x 1000 to 275 x 250: of 4 x 4.
        for name, width, height in [("good-256.pcx", 11, 7), ("good-rgba.pcx", 3, 5),
                                    ("good-256-large.pcx", 275, 250)]:
            with self.subTest(name=name):
                full = samples.topng_rgba(name).astype(np.uint64)
                fy, fx = full.shape[0] // height, full.shape[1] // width
                blocks = full.reshape(height, fy, width, fx, 4).sum(axis=(1, 3))
                expected = ((blocks + fy * fx // 2) // (fy * fx)).astype(np.uint8)
                loader = GdkPixbuf.PixbufLoader.new_with_type("pcx")
                loader.connect("size-prepared", lambda l, w, h: l.set_size(width, height))
                loader.write(pathlib.Path(samples.path(name)).read_bytes())
                loader.close()
                np.testing.assert_array_equal(pixels(loader.get_pixbuf()), expected)

    def test_the_tools_limit_on_pixels(self):
        header = bytearray(pathlib.Path(samples.path("good-256.pcx")).read_bytes()[:128])
        header[8:12] = (0xFF, 0x3F, 0xFF, 0x3F)  # 16384 x 16384
        header[66:68] = (0x00, 0x40)
        loader = GdkPixbuf.PixbufLoader.new_with_type("pcx")
        with self.assertRaises(GLib.Error) as raised:
            loader.write(bytes(header))
        self.assertIn("16384 x 16384 = 268435456 pixels, more than the 67108864 allowed",
                      raised.exception.message)

    def test_a_caller_that_wants_only_the_size(self):
        data = pathlib.Path(samples.path("good-rgb.pcx")).read_bytes()
        info, width, height = GdkPixbuf.Pixbuf.get_file_info(samples.path("good-rgb.pcx"))
        self.assertEqual((info.get_name(), width, height), ("pcx", 19, 7))
        loader = GdkPixbuf.PixbufLoader.new_with_type("pcx")
        loader.connect("size-prepared", lambda l, w, h: l.set_size(0, 0))
        loader.write(data)
        loader.close()
        self.assertIsNone(loader.get_pixbuf())


class SaveTest(unittest.TestCase):
    def test_saving_writes_the_smallest_exact_kind(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, page in samples.good():
                if page != 1:
                    continue
                with self.subTest(name=name):
                    pixbuf = GdkPixbuf.Pixbuf.new_from_file(samples.path(name))
                    out = os.path.join(folder, "saved.pcx")
                    pixbuf.savev(out, "pcx", [], [])
                    again = GdkPixbuf.Pixbuf.new_from_file(out)
                    np.testing.assert_array_equal(pixels(again), pixels(pixbuf))
                    made = samples.tool("info", "--json", out).stdout
                    expected = samples.topng_rgba(name)
                    colours = len(np.unique(expected.reshape(-1, 4), axis=0))
                    if colours <= 256 and (expected[..., 3] == 255).all():
                        self.assertIn('"kind": "', made)
                        self.assertNotIn('"kind": "rgb', made)
            pixbuf = GdkPixbuf.Pixbuf.new_from_file(samples.path("good-mono.pcx"))
            out = os.path.join(folder, "asked.pcx")
            pixbuf.savev(out, "pcx", ["kind", "x-dpi", "y-dpi"], ["rgb", "200", "100"])
            said = samples.tool("info", "--json", out).stdout
            self.assertIn('"kind": "rgb"', said)
            self.assertIn('"dpi": [200, 100]', said)
            for keys, values in [(["kind"], ["nine"]), (["x-dpi"], ["-3"])]:
                with self.assertRaises(GLib.Error):
                    pixbuf.savev(out, "pcx", keys, values)


class ThumbnailerTest(unittest.TestCase):
    def run_entry(self, path, size, out):
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(SOURCE / "data" / "pcxkit.thumbnailer")
        section = entry["Thumbnailer Entry"]
        self.assertEqual(sorted(section["MimeType"].strip(";").split(";")),
                         ["image/vnd.zbrush.pcx", "image/x-dcx", "image/x-pcx"])
        words = [{"%s": str(size), "%u": pathlib.Path(path).as_uri(), "%i": path,
                  "%o": out}.get(word, word) for word in shlex.split(section["Exec"])]
        subprocess.run(words, check=True, capture_output=True)
        return GdkPixbuf.Pixbuf.new_from_file(out)

    def test_thumbnails_fit_the_size_asked_and_keep_the_aspect(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "thumb.png")
            for name, size in [("good-256.pcx", 16), ("good-rgb.pcx", 8), ("good-pages.dcx", 4),
                               ("good-256.pcx", 256)]:
                with self.subTest(name=name, size=size):
                    expected = samples.topng_rgba(name)
                    thumb = self.run_entry(samples.path(name), size, out)
                    height, width = expected.shape[:2]
                    self.assertLessEqual(max(thumb.get_width(), thumb.get_height()), size)
                    self.assertAlmostEqual(thumb.get_width() / thumb.get_height(), width / height,
                                           delta=width / height / min(thumb.get_width(),
                                                                      thumb.get_height()))
                    # Scaled (gdk-pixbuf-thumbnailer also enlarges small pictures), the colours
                    # stay the picture's.
                    mean = pixels(thumb).reshape(-1, 4).mean(axis=0)
                    np.testing.assert_allclose(mean, expected.reshape(-1, 4).mean(axis=0),
                                               atol=16)


if __name__ == "__main__":
    unittest.main()
