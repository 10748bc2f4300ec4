"""The Python module pcxkit, through its public functions, against the pcx tool."""

import io
import json
import os
import pathlib
import stat
import subprocess
import sys
import tempfile
import threading
import unittest

import numpy as np
from PIL import Image

import pcxkit
import samples


class ReadTest(unittest.TestCase):
    def test_every_kind_reads_as_topng_from_every_source(self):
        for name, page in samples.good():
            with self.subTest(name=name, page=page):
                expected = samples.topng_rgba(name, page)
                data = pathlib.Path(samples.path(name)).read_bytes()
                sources = [samples.path(name), pathlib.Path(samples.path(name)), data,
                           bytearray(data), memoryview(data), io.BytesIO(data)]
                for source in sources:
                    picture = pcxkit.read(source, page)
                    np.testing.assert_array_equal(picture.rgba(), expected)
                self.assertEqual((picture.height, picture.width), expected.shape[:2])

    def test_pixels_palette_and_kind_agree_with_rgba_and_info(self):
        for name, page in samples.good():
            with self.subTest(name=name, page=page):
                picture = pcxkit.read(samples.path(name), page)
                described = pcxkit.info(samples.path(name))["pages"][page - 1]
                self.assertEqual(picture.kind, described["kind"])
                rgba = picture.rgba()
                if picture.palette is None:
                    self.assertEqual(picture.pixels.shape[2], 3 if picture.kind == "rgb" else 4)
                    np.testing.assert_array_equal(
                        rgba[..., : picture.pixels.shape[2]], picture.pixels)
                else:
                    self.assertEqual(picture.palette.shape,
                                     (described["palette"]["entries"], 3))
                    self.assertEqual(picture.pixels.shape, rgba.shape[:2])
                    np.testing.assert_array_equal(rgba[..., :3], picture.palette[picture.pixels])
                self.assertTrue((rgba[..., 3] == 255).all() or picture.kind == "rgba")

    def test_dpi_comes_from_the_header_when_it_holds_one(self):
        self.assertEqual(pcxkit.read(samples.path("good-256-dpi.pcx")).dpi, (300, 150))
        # Its resolution fields hold the picture's size, as the tool writes them.
        self.assertIsNone(pcxkit.read(samples.path("good-rgb.pcx")).dpi)

    def test_pixels_are_the_pictures_and_rgba_is_the_callers(self):
        picture = pcxkit.read(samples.path("good-256.pcx"))
        pixels = picture.pixels
        del picture  # the view keeps the decoded picture alive
        self.assertEqual(pixels.shape, (21, 33))
        with self.assertRaises(ValueError):
            pixels[0, 0] = 1
        rgba = pcxkit.read(samples.path("good-256.pcx")).rgba()
        rgba[0, 0] = 0
        self.assertTrue(rgba.flags.writeable)

    def test_bad_files_raise_the_tools_sentence(self):
        for name in samples.bad():
            with self.subTest(name=name):
                sentence = samples.tool_sentence(name)
                with self.assertRaises(pcxkit.Error) as raised:
                    pcxkit.read(samples.path(name))
                self.assertEqual(str(raised.exception), samples.path(name) + ": " + sentence)
                self.assertIsInstance(raised.exception, ValueError)
                data = pathlib.Path(samples.path(name)).read_bytes()
                with self.assertRaises(pcxkit.Error) as raised:
                    pcxkit.read(data)
                self.assertEqual(str(raised.exception), sentence)

    def test_pages_limits_and_sources_that_are_none(self):
        dcx = samples.path("good-pages.dcx")
        cases = [
            (lambda: pcxkit.read(dcx, 4), pcxkit.Error, "it has no page 4, only 3 pages"),
            (lambda: pcxkit.read(dcx, 0), pcxkit.Error, "pages are counted from 1"),
            (lambda: pcxkit.read(samples.path("good-mono.pcx"), 2), pcxkit.Error,
             "it has no page 2, only 1 page"),
            (lambda: pcxkit.read(samples.path("good-256.pcx"), max_pixels=692), pcxkit.Error,
             "it is 33 x 21 = 693 pixels, more than the 692 allowed"),
            (lambda: pcxkit.read(os.path.join(samples.folder(), "missing.pcx")), pcxkit.Error,
             "missing.pcx"),
            (lambda: pcxkit.read(io.StringIO("text")), TypeError, "binary mode"),
            (lambda: pcxkit.read(12), TypeError, "int"),
            (lambda: pcxkit.read(dcx, "1"), TypeError, "whole number"),
        ]
        for call, error, said in cases:
            with self.subTest(said=said):
                with self.assertRaises(error) as raised:
                    call()
                self.assertIn(said, str(raised.exception))
        self.assertEqual(pcxkit.read(samples.path("good-256.pcx"), max_pixels=693).width, 33)

    def test_threads_decode_at_once_and_each_gets_its_own_picture(self):
        names = [name for name, page in samples.good() if page == 1]
        results = {}

        def work(name):
            results[name] = [pcxkit.read(samples.path(name)).rgba() for _ in range(5)]

        threads = [threading.Thread(target=work, args=(name,)) for name in names]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for name in names:
            for rgba in results[name]:
                np.testing.assert_array_equal(rgba, samples.topng_rgba(name))


