#!/usr/bin/env bash
# Fails when a tracked C++ file includes a project header of a layer its own folder may not
# include, as the layer table of docs/architecture.md says.
#
# The table is the first Markdown table under the heading "## Layers" whose header row starts
# with "| Folder |". Each row after the separator is
#
#   | `folder/` [, `folder/` ...] | what it is | entry, entry, ... |
#
# - the first cell names one or more folders in backticks, each ending in "/"; a file belongs to
#   the row of the longest folder that starts its path;
# - the last cell is "nothing", "anything", or a comma-separated list of entries in backticks:
#   an entry ending in "/" allows every header below that folder, any other entry one header.
# A file may always include headers of its own row. `#include "…"` is a project header when the
# name exists relative to the including file or to the repository top; `#include <…>` is not
# checked, except that files of the folders in NO_SDL_PNG never include SDL or libpng headers.
#
# Usage: scripts/check_layers.sh [--table FILE]   (exit 0: clean, 1: violations, 2: bad table)
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'PY'
import os
import re
import subprocess
import sys

NO_SDL_PNG = ("common/", "codec/", "toolkit/")
SDL_PNG = re.compile(r"^(SDL2?/|SDL[_.]|png\.h$|pngconf\.h$|pnglibconf\.h$)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CODE = re.compile(r"`([^`]+)`")

table_path = "docs/architecture.md"
args = sys.argv[1:]
if args[:1] == ["--table"] and len(args) == 2:
    table_path = args[1]
elif args:
    print("usage: scripts/check_layers.sh [--table FILE]", file=sys.stderr)
    sys.exit(2)


def bad_table(message):
    print(f"{table_path}: {message}", file=sys.stderr)
    sys.exit(2)


def read_table():
    try:
        lines = open(table_path, encoding="utf-8").read().splitlines()
    except OSError as error:
        bad_table(f"cannot read the layer table ({error.strerror})")
    in_layers = False
    rows = []
    started = False
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            if started:
                break
            in_layers = line.strip() == "## Layers"
            continue
        if not in_layers:
            continue
        if not started:
            if re.match(r"^\|\s*Folder\s*\|", line):
                started = True
            continue
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if all(re.fullmatch(r":?-+:?", c) for c in cells):
            continue
        if len(cells) < 3:
            bad_table(f"line {number}: a row needs three cells")
        folders = CODE.findall(cells[0])
        if not folders or any(not f.endswith("/") for f in folders):
            bad_table(f"line {number}: the first cell must name folders ending in '/'")
        allowed_cell = cells[-1]
        if allowed_cell == "anything":
            allowed = None
        elif allowed_cell == "nothing":
            allowed = []
        else:
            allowed = CODE.findall(allowed_cell)
            if not allowed:
                bad_table(f"line {number}: the last cell must be nothing, anything or `entries`")
        rows.append((folders, allowed, number))
    if not rows:
        bad_table("no table with a '| Folder |' header under '## Layers'")
    return rows


rows = read_table()
folder_rows = {}
for index, (folders, _, number) in enumerate(rows):
    for folder in folders:
        if folder in folder_rows:
            bad_table(f"line {number}: {folder} has a row already")
        folder_rows[folder] = index


def row_of(path):
    best = None
    for folder, index in folder_rows.items():
        if path.startswith(folder) and (best is None or len(folder) > len(best[0])):
            best = (folder, index)
    return None if best is None else best[1]


def allows(index, target):
    allowed = rows[index][1]
    if allowed is None or row_of(target) == index:
        return True
    return any(target.startswith(e) if e.endswith("/") else target == e for e in allowed)


files = subprocess.run(["git", "ls-files", "-z", "--", "*.cpp", "*.h"], check=True,
                       capture_output=True).stdout.decode().split("\0")
tracked = set(subprocess.run(["git", "ls-files", "-z"], check=True,
                             capture_output=True).stdout.decode().split("\0"))
problems = []
for path in filter(None, files):
    index = row_of(path)
    if index is None:
        problems.append(f"{path}:1: the file lies in no folder of the layer table")
        continue
    no_sdl_png = path.startswith(NO_SDL_PNG)
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            if no_sdl_png and SDL_PNG.match(name):
                shown = f"<{name}>" if kind == "<" else f'"{name}"'
                problems.append(f"{path}:{number}: includes {shown}: "
                                f"this layer never sees SDL or libpng")
                continue
            if kind == "<":
                continue
            relative = os.path.normpath(os.path.join(os.path.dirname(path), name))
            if relative in tracked or os.path.exists(relative):
                target = relative
            elif name in tracked or os.path.exists(name):
                target = os.path.normpath(name)
            else:
                continue  # not a project header (a generated or system one)
            if not allows(index, target):
                own = ", ".join(rows[index][0])
                problems.append(f"{path}:{number}: includes \"{name}\", which {own} may not "
                                f"include ({table_path}:{rows[index][2]})")

for problem in problems:
    print(problem)
if problems:
    print(f"layers: {len(problems)} include(s) against the table in {table_path}", file=sys.stderr)
    sys.exit(1)
print(f"layers: {len([f for f in files if f])} files as {table_path} says")
PY
