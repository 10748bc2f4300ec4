"""Converting whole archives of pictures on a Dask cluster.

    from pcxkit.archive import convert
    report = convert("/archive/**/*.pcx", "/converted")            # a LocalCluster of processes
    report = convert(paths, "/converted", client=Client("tcp://scheduler:8786"))
    for path, why in report.refused:
        print(path, why)

Each task converts a chunk of files with the pcx tool's own conversions, so every output is
what ``pcx topng`` (or ``pcx frompng``) makes: written whole under a temporary name and put in
place only when complete. Outputs keep the inputs' folders below the folder common to all of
them; a DCX file's pages become numbered outputs. An output that would be an input, or that two
inputs would both make, is refused before any work, as is an input that is not a file.
"""

import dataclasses
import glob as _glob
import os
from typing import List, Tuple

from . import _core

__all__ = ["convert", "Report"]

_SUFFIX = {"png": ".png", "pcx": ".pcx"}
_COMMAND = {"png": "topng", "pcx": "frompng"}


@dataclasses.dataclass
class Report:
    """What convert() did: each converted input with the outputs it made, each refused input
    with the tool's reason."""

    converted: List[Tuple[str, List[str]]] = dataclasses.field(default_factory=list)
    refused: List[Tuple[str, str]] = dataclasses.field(default_factory=list)

    def __str__(self):
        return f"{len(self.converted)} converted, {len(self.refused)} refused"


def _inputs(paths_or_glob):
    """The input files, in a stable order, each once."""
    if isinstance(paths_or_glob, (str, os.PathLike)):
        paths_or_glob = [paths_or_glob]
    found = []
    for item in paths_or_glob:
        item = os.fspath(item)
        if _glob.has_magic(item):
            found.extend(sorted(_glob.glob(item, recursive=True)))
        else:
            found.append(item)
    seen = set()
    unique = []
    for path in found:
        absolute = os.path.abspath(path)
        if absolute not in seen:
            seen.add(absolute)
            unique.append(absolute)
    return unique


def _plan(inputs, out_dir, to):
    """(input, output) of each input that may be converted, and the refusals."""
    root = os.path.commonpath([os.path.dirname(p) for p in inputs]) if inputs else ""
    taken = {}
    inputs_real = {os.path.realpath(p) for p in inputs}
    jobs, refused = [], []
    for path in inputs:
        if not os.path.isfile(path):
            refused.append((path, "it is not a file" if os.path.exists(path) else
                            "it does not exist"))
            continue
        relative = os.path.relpath(path, root)
        out = os.path.join(out_dir, os.path.splitext(relative)[0] + _SUFFIX[to])
        key = os.path.normcase(os.path.realpath(out))
        if key in inputs_real or (os.path.exists(out) and os.path.samefile(out, path)):
            refused.append((path, f"its output {out} would replace an input; it is left out"))
        elif key in taken:
            refused.append((path, f"its output would replace that of {taken[key]}; it is left out"))
        else:
            taken[key] = path
            jobs.append((path, out))
    return jobs, refused


def _convert_chunk(chunk, to):
    """Runs in a worker: converts each (input, output) of the chunk."""
    results = []
    for path, out in chunk:
        os.makedirs(os.path.dirname(out), exist_ok=True)
        pages = 1
        if to == "png":
            try:
                pages = _core.count_pages_of_file(path)
            except ValueError:
                pages = 1  # the conversion says what is wrong
        status, lines = _core.convert(_COMMAND[to], path, out, pages > 1)
        if status == 0:
            made = [out] if pages == 1 else [
                _numbered(out, page, pages) for page in range(pages)]
            results.append((path, True, made))
        else:
            prefix = path + ": "
            why = "; ".join(line[len(prefix):] if line.startswith(prefix) else line
                            for line in lines) or f"the conversion failed (status {status})"
            # The tool's hint names an option of its own that convert() does not have.
            why = why.replace("; --salvage converts what is there", "")
            results.append((path, False, why))
    return results


def _numbered(path, page, pages):
    """The tool's numbered output: scan.png, page 3 of 12: scan-03.png."""
    stem, extension = os.path.splitext(path)
    return f"{stem}-{page + 1:0{len(str(pages))}d}{extension}"


def convert(paths_or_glob, out_dir, to="png", client=None, *, chunk_size=None, progress=True):
    """Converts every input into out_dir on a Dask cluster and returns a Report.

    paths_or_glob: a glob pattern ("**" reaches into sub-folders), a path, or an iterable of
        them.
    to: "png" (PCX and DCX files to PNG, as pcx topng) or "pcx" (PNG and netpbm pictures to
        PCX, as pcx frompng).
    client: a dask.distributed Client; None starts a LocalCluster of worker processes for the
        call.
    chunk_size: files per task; by default enough for a few tasks per worker thread.
    progress: shows Dask's progress bar while the tasks run."""
    if to not in _COMMAND:
        raise ValueError(f"to is 'png' or 'pcx', not {to!r}")
    from dask.distributed import Client, LocalCluster
    from dask.distributed import progress as show_progress

    out_dir = os.path.abspath(os.fspath(out_dir))
    os.makedirs(out_dir, exist_ok=True)
    inputs = _inputs(paths_or_glob)
    jobs, refused = _plan(inputs, out_dir, to)
    report = Report(refused=list(refused))
    if not jobs:
        return report
    own = None
    if client is None:
        own = Client(LocalCluster(processes=True))
        client = own
    try:
        threads = max(sum(client.nthreads().values()), 1)
        size = chunk_size or max(1, min(256, len(jobs) // (threads * 4) or 1))
        chunks = [jobs[i : i + size] for i in range(0, len(jobs), size)]
        futures = client.map(_convert_chunk, chunks, to=to, pure=False)
        if progress:
            show_progress(futures)
        for results in client.gather(futures):
            for path, ok, detail in results:
                if ok:
                    report.converted.append((path, detail))
                else:
                    report.refused.append((path, detail))
    finally:
        if own is not None:
            cluster = own.cluster
            own.close()
            cluster.close()
    order = {path: i for i, path in enumerate(inputs)}
    report.converted.sort(key=lambda item: order.get(item[0], -1))
    report.refused.sort(key=lambda item: order.get(item[0], -1))
    return report