class InfoTest(unittest.TestCase):
    def test_info_is_the_tools_json_for_every_file(self):
        for name in samples.names("good-") + samples.bad():
            with self.subTest(name=name):
                said = samples.tool("info", "--json", samples.path(name), check=False)
                self.assertEqual(pcxkit.info(samples.path(name)), json.loads(said.stdout)[0])

    def test_pages(self):
        self.assertEqual(pcxkit.pages(samples.path("good-pages.dcx")), 3)
        self.assertEqual(pcxkit.pages(samples.path("good-rgb.pcx")), 1)
        data = pathlib.Path(samples.path("good-pages.dcx")).read_bytes()
        self.assertEqual(pcxkit.pages(io.BytesIO(data)), 3)
        with self.assertRaises(pcxkit.Error):
            pcxkit.pages(samples.path("bad-pages.dcx"))


def gradient(height, width, channels):
    y, x = np.mgrid[0:height, 0:width]
    planes = [(x * 37 + y * 11 + c * 50) % 256 for c in range(channels)]
    return np.stack(planes, axis=-1).astype(np.uint8)


def noise(height, width, channels):
    return np.random.default_rng(7).integers(0, 256, (height, width, channels), dtype=np.uint8)


class WriteTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def out(self, name):
        return os.path.join(self.dir.name, name)

    def test_the_smallest_exact_kind_and_the_same_file_as_frompng(self):
        rgba = gradient(9, 30, 4)
        rgba[..., 3] = 200
        gray = [[level] * 3 for level in range(256)]
        colours16 = (np.arange(16 * 3).reshape(16, 3) * 5).astype(np.uint8)
        cases = [
            ("bool", np.eye(12, 13, dtype=bool), [[0, 0, 0], [255] * 3], "mono"),
            ("black and white indices", np.eye(5, dtype=np.uint8), [[0, 0, 0], [255] * 3], "mono"),
            ("16 colours", (np.arange(40).reshape(5, 8) % 16).astype(np.uint8), colours16, "16"),
            ("gray", (np.arange(30).reshape(5, 6) * 8).astype(np.uint8), gray, "256"),
            ("few colours", gradient(4, 6, 3), None, "256"),
            ("true colour", noise(9, 300, 3), None, "rgb"),
            ("transparency", rgba, None, "rgba"),
        ]
        for label, pixels, palette, kind in cases:
            with self.subTest(label):
                # A bool array is black and white without a palette, and the gray ramp is
                # what indices without one stand for.
                pcxkit.write(self.out("made.pcx"), pixels, None if label in ("bool", "gray")
                             else palette)
                picture = pcxkit.read(self.out("made.pcx"))
                self.assertEqual(picture.kind, kind)
                if palette is None:
                    expected = Image.fromarray(pixels)
                else:
                    expected = Image.fromarray(pixels.astype(np.uint8), "P")
                    expected.putpalette(np.asarray(palette, dtype=np.uint8).tobytes())
                expected.save(self.out("made.png"))
                np.testing.assert_array_equal(
                    picture.rgba(), np.asarray(expected.convert("RGBA")))
                samples.tool("frompng", self.out("made.png"), self.out("tool.pcx"))
                self.assertEqual(pathlib.Path(self.out("made.pcx")).read_bytes(),
                                 pathlib.Path(self.out("tool.pcx")).read_bytes())

    def test_every_read_picture_writes_back_to_the_same_pixels(self):
        for name, page in samples.good():
            with self.subTest(name=name, page=page):
                picture = pcxkit.read(samples.path(name), page)
                buffer = io.BytesIO()
                pcxkit.write(buffer, picture.pixels, picture.palette)
                again = pcxkit.read(buffer.getvalue())
                np.testing.assert_array_equal(again.rgba(), picture.rgba())

    def test_the_kind_asked_for(self):
        indices = (np.arange(24).reshape(4, 6) % 4).astype(np.uint8)
        palette = [[0, 0, 0], [255, 0, 0], [0, 255, 0], [0, 0, 255]]
        for kind in ["2x1", "1x2", "1x3", "4x1", "16", "256", "rgb", "rgba"]:
            with self.subTest(kind=kind):
                data = pcxkit.encode(indices, palette, kind)
                picture = pcxkit.read(data)
                self.assertEqual(picture.kind, kind)
                np.testing.assert_array_equal(picture.rgba()[..., :3],
                                              np.asarray(palette, np.uint8)[indices])

    def test_pixels_it_cannot_write_raise_and_leave_the_target(self):
        target = self.out("kept.pcx")
        pathlib.Path(target).write_bytes(b"old")
        cases = [
            (np.zeros((2, 2), np.uint8), [[0, 0, 0]] * 4, "sixteen", "not 'sixteen'"),
            (np.arange(4, dtype=np.uint8).reshape(2, 2), [[0, 0, 0], [9, 9, 9]], None,
             "uses colour 2 but the palette has only 2 entries"),
            (gradient(3, 3, 3), None, "mono", ""),
            (np.zeros((2, 2), np.uint16), None, None, "uint8"),
            (np.zeros((2, 2, 2), np.uint8), None, None, "H x W x 3"),
            (np.zeros((0, 4), np.uint8), None, None, "at least one row"),
            (np.zeros((2, 2), np.uint8), np.zeros((300, 3), np.uint8), None, "1 to 256"),
        ]
        for pixels, palette, kind, said in cases:
            with self.subTest(said=said, kind=kind):
                with self.assertRaises(pcxkit.Error) as raised:
                    pcxkit.write(target, pixels, palette, kind)
                self.assertIn(said, str(raised.exception))
                self.assertEqual(pathlib.Path(target).read_bytes(), b"old")
        with self.assertRaises(pcxkit.Error):
            pcxkit.write(target, np.zeros((3, 3), np.uint8), max_pixels=8)

    def test_a_path_is_written_by_the_tools_rules(self):
        target = self.out("replaced.pcx")
        pathlib.Path(target).write_bytes(b"old")
        os.chmod(target, 0o640)
        pcxkit.write(target, np.eye(3, dtype=bool))
        self.assertEqual(pcxkit.read(target).kind, "mono")
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        self.assertEqual(os.listdir(self.dir.name), ["replaced.pcx"])  # no temporary left
        for where, said in [(self.dir.name, "folder"), (self.out("no/such.pcx"), "")]:
            with self.subTest(where=where):
                with self.assertRaises(pcxkit.Error) as raised:
                    pcxkit.write(where, np.eye(3, dtype=bool))
                self.assertTrue(str(raised.exception).startswith(where + ": "))
        self.assertTrue(os.path.isdir(self.dir.name))
        pcxkit.write(self.out("dpi.pcx"), np.eye(3, dtype=bool), dpi=(72, 96))
        self.assertEqual(pcxkit.read(self.out("dpi.pcx")).dpi, (72, 96))


