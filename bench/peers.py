"""Times `pcx topnm`, `pcx topng`, `pcx frompng` and a batch against netpbm, ImageMagick and Pillow.

Each command runs as its own process; the median of several runs is quoted, with the peak
resident memory of the process, measured by GNU time (/usr/bin/time -f %M) as the launcher. Python
cannot measure that itself: a child it starts inherits the Python process's pages until exec, and
Linux keeps that high-water mark in the child's ru_maxrss, so every program would show Python's
size. The pictures are made here: 4096 x 4096 with 256
colours (photographic and flat content) and with 16 colours in four planes; the batch is 1000
small pictures (64 x 64, 256 colours) converted to PNG by one `pcx topng -o DIR` against a shell
loop that starts a peer once a picture.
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
    from PIL import Image
except ImportError:  # pragma: no cover - the script says what to install
    sys.exit("bench/peers needs Pillow for Debian's python3: make deps")

SIZE = 4096


def make_pictures(work, pcx):
    """Indexed PNGs of the three contents, and the PCX files made from them by pcx frompng."""
    pictures = {}
    # Photographic: smooth interference of a few waves plus fine grain, quantised to 256 levels
    # of a colour ramp, so that runs are short as in a scanned photograph.
    photo = Image.effect_mandelbrot((SIZE, SIZE), (-2.2, -1.6, 1.0, 1.6), 255)
    noise = Image.effect_noise((SIZE, SIZE), 40)
    photo = Image.blend(photo, noise, 0.35).convert("L")
    palette = []
    for i in range(256):
        t = i / 255
        palette += [int(255 * t), int(255 * (0.5 + 0.5 * math.sin(6.3 * t))), int(255 * (1 - t))]
    p = photo.convert("P")
    p.putpalette(palette)
    pictures["256 photographic"] = p
    # Flat: large blocks of few colours, long runs.
    flat = Image.new("P", (SIZE, SIZE))
    flat.putpalette(palette)
    for y in range(0, SIZE, 64):
        for x in range(0, SIZE, 64):
            c = ((x // 64) * 7 + (y // 64) * 13) % 256
            flat.paste(c, (x, y, x + 64, y + 64))
    pictures["256 flat"] = flat
    # 16 colours in four planes.
    sixteen = photo.point(lambda v: v >> 4).convert("P")
    sixteen.putpalette(sum(([i * 17, 255 - i * 17, (i * 40) % 256] for i in range(16)), []))
    pictures["16 colours, 4 planes"] = sixteen

    files = {}
    for name, image in pictures.items():
        stem = os.path.join(work, name.split()[0] + "-" + name.split()[1].strip(","))
        png = stem + ".png"
        image.save(png, optimize=False)
        out = stem + ".pcx"
        subprocess.run([pcx, "frompng", png, out], check=True)
        ppm = stem + ".ppm"
        image.convert("RGB").save(ppm)
        files[name] = (png, out, ppm)
    return files


GNU_TIME = "/usr/bin/time"

# What each of our rows is held to: its time as a share of a peer's (netpbm's for decoding, the
# fastest peer's otherwise), and for single conversions peak memory under the output's size plus
# 16 MB; a PNG may be no larger than Pillow's.
TIME_GOALS = {"decode": (1 / 8, "netpbm pcxtoppm"), "to PNG": (1 / 4, None),
              "encode": (1 / 4, None), "batch to PNG": (1 / 8, None)}
MEMORY_SLACK = 16 * 2**20


def verdict(task, ours, results):
    """'met', or what of the goals the row missed."""
    share, against = TIME_GOALS[task]
    peers = {label: r for label, r in results[1:] if r}
    reference = peers.get(against) if against else min(peers.values(), default=None,
                                                         key=lambda r: r[0])
    if reference is None:
        return ""
    missed = []
    ratio = ours[0] / reference[0]
    if ratio > share:
        missed.append(f"time {ratio:.3f} > {share:g}" + (" of netpbm" if against else ""))
    if task != "batch to PNG" and ours[1] > ours[2] + MEMORY_SLACK:
        missed.append(f"memory {(ours[1] - ours[2]) / 2**20:.1f} MB over the output")
    pillow = peers.get("Pillow")
    if task == "to PNG" and pillow and ours[2] > pillow[2]:
        missed.append("PNG larger than Pillow's")
    return "missed: " + ", ".join(missed) if missed else "met"


def measure(command, output, runs, work, replace):
    """Median seconds and the largest peak resident bytes over the runs, or None on failure.

    Every command, ours and the peers', is started through the same small launcher, so the time
    of starting it is the same on every row. Each run writes a new file: the previous run's
    output is removed before the clock starts, so no row includes deleting 48 MB of an earlier
    result (which costs a program that truncates its output and one that renames a finished
    file over it differently, and is not part of converting a picture). With `replace`, each
    run writes over the output the run before it left, and pays for that."""
    times, peaks = [], []
    report = os.path.join(work, "peak-kb")
    for _ in range(runs):
        if not replace and os.path.exists(output):
            os.remove(output)
        # Earlier runs' outputs are written back now rather than during the timed run.
        os.sync()
        start = time.perf_counter()
        proc = subprocess.run([GNU_TIME, "-f", "%M", "-o", report] + command,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        if proc.returncode != 0:
            return None
        with open(report) as f:
            kilobytes = int(f.read().split()[-1])
        times.append(elapsed)
        peaks.append(kilobytes * 1024)
    return statistics.median(times), max(peaks), output_size(output)


def output_size(output):
    """Bytes of a file, or of every file in a folder."""
    if os.path.isdir(output):
        return sum(os.path.getsize(os.path.join(output, f)) for f in os.listdir(output))
    return os.path.getsize(output) if os.path.exists(output) else 0


BATCH = 1000
BATCH_SIZE = 64


def write_floor(work, runs):
    """Median ms that writing a 4096 x 4096 PPM's bytes into a new file takes by itself, in 256 KB
    writes after claiming the space, as the fastest decoder writes: the least any decoder's row
    can take on this disk, before starting a process."""
    size = SIZE * SIZE * 3
    piece = bytes(256 * 1024)
    path = os.path.join(work, "floor.bin")
    times = []
    for _ in range(runs):
        if os.path.exists(path):
            os.remove(path)
        os.sync()
        start = time.perf_counter()
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        try:
            os.posix_fallocate(fd, 0, size)
            for offset in range(0, size, len(piece)):
                os.pwrite(fd, piece, offset)
        finally:
            os.close(fd)
        times.append(time.perf_counter() - start)
    os.remove(path)
    return statistics.median(times) * 1000


def launch_ms(work, runs):
    """Median ms of starting a program that does nothing through the launcher every row uses."""
    return measure(["/bin/true"], os.path.join(work, "none"), runs, work, True)[0] * 1000


def batch_rows(work, pcx, have, runs):
    """One pcx topng -o DIR over 1000 small pictures against a shell loop over each peer."""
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
    listing = os.path.join(work, "batch-pcx.list")
    with open(listing, "w") as f:
        f.write("\n".join(inputs) + "\n")
    loop = f"mkdir -p '{out}'; while read f; do b=$(basename \"$f\" .pcx); %s; done < '{listing}'"
    commands = [("pcx topng -o DIR", ["sh", "-c", f"mkdir -p '{out}'; '{pcx}' topng -o '{out}' "
                                      + " ".join(f"'{i}'" for i in inputs)])]
    if have["pcxtoppm"] and have["pnmtopng"]:
        commands.append(("loop: pcxtoppm | pnmtopng",
                         ["sh", "-c", loop % f"pcxtoppm \"$f\" | pnmtopng > '{out}'/$b.png"]))
    if have["convert"]:
        commands.append(("loop: ImageMagick convert",
                         ["sh", "-c", loop % f"convert \"$f\" '{out}'/$b.png"]))
    results = []
    for label, cmd in commands:
        shutil.rmtree(out, ignore_errors=True)
        # The loops start a thousand processes each; one run of a peer's loop is enough.
        results.append((label, measure(cmd, out, runs if label.startswith("pcx") else 1, work,
                                       True)))
    peers = [r for _, r in results[1:] if r]
    fastest = min((r[0] for r in peers), default=None)
    rows = []
    for label, r in results:
        if r is None:
            rows.append((f"{BATCH} x {BATCH_SIZE}x{BATCH_SIZE}", "batch to PNG", label, "failed",
                         "", "", "", ""))
            continue
        ratio = f"{r[0] / fastest:.3f}" if fastest else ""
        goal = verdict("batch to PNG", r, results) if label.startswith("pcx") else ""
        rows.append((f"{BATCH} x {BATCH_SIZE}x{BATCH_SIZE}", "batch to PNG", label,
                     f"{r[0] * 1000:.0f}", f"{r[1] / 2**20:.1f}", ratio, f"{r[2] / 2**20:.2f}",
                     goal))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default="build")
    parser.add_argument("--replace", action="store_true",
                        help="let each run write over the output the run before it left")
    args = parser.parse_args()
    pcx = os.path.abspath(os.path.join(args.build, "bin", "pcx"))
    if not os.access(pcx, os.X_OK):
        sys.exit(f"{pcx} is missing: run make first")
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"{GNU_TIME} (GNU time) is missing; it measures peak memory: make deps")
    have = {tool: shutil.which(tool) for tool in ("pcxtoppm", "ppmtopcx", "pnmtopng", "convert")}

    with tempfile.TemporaryDirectory(prefix="pcxkit-peers-") as work:
        files = make_pictures(work, pcx)
        out = os.path.join(work, "out")
        pillow = ("from PIL import Image; import sys; "
                  "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2], 'PPM')")
        pillow_png = ("from PIL import Image; import sys; "
                      "Image.open(sys.argv[1]).save(sys.argv[2], 'PNG')")
        rows = []
        sizes = []
        for name, (png, pcxfile, ppm) in files.items():
            decoders = [("pcx topnm", [pcx, "topnm", pcxfile, out + ".ppm"])]
            if have["pcxtoppm"]:
                decoders.append(("netpbm pcxtoppm", ["sh", "-c", f"pcxtoppm '{pcxfile}' > '{out}.ppm'"]))
            if have["convert"]:
                decoders.append(("ImageMagick convert", ["convert", pcxfile, "ppm:" + out + ".ppm"]))
            decoders.append(("Pillow", ["/usr/bin/python3", "-c", pillow, pcxfile, out + ".ppm"]))
            to_png = [("pcx topng", [pcx, "topng", pcxfile, out + ".png"])]
            if have["pcxtoppm"] and have["pnmtopng"]:
                to_png.append(("netpbm pcxtoppm | pnmtopng",
                               ["sh", "-c", f"pcxtoppm '{pcxfile}' | pnmtopng > '{out}.png'"]))
            if have["convert"]:
                to_png.append(("ImageMagick convert", ["convert", pcxfile, "png:" + out + ".png"]))
            to_png.append(("Pillow", ["/usr/bin/python3", "-c", pillow_png, pcxfile, out + ".png"]))
            encoders = [("pcx frompng", [pcx, "frompng", png, out + ".pcx"])]
            if have["ppmtopcx"]:
                encoders.append(("netpbm ppmtopcx", ["sh", "-c", f"ppmtopcx '{ppm}' > '{out}.pcx'"]))
            if have["convert"]:
                encoders.append(("ImageMagick convert", ["convert", png, out + ".pcx"]))
            for task, commands, target in (("decode", decoders, out + ".ppm"),
                                           ("to PNG", to_png, out + ".png"),
                                           ("encode", encoders, out + ".pcx")):
                results = [(label, measure(cmd, target, args.runs, work, args.replace))
                           for label, cmd in commands]
                ours = results[0][1]
                peers = [r for label, r in results[1:] if r]
                fastest = min((r[0] for r in peers), default=None)
                for label, r in results:
                    if r is None:
                        rows.append((name, task, label, "failed", "", "", "", ""))
                        continue
                    ratio = f"{r[0] / fastest:.2f}" if fastest else ""
                    goal = verdict(task, r, results) if r is ours else ""
                    rows.append((name, task, label, f"{r[0] * 1000:.0f}", f"{r[1] / 2**20:.1f}", ratio,
                                 f"{r[2] / 2**20:.2f}", goal))
        rows += batch_rows(work, pcx, have, args.runs)
        header = ("picture", "task", "program", "median ms", "peak MB", "time / fastest peer",
                  "output MB", "goal")
        widths = [max(len(str(x)) for x in col) for col in zip(header, *rows)]
        line = lambda r: " | ".join(str(c).ljust(w) for c, w in zip(r, widths))
        print(line(header).rstrip())
        print("-|-".join("-" * w for w in widths))
        for r in rows:
            print(line(r).rstrip())
        print("\nPeak MB: the largest resident set of the process (or, for a shell pipeline, of its"
              " largest program), from GNU time's %M.")
        print("Every run writes over the previous run's output." if args.replace else
              "Every run writes a new output file; the previous run's is removed before timing.")
        print(f"Writing the 48 MB of a decoded picture into a new file here takes"
              f" {write_floor(work, args.runs):.0f} ms by itself, and starting a program through"
              f" the launcher {launch_ms(work, args.runs):.1f} ms: no decoder's row can take less"
              " than both together.")
        print(f"Output of pcx topnm for a 4096 x 4096 picture: {SIZE * SIZE * 3 / 2**20:.0f} MB."
              " Goals: peak memory under the output's size plus 16 MB; topnm at most 1/8 of"
              " netpbm's time, topng 1/4 of the fastest peer's with output no larger than"
              " Pillow's, frompng 1/4 of the fastest encoder's, the batch 1/8 of the fastest loop; the"
              " goal column says which of them each of our rows met.")


if __name__ == "__main__":
    main()
