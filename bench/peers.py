"""Times `pcx topng`, `pcx topnm`, `pcx frompng` and a batch against Pillow, GraphicsMagick,
ImageMagick and netpbm, on 4096 x 4096 pictures of every kind, and prints one row a kind.

Each command runs as its own process, started through GNU time (/usr/bin/time -f %M), which
also gives its peak resident memory: Python cannot measure that itself, as a child it starts
inherits the Python process's pages until exec and Linux keeps that high-water mark in the
child's ru_maxrss. The commands of a row take turns, one run of each in every round, so that a
machine that slows down for a while slows all of them alike; the median of the rounds is
quoted. A peer counts for a row only when its output holds the same pixels as ours (both read
back through Pillow; a PCX through `pcx topng` first), and the row's ratio is our time over the
fastest such peer's. The floor of a row is the time a fresh process takes to write the same
output (`cp` of our output into a new file): a row at most 1.5 times its floor is met whatever
the peers do, since what is left is the kernel taking the bytes.

Goals: ratio at most 0.25 (or the floor); peak memory at most the output's size plus the
input's plus 32 MB; a PNG no larger than Pillow's (1 % allowed).
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

try:
    from PIL import Image, ImageChops
except ImportError:  # pragma: no cover - the script says what to install
    sys.exit("bench/peers needs Pillow for Debian's python3: scripts/deps.sh bench")

SIZE = 4096
GNU_TIME = "/usr/bin/time"
PYTHON = "/usr/bin/python3"
RATIO_GOAL = 0.25
FLOOR_GOAL = 1.5
MEMORY_SLACK = 32 * 2**20
PNG_SLACK = 1.01
BATCH = 1000
BATCH_SIZE = 64


def photo_gray(size):
    """Smooth interference of a few waves plus fine grain: short runs, as in a scan."""
    photo = Image.effect_mandelbrot((size, size), (-2.2, -1.6, 1.0, 1.6), 255)
    noise = Image.effect_noise((size, size), 40)
    return Image.blend(photo, noise, 0.35).convert("L")


def ramp():
    palette = []
    for i in range(256):
        t = i / 255
        palette += [int(255 * t), int(255 * (0.5 + 0.5 * math.sin(6.3 * t))), int(255 * (1 - t))]
    return palette


def make_pictures(work, pcx):
    """The PNG inputs of frompng's rows and the PCX inputs of topng's and topnm's, by name."""
    gray = photo_gray(SIZE)
    indexed = gray.convert("P")
    indexed.putpalette(ramp())
    sixteen = gray.point(lambda v: v >> 4).convert("P")
    sixteen.putpalette(sum(([i * 17, 255 - i * 17, (i * 40) % 256] for i in range(16)), []))
    # Three channels of different content: well over 256 colours.
    rgb = Image.merge("RGB", (gray, gray.transpose(Image.Transpose.ROTATE_90),
                              Image.effect_noise((SIZE, SIZE), 60).convert("L")))
    alpha = Image.linear_gradient("L").resize((SIZE, SIZE))
    rgba = rgb.copy()
    rgba.putalpha(alpha)
    pngs = {
        "indexed 256": indexed,
        "RGB of <= 256 colours": indexed.convert("RGB"),
        "RGB photographic": rgb,
        "RGBA": rgba,
        "gray": gray,
        "1-bit": gray.convert("1"),
        "16": sixteen,
    }
    files = {}
    for name, image in pngs.items():
        png = os.path.join(work, name.replace(" ", "_").replace("<=", "le") + ".png")
        image.save(png, optimize=False)
        files[name] = png
    # The PCX inputs, as the tool makes them.
    pcxs = {"1-bit": ("1-bit", ""), "16": ("16", ""), "256": ("indexed 256", ""),
            "24-bit (three planes)": ("RGB photographic", "rgb"), "32-bit": ("RGBA", "rgba")}
    made = {}
    for name, (source, kind) in pcxs.items():
        out = os.path.join(work, "in-" + name.split()[0] + ".pcx")
        subprocess.run([pcx, "frompng"] + (["--kind", kind] if kind else []) +
                       [files[source], out], check=True)
        made[name] = out
    return files, made