class CommandLineTest(unittest.TestCase):
    def run_module(self, *args):
        return subprocess.run([sys.executable, "-m", "pcxkit", *args], capture_output=True)

    def test_the_commands_make_what_the_tool_makes(self):
        with tempfile.TemporaryDirectory() as out:
            cases = [
                ["info", samples.path("good-16.pcx"), samples.path("good-pages.dcx")],
                ["info", "--json", "--palette", samples.path("good-cga.pcx")],
                ["info", samples.path("bad-data-cut.pcx")],
                ["topng", samples.path("good-rgba.pcx"), os.path.join(out, "OUT.png")],
                ["topng", "--page", "2", samples.path("good-pages.dcx"),
                 os.path.join(out, "OUT.png")],
                ["topng", samples.path("bad-encoding.pcx"), os.path.join(out, "OUT.png")],
                ["frompng", samples.made("good-rgb.pcx-1.png"), os.path.join(out, "OUT.pcx")],
                ["frompng", "--kind", "rgb", samples.made("good-16.pcx-1.png"),
                 os.path.join(out, "OUT.pcx")],
            ]
            samples.topng_rgba("good-rgb.pcx")
            samples.topng_rgba("good-16.pcx")
            for args in cases:
                with self.subTest(args=args[:-1]):
                    made = self.run_module(*args)
                    ours = [made.stdout]
                    if args[0] != "info":
                        ours.append(pathlib.Path(args[-1]).read_bytes() if made.returncode == 0
                                    else b"")
                        if os.path.exists(args[-1]):
                            os.remove(args[-1])
                    tool = subprocess.run([samples.TOOL, *args], capture_output=True)
                    theirs = [tool.stdout]
                    if args[0] != "info":
                        theirs.append(pathlib.Path(args[-1]).read_bytes() if tool.returncode == 0
                                      else b"")
                    self.assertEqual(made.returncode, tool.returncode)
                    self.assertEqual(made.stderr, tool.stderr)
                    self.assertEqual(ours, theirs)

    def test_a_bad_kind_is_a_usage_error(self):
        made = self.run_module("frompng", "--kind", "x", "in.png", "out.pcx")
        self.assertEqual(made.returncode, 2)
        self.assertIn(b"not 'x'", made.stderr)


if __name__ == "__main__":
    unittest.main()
