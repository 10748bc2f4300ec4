"""python3 -m pcxkit info|topng|frompng ...: the pcx tool's commands, for scripts."""

import argparse
import sys

from . import _core


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m pcxkit", description="The pcx tool's conversions, through pcxkit."
    )
    commands = parser.add_subparsers(dest="command", required=True)

    info = commands.add_parser("info", help="the header fields, kind, size and palette of files")
    info.add_argument("files", nargs="+")
    info.add_argument("--json", action="store_true", help="as JSON")
    info.add_argument("--palette", action="store_true", help="list the palette's colours")
    info.add_argument("--page", type=int, default=0, help="only page N of a DCX file")

    topng = commands.add_parser("topng", help="a PCX picture (or DCX page) as a PNG")
    topng.add_argument("input")
    topng.add_argument("output")
    topng.add_argument("--page", type=int, default=0, help="page N of a DCX file")
    topng.add_argument("--all-pages", action="store_true", help="every page, numbered outputs")
    topng.add_argument("--salvage", action="store_true", help="convert what a damaged file holds")

    frompng = commands.add_parser(
        "frompng", help="PNG or netpbm pictures as a PCX file (several: the pages of a DCX file)"
    )
    frompng.add_argument("inputs", nargs="+", metavar="input")
    frompng.add_argument("output")
    frompng.add_argument("--kind", default="", help="mono, 16, 256, rgb, rgba or BITSxPLANES")
    frompng.add_argument("--uncompressed", action="store_true", help="no run-length encoding")
    frompng.add_argument(
        "--max-pixels", type=int, default=_core.DEFAULT_MAX_PIXELS, help="the largest picture read"
    )

    args = parser.parse_args(argv)
    for name in ("page",):
        if getattr(args, name, 0) < 0:
            parser.error("--page counts from 1")
    if args.command == "info":
        return _core.run_info(args.files, args.json, args.palette, args.page)
    if args.command == "topng":
        return _core.run_topng(args.input, args.output, args.page, args.all_pages, args.salvage)
    if args.max_pixels < 1:
        parser.error("--max-pixels is at least 1")
    return _core.run_frompng(
        args.inputs, args.output, args.kind, args.uncompressed, args.max_pixels
    )


if __name__ == "__main__":
    sys.exit(main())
