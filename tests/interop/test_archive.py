"""pcxkit.archive.convert on a LocalCluster of two worker processes, over a few hundred files."""

import contextlib
import io
import os
import pathlib
import shutil
import tempfile
import unittest

from dask.distributed import Client, LocalCluster

import pcxkit.archive
import samples


class ArchiveTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                   dashboard_address=None)
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.root = pathlib.Path(self.dir.name)

    def make_archive(self, copies):
        """copies folders of every sample: good and damaged ones."""
        names = samples.names("good-") + samples.bad()
        archive = self.root / "archive"
        for i in range(copies):
            folder = archive / f"box{i:02d}" / ("deep" if i % 3 == 0 else "")
            folder.mkdir(parents=True, exist_ok=True)
            for name in names:
                shutil.copyfile(samples.path(name), folder / name)
        return archive, names

    def test_a_few_hundred_files_with_damaged_ones(self):
        archive, names = self.make_archive(12)
        before = {p: p.read_bytes() for p in archive.rglob("*") if p.is_file()}
        self.assertGreater(len(before), 250)
        out = self.root / "out"
        with contextlib.redirect_stdout(io.StringIO()):
            report = pcxkit.archive.convert(str(archive / "**" / "*.[pd]cx"), out,
                                            client=self.client, chunk_size=16)
        # Every good file converted, with the tool's own bytes; every bad one refused with the
        # tool's sentence.
        converted = dict(report.converted)
        refused = dict(report.refused)
        self.assertEqual(len(converted) + len(refused), len(before))
        for path in before:
            name = path.name
            relative = path.relative_to(archive).with_suffix(".png")
            with self.subTest(path=str(relative)):
                if name.startswith("bad-"):
                    self.assertEqual(refused[str(path)], samples.tool_sentence(name))
                    continue
                outputs = converted[str(path)]
                if name.endswith(".dcx"):
                    self.assertEqual([os.path.basename(o) for o in outputs],
                                     [f"good-pages-{page}.png" for page in (1, 2, 3)])
                else:
                    self.assertEqual(outputs, [str(out / relative)])
                for page, made in enumerate(outputs, 1):
                    expected = samples.made(f"{name}-{page}.png")
                    samples.topng_rgba(name, page)  # makes it with the tool
                    self.assertEqual(pathlib.Path(made).read_bytes(),
                                     pathlib.Path(expected).read_bytes())
        # The inputs are as they were, and nothing but outputs was left behind.
        self.assertEqual({p: p.read_bytes() for p in archive.rglob("*") if p.is_file()}, before)
        made = {str(p) for p in out.rglob("*") if p.is_file()}
        self.assertEqual(made, {o for outputs in converted.values() for o in outputs})

    def test_outputs_never_replace_inputs_or_each_other(self):
        folder = self.root / "pictures"
        folder.mkdir()
        good = pathlib.Path(samples.path("good-256.pcx")).read_bytes()
        (folder / "scan.pcx").write_bytes(good)
        (folder / "scan.pcc").write_bytes(good)     # the same output as scan.pcx
        (folder / "shot.png").write_bytes(good)     # a PCX file named .png: its output is itself
        (folder / "folder.pcx").mkdir()
        with contextlib.redirect_stdout(io.StringIO()):
            report = pcxkit.archive.convert(
                [str(folder / "*.p*"), folder / "missing.pcx"], folder, client=self.client,
                progress=True)
        self.assertEqual([p for p, _ in report.converted], [str(folder / "scan.pcc")])
        refused = dict(report.refused)
        self.assertIn("would replace that of", refused[str(folder / "scan.pcx")])
        self.assertIn("would replace an input", refused[str(folder / "shot.png")])
        self.assertEqual(refused[str(folder / "folder.pcx")], "it is not a file")
        self.assertEqual(refused[str(folder / "missing.pcx")], "it does not exist")
        self.assertEqual((folder / "shot.png").read_bytes(), good)

    def test_pictures_to_pcx(self):
        samples.topng_rgba("good-rgb.pcx")
        samples.topng_rgba("good-16.pcx")
        pngs = [samples.made("good-rgb.pcx-1.png"), samples.made("good-16.pcx-1.png")]
        out = self.root / "pcx"
        with contextlib.redirect_stdout(io.StringIO()):
            report = pcxkit.archive.convert(pngs, out, to="pcx", client=self.client)
        self.assertEqual(len(report.converted), 2, report)
        for png, outputs in report.converted:
            tool = self.root / "tool.pcx"
            samples.tool("frompng", png, str(tool))
            self.assertEqual(pathlib.Path(outputs[0]).read_bytes(), tool.read_bytes())
        with self.assertRaises(ValueError):
            pcxkit.archive.convert(pngs, out, to="gif", client=self.client)


if __name__ == "__main__":
    unittest.main()
