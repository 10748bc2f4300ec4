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
# With --links BUILD_DIR it also reads the symbols of the build's objects (nm): every symbol an
# object of a folder uses must be defined in the folder's own row, in what its row allows (and
# what that allows in turn: inline code of a header below may call further down; a header entry
# allows the units of its folder and below, which implement it), or outside the project. A call upward links only because a program links both layers, and the include check
# cannot see it when the declaration sits in the caller's own header.
#
# Usage: scripts/check_layers.sh [--table FILE] [--links BUILD_DIR]
#        (exit 0: clean, 1: violations, 2: bad table or arguments)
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
NM_LINE = re.compile(r"^(.*\.o):(?:[0-9a-fA-F]+)?\s+(\S)\s+(\S+)$")

table_path = "docs/architecture.md"
links_dir = None
args = sys.argv[1:]
while args:
    if args[0] == "--table" and len(args) >= 2:
        table_path = args[1]
    elif args[0] == "--links" and len(args) >= 2:
        links_dir = args[1]
    else:
        print("usage: scripts/check_layers.sh [--table FILE] [--links BUILD_DIR]", file=sys.stderr)
        sys.exit(2)
    args = args[2:]
if links_dir is not None and not os.path.isdir(links_dir):
    print(f"check_layers: {links_dir} is not a build directory", file=sys.stderr)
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


def closure(index):
    """The entries a row may link with: its own, and those of every row they reach."""
    seen_rows = {index}
    entries = set()
    pending = [index]
    while pending:
        row = pending.pop()
        for entry in rows[row][1] or []:
            if entry in entries:
                continue
            entries.add(entry)
            reached = {folder_rows[f] for f in folder_rows
                       if (f.startswith(entry) if entry.endswith("/") else entry.startswith(f))}
            for other in reached:
                if other not in seen_rows and rows[other][1] is not None:
                    seen_rows.add(other)
                    pending.append(other)
    return entries


def link_allows(index, entries, source):
    # A header names an interface, which the units of its folder and of the folders below it
    # may implement (platform/win/windows.h is implemented in platform/win/user/ and others).
    if row_of(source) == index:
        return True
    return any(source.startswith(e if e.endswith("/") else os.path.dirname(e) + "/")
               for e in entries)


def check_links(build):
    # BUILD/<dir>/CMakeFiles/<target>.dir/<path>.o was compiled from <dir>/<path>.
    objects = {}
    for root, _, names in os.walk(build):
        rel = os.path.relpath(root, build)
        parts = rel.split(os.sep)
        if "CMakeFiles" not in parts:
            continue
        at = parts.index("CMakeFiles")
        if at + 1 >= len(parts) or not parts[at + 1].endswith(".dir"):
            continue
        for name in names:
            if not name.endswith(".o"):
                continue
            source = os.path.normpath(os.path.join(*parts[:at], *parts[at + 2:], name[:-2]))
            if source in tracked and row_of(source) is not None:
                objects[os.path.join(root, name)] = source
    if not objects:
        print(f"check_layers: {build} holds no objects of the tree; build it first",
              file=sys.stderr)
        sys.exit(2)
    defined = {}
    used = {}
    paths = sorted(objects)
    for start in range(0, len(paths), 200):
        out = subprocess.run(["nm", "-o", *paths[start:start + 200]], check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            match = NM_LINE.match(line)
            if not match or match.group(1) not in objects:
                continue
            path, kind, symbol = match.groups()
            if kind == "U":
                used.setdefault(path, set()).add(symbol)
            elif kind in "TDBRVWGSCiu":
                defined.setdefault(symbol, set()).add(objects[path])
    found = []
    allowed_by_row = {}
    for path, symbols in sorted(used.items()):
        source = objects[path]
        index = row_of(source)
        if rows[index][1] is None:
            continue  # a row that may use anything
        if index not in allowed_by_row:
            allowed_by_row[index] = closure(index)
        entries = allowed_by_row[index]
        for symbol in sorted(symbols):
            definers = defined.get(symbol)
            if not definers or any(link_allows(index, entries, d) for d in definers):
                continue
            where = ", ".join(sorted(definers))
            found.append(f"{source}: uses {symbol}, defined only in {where}, which "
                         f"{', '.join(rows[index][0])} may not link with "
                         f"({table_path}:{rows[index][2]})")
    return found, len(objects)


link_problems, linked = check_links(links_dir) if links_dir is not None else ([], 0)

for problem in problems + link_problems:
    print(problem)
if problems:
    print(f"layers: {len(problems)} include(s) against the table in {table_path}", file=sys.stderr)
if link_problems:
    print(f"layers: {len(link_problems)} symbol use(s) against the table in {table_path}",
          file=sys.stderr)
if problems or link_problems:
    sys.exit(1)
print(f"layers: {len([f for f in files if f])} files as {table_path} says")
if links_dir is not None:
    print(f"layers: the symbols of {linked} objects in {links_dir} as {table_path} says")
PY