def run_once(command, output, report):
    """Seconds and peak resident bytes of one run writing a new `output`, or None."""
    if os.path.isdir(output):
        shutil.rmtree(output)
    elif os.path.exists(output):
        os.remove(output)
    os.sync()  # earlier runs' outputs are written back now rather than during the timed run
    start = time.perf_counter()
    proc = subprocess.run([GNU_TIME, "-f", "%M", "-o", report] + command,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        return None
    with open(report) as f:
        return elapsed, int(f.read().split()[-1]) * 1024


def size_of(path):
    if os.path.isdir(path):
        return sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path))
    return os.path.getsize(path) if os.path.exists(path) else 0


def read_pam(path):
    """A PAM file (which Pillow does not read) as an image, or None."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"P7\n"):
        return None
    end = data.index(b"ENDHDR\n") + 7
    fields = dict(line.split(None, 1) for line in data[3:end - 7].decode().splitlines()
                  if line and not line.startswith("#"))
    width, height, depth = int(fields["WIDTH"]), int(fields["HEIGHT"]), int(fields["DEPTH"])
    if int(fields["MAXVAL"]) != 255:
        return None
    mode = {1: "L", 2: "LA", 3: "RGB", 4: "RGBA"}[depth]
    return Image.frombytes(mode, (width, height), data[end:end + width * height * depth])


def pixels(path, pcx, work):
    """The picture in a file as an RGBA image whose transparent pixels are all the same (their
    colour is nobody's concern), or None where it cannot be read."""
    try:
        if path.endswith(".pcx"):
            png = os.path.join(work, "check.png")
            if subprocess.run([pcx, "topng", path, png], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode != 0:
                return None
            path = png
        image = read_pam(path)
        if image is None:
            image = Image.open(path)
        rgba = image.convert("RGBA")
        alpha = rgba.getchannel("A")
        clear = alpha.point(lambda a: 255 if a == 0 else 0)
        rgba.paste((0, 0, 0, 0), mask=clear)
        return rgba.tobytes()
    except Exception:  # a peer's output Pillow cannot read is no match
        return None


def measure_row(row, pcx, work, runs):
    """Runs the row's commands in alternation; returns ours, the peers' results and the floor."""
    report = os.path.join(work, "peak-kb")
    commands = row["commands"]
    results = {label: [] for label, _, _ in commands}
    failed = set()
    for _ in range(runs):
        for label, command, output in commands:
            if label in failed:
                continue
            r = run_once(command, output, report)
            if r is None:
                failed.add(label)
                continue
            results[label].append(r)
    ours_out = commands[0][2]
    floor_runs = []
    for _ in range(runs):
        r = run_once(["cp", "-r", ours_out, ours_out + ".floor"], ours_out + ".floor", report)
        if r:
            floor_runs.append(r[0])
    # The truth: the PNG frompng reads; of a PCX file, what our decoder makes of it (the
    # interoperation tests hold that to the peers').
    want = pixels(row["source"], pcx, work) if row["check"] else None
    summary = {}
    for label, command, output in commands:
        if label in failed or not results[label]:
            summary[label] = None
            continue
        right = True
        if row["check"]:
            # The last run's output is still there.
            got = pixels(output, pcx, work)
            right = got is not None and got == want
        summary[label] = {
            "time": statistics.median(t for t, _ in results[label]),
            "peak": max(p for _, p in results[label]),
            "size": size_of(output),
            "right": right,
        }
    return summary, statistics.median(floor_runs) if floor_runs else None, size_of(ours_out)


def peer_commands(task, source, out, have):
    """Each peer's command for the task on `source`, writing `out`."""
    cmds = []
    if task == "topng":
        cmds.append(("Pillow", [PYTHON, "-c", "from PIL import Image; import sys; "
                                "Image.open(sys.argv[1]).save(sys.argv[2], 'PNG')", source, out]))
        if have["gm"]:
            cmds.append(("GraphicsMagick", ["gm", "convert", source, "png:" + out]))
        if have["convert"]:
            cmds.append(("ImageMagick", [have["convert"], source, "png:" + out]))
        if have["pcxtoppm"] and have["pnmtopng"]:
            cmds.append(("netpbm", ["sh", "-c", f"pcxtoppm '{source}' | pnmtopng > '{out}'"]))
    elif task == "topnm":
        cmds.append(("Pillow", [PYTHON, "-c", "from PIL import Image; import sys; "
                                "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2], 'PPM')",
                                source, out]))
        # A picture with alpha needs PAM; the others are asked for PPM, as netpbm writes.
        form = "pam:" if "32" in source else "ppm:"
        if have["gm"]:
            cmds.append(("GraphicsMagick", ["gm", "convert", source, form + out]))
        if have["convert"]:
            cmds.append(("ImageMagick", [have["convert"], source, form + out]))
        if have["pcxtoppm"]:
            cmds.append(("netpbm", ["sh", "-c", f"pcxtoppm '{source}' > '{out}'"]))
    else:  # frompng
        cmds.append(("Pillow", [PYTHON, "-c", "from PIL import Image; import sys; "
                                "Image.open(sys.argv[1]).save(sys.argv[2], 'PCX')", source, out]))
        if have["gm"]:
            cmds.append(("GraphicsMagick", ["gm", "convert", source, "pcx:" + out]))
        if have["convert"]:
            cmds.append(("ImageMagick", [have["convert"], source, "pcx:" + out]))
        if have["pngtopam"] and have["ppmtopcx"]:
            cmds.append(("netpbm", ["sh", "-c", f"pngtopam '{source}' | ppmtopcx > '{out}'"]))
    return cmds


def rows_of(pngs, pcxs, pcx, work, have, only):
    rows = []
    extension = {"topng": ".png", "topnm": ".pnm", "frompng": ".pcx"}
    plan = [("topng", "1-bit"), ("topnm", "1-bit"), ("topng", "24-bit (three planes)"),
            ("topng", "32-bit"), ("frompng", "RGB of <= 256 colours"),
            ("frompng", "RGB photographic"), ("frompng", "RGBA"), ("frompng", "gray"),
            ("frompng", "indexed 256"), ("topng", "16"), ("topnm", "16"), ("topng", "256"),
            ("topnm", "256"), ("topnm", "24-bit (three planes)"), ("topnm", "32-bit")]
    for i, (task, kind) in enumerate(plan):
        name = f"{task} {kind}"
        if only and not any(o in name for o in only):
            continue
        source = pngs[kind] if task == "frompng" else pcxs[kind]
        out = os.path.join(work, f"out{i}{extension[task]}")
        commands = [("pcx", [pcx, task, source, out], out)]
        # Each peer writes a file of its own: its pixels are checked after the last round.
        for label in ("Pillow", "GraphicsMagick", "ImageMagick", "netpbm"):
            mine = f"{out}.{label}{extension[task]}"
            for name, command in peer_commands(task, source, mine, have):
                if name == label:
                    commands.append((label, command, mine))
        rows.append({"name": name, "task": task, "source": source, "commands": commands,
                     "check": True})
    return rows


def batch_row(work, pcx, have):
    """One pcx topng -o DIR over 1000 small pictures against a shell loop starting each peer."""
    folder = os.path.join(work, "batch")
    os.makedirs(folder)
    base = Image.effect_mandelbrot((BATCH_SIZE, BATCH_SIZE), (-2.2, -1.6, 1.0, 1.6), 255)
    names = []
    for i in range(BATCH):
        png = os.path.join(folder, f"p{i:04d}.png")
        base.rotate(i % 360).convert("P").save(png)
        names.append(png)
    subprocess.run([pcx, "frompng", "-o", folder] + names, check=True)
    inputs = [n[:-4] + ".pcx" for n in names]
    out = os.path.join(work, "batch-out")
    listing = os.path.join(work, "batch.list")
    with open(listing, "w") as f:
        f.write("\n".join(inputs) + "\n")
    loop = "mkdir -p '%s'; while read f; do b=$(basename \"$f\" .pcx); %s; done < '" + listing + "'"
    commands = [("pcx", ["sh", "-c", f"mkdir -p '{out}'; '{pcx}' topng -o '{out}' " +
                         " ".join(f"'{i}'" for i in inputs)], out)]
    if have["pcxtoppm"] and have["pnmtopng"]:
        mine = out + ".netpbm"
        commands.append(("netpbm", ["sh", "-c", loop % (mine, f"pcxtoppm \"$f\" | pnmtopng > "
                                                         f"'{mine}'/$b.png")], mine))
    if have["convert"]:
        mine = out + ".ImageMagick"
        commands.append(("ImageMagick", ["sh", "-c", loop % (mine, f"{have['convert']} \"$f\" "
                                                              f"'{mine}'/$b.png")], mine))
    return {"name": f"topng batch {BATCH} x {BATCH_SIZE}x{BATCH_SIZE}", "task": "batch",
            "source": folder, "commands": commands, "check": False}


def verdict(row, summary, floor, ours_size):
    ours = summary["pcx"]
    if ours is None:
        return "failed", None, None
    if not ours["right"]:
        return "wrong pixels", None, None
    right = {label: r for label, r in summary.items() if label != "pcx" and r and r["right"]}
    fastest = min(right.items(), key=lambda kv: kv[1]["time"], default=None)
    if fastest is None and row["task"] != "batch":
        return "no peer gets these pixels", None, None
    ratio = ours["time"] / fastest[1]["time"] if fastest else None
    missed = []
    by_floor = floor is not None and ours["time"] <= FLOOR_GOAL * floor
    if ratio is not None and ratio > RATIO_GOAL and not by_floor:
        missed.append(f"time {ratio:.2f} > {RATIO_GOAL}")
    if row["task"] != "batch":
        allowed = ours_size + size_of(row["source"]) + MEMORY_SLACK
        if ours["peak"] > allowed:
            missed.append(f"memory {(ours['peak'] - allowed) / 2**20:.0f} MB over")
    pillow = summary.get("Pillow")
    if row["task"] == "topng" and pillow and pillow["right"] and ours_size > pillow["size"] * PNG_SLACK:
        missed.append("PNG larger than Pillow's")
    return ("missed: " + ", ".join(missed)) if missed else "met", fastest, ratio


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default="build")
    parser.add_argument("--only", nargs="*", default=[],
                        help="only the rows whose name holds one of these words")
    parser.add_argument("--no-batch", action="store_true")
    args = parser.parse_args()
    pcx = os.path.abspath(os.path.join(args.build, "bin", "pcx"))
    if not os.access(pcx, os.X_OK):
        sys.exit(f"{pcx} is missing: run make first")
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"{GNU_TIME} (GNU time) is missing; it measures peak memory: scripts/deps.sh bench")
    have = {tool: shutil.which(tool) for tool in ("gm", "pcxtoppm", "ppmtopcx", "pnmtopng",
                                                 "pngtopam")}
    # ImageMagick's own convert (GraphicsMagick may provide one of that name too).
    have["convert"] = next((c for c in ("/usr/bin/convert-im6.q16", shutil.which("convert"))
                            if c and os.access(c, os.X_OK)), None)

    with tempfile.TemporaryDirectory(prefix="pcxkit-peers-") as work:
        pngs, pcxs = make_pictures(work, pcx)
        rows = rows_of(pngs, pcxs, pcx, work, have, args.only)
        if not args.no_batch and not args.only:
            rows.append(batch_row(work, pcx, have))
        table = []
        for row in rows:
            summary, floor, ours_size = measure_row(row, pcx, work, args.runs)
            goal, fastest, ratio = verdict(row, summary, floor, ours_size)
            ours = summary["pcx"]
            right = ", ".join(label for label, r in summary.items()
                              if label != "pcx" and r and r["right"]) or "none"
            table.append((
                row["name"],
                f"{ours['time']:.3f} s" if ours else "failed",
                f"{fastest[0]} {fastest[1]['time']:.3f} s" if fastest else "",
                f"{ratio:.2f}" if ratio is not None else "",
                f"{floor:.3f} s" if floor is not None else "",
                f"{ours['peak'] / 2**20:.0f} MB" if ours else "",
                f"{ours_size / 2**20:.2f} MB",
                right,
                goal,
            ))
        header = ("row", "pcx", "fastest correct peer", "ratio", "floor", "pcx peak",
                  "pcx output", "peers with the same pixels", "goal")
        widths = [max(len(str(x)) for x in col) for col in zip(header, *table)]
        print("| " + " | ".join(h.ljust(w) for h, w in zip(header, widths)) + " |")
        print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        for r in table:
            print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")
        print(f"\n{SIZE} x {SIZE} pictures; medians of {args.runs} alternating runs of every"
              f" command; times include starting the process through GNU time. Goals: ratio"
              f" <= {RATIO_GOAL} or time <= {FLOOR_GOAL} x the floor; peak memory <= output +"
              f" input + {MEMORY_SLACK >> 20} MB; a PNG no larger than Pillow's (1 %).")


if __name__ == "__main__":
    main()
