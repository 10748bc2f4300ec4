#!/usr/bin/env python3
"""The browser edition against the native programs, in headless Chromium.

Usage: web_test.py SITE_URL NATIVE_BIN LOOKIT_BIN SAMPLES_DIR

SITE_URL is the served build/web/ folder; NATIVE_BIN the native build's bin/ folder; LOOKIT_BIN
holds a native lookit that draws text with the built-in bitmap font as the browser's does (the
native build's own when it has no FreeType); SAMPLES_DIR holds the three sample pictures. Every program runs with its key script in
the page and natively with PCXKIT_DISPLAY=headless: the screens must agree pixel for pixel and
the drive's files byte for byte. Then the converter, the drive's upload, download and reset,
and a program worked from the keyboard in real time.

Exit status: 0 all passed, 1 a failure, 77 when Chromium, its driver or Selenium is missing.
"""
import base64
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

SKIP = 77
RUN_TIMEOUT = 60
SAMPLES = ("COLOR256.PCX", "COLOR16.PCX", "THECOVER.PCX")
LOOKIT_KEYS = 'enter alt+f o "thecover.pcx" enter alt+v i alt+f x'
# Where Lookit's File menu and its Exit item are on the default 1024 x 768 desktop.
LOOKIT_FILE_MENU = (215, 176)
LOOKIT_EXIT_ITEM = (225, 222)

try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError as missing:
    print(f"skipped: {missing} (make deps installs python3-selenium and python3-pil)")
    sys.exit(SKIP)


def find_tool(env, *names):
    if os.environ.get(env):
        return os.environ[env]
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def start_browser(profile):
    chromium = find_tool("CHROMIUM", "chromium", "chromium-browser")
    driver = find_tool("CHROMEDRIVER", "chromedriver")
    if not chromium or not driver:
        print("skipped: chromium or chromedriver is not installed")
        sys.exit(SKIP)
    options = Options()
    options.binary_location = chromium
    for arg in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--window-size=1280,900"):
        options.add_argument(arg)
    # Chromium's sandbox cannot start as root; anyone else keeps it.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(driver), options=options)


def pixels(png_bytes):
    picture = Image.open(io.BytesIO(png_bytes)).convert("RGB")
    return picture.size, picture.tobytes()


# The height of one line of the Windows layer's built-in 8 x 8 font, with its spacing.


def differing_rows(got, want):
    (width, _), a, b = got[0], got[1], want[1]
    stride = width * 3
    return [y for y in range(len(a) // stride) if a[y * stride:(y + 1) * stride] != b[y * stride:(y + 1) * stride]]


class Native:
    """A scratch folder standing for drive C:, where the native programs run one after another."""

    def __init__(self, bin_dir, samples, root):
        self.bin_dir, self.root = bin_dir, root
        self.drive = os.path.join(root, "drive")
        os.makedirs(self.drive)
        for name in SAMPLES:
            shutil.copy(os.path.join(samples, name), self.drive)
        self.count = 0

    def run(self, program, settings, keys):
        self.count += 1
        shots = os.path.join(self.root, f"shots{self.count}")
        env = dict(os.environ, PCXKIT_DISPLAY="headless", PCXKIT_SHOTS=shots)
        for name, value in settings.items():
            env["PCXKIT_" + name.upper()] = value
        if keys is not None:
            env["PCXKIT_KEYS"] = keys
        done = subprocess.run([os.path.join(self.bin_dir, program)], cwd=self.drive, env=env,
                              capture_output=True, timeout=RUN_TIMEOUT)
        names = sorted(n for n in os.listdir(shots) if n != "exit.png") if os.path.isdir(shots) else []
        if os.path.exists(os.path.join(shots, "exit.png")):
            names.append("exit.png")
        screens = [pixels(open(os.path.join(shots, n), "rb").read()) for n in names]
        return done.returncode, screens, self.files(), done.stderr.decode(errors="replace")

    def files(self):
        found = {}
        for folder, _, names in os.walk(self.drive):
            for name in names:
                path = os.path.join(folder, name)
                found[os.path.relpath(path, self.drive).replace(os.sep, "/")] = open(path, "rb").read()
        return found


class Page:
    def __init__(self, browser, site):
        self.browser, self.site = browser, site

    def open(self, page, query):
        self.browser.get(self.site + page + "?" + urllib.parse.urlencode(query, quote_via=urllib.parse.quote))

    def wait_for(self, script, what, timeout=RUN_TIMEOUT):
        end = time.time() + timeout
        while time.time() < end:
            value = self.browser.execute_script(script)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}")

    def run(self, program, settings, keys, reset):
        query = {"program": program, "shots": "1", **settings}
        if keys is not None:
            query["keys"] = keys
        if reset:
            query["reset"] = "1"
        self.open("run.html", query)
        title = self.wait_for("return document.title.startsWith('exit') && document.title",
                              f"{program} to end")
        code = int(title.split()[1])
        urls = self.browser.execute_script("return window.pcxkit.shots")
        screens = [pixels(base64.b64decode(u.split(",", 1)[1])) for u in urls]
        drive = {k: base64.b64decode(v) for k, v in
                 self.browser.execute_script("return window.pcxkit.drive()").items()}
        log = self.browser.execute_script("return document.getElementById('log').textContent")
        return code, screens, drive, log


# Runs in a row share a drive, as the programs share a directory natively.
SEQUENCES = [
    ("vesacopy, then vesashow", [("vesacopy", {}, "enter"), ("vesashow", {}, "enter")]),
    ("vgacopy, then vgashow", [("vgacopy", {}, "enter"), ("vgashow", {}, "enter")]),
    ("egacopy, then egashow", [("egacopy", {}, "enter"), ("egashow", {}, "enter")]),
    ("vesainfo", [("vesainfo", {}, "enter enter enter")]),
    ("vesainfo without VESA", [("vesainfo", {"adapter": "vga"}, "enter enter")]),
    ("vesacopy through the swap file", [("vesacopy", {"heap": "100000"}, "enter")]),
    ("vesacopy with no room anywhere",
     [("vesacopy", {"heap": "100000", "disk_free": "1000"}, "enter")]),
    ("vesacopy with two VESA modes", [("vesacopy", {"vesa_modes": "100,101"}, "enter")]),
    ("vgacopy on an EGA", [("vgacopy", {"adapter": "ega"}, "enter")]),
    ("paldemo", [("paldemo", {"adapter": "vga", "display": "headless"}, None)]),
    ("a key script used up", [("vgacopy", {}, "")]),
    ("a bad setting", [("vgacopy", {"adapter": "cga"}, "enter")]),
    ("vgacopy in real time", [("vgacopy", {"speed": "real"}, "enter")]),
    ("lookit opens and zooms", [("lookit", {}, LOOKIT_KEYS)]),
    ("lookit on a small desktop", [("lookit", {"screen": "800x600"}, LOOKIT_KEYS)]),
]


def check_sequence(page, native_bin, lookit_bin, samples, scratch, name, runs):
    native = Native(native_bin, samples, tempfile.mkdtemp(dir=scratch))
    for i, (program, settings, keys) in enumerate(runs):
        native.bin_dir = lookit_bin if program == "lookit" else native_bin
        want_code, want_screens, want_files, stderr = native.run(program, settings, keys)
        code, screens, files, log = page.run(program, settings, keys, reset=(i == 0))
        where = f"{name}: {program}"
        assert code == want_code, f"{where}: exit {code}, natively {want_code}"
        if want_code == 3:
            assert "key script exhausted" in log, f"{where}: the page does not say why it ended"
        assert len(screens) == len(want_screens), \
            f"{where}: {len(screens)} screens, natively {len(want_screens)}"
        for n, (got, want) in enumerate(zip(screens, want_screens), 1):
            assert got[0] == want[0], f"{where}: screen {n} is {got[0]}, natively {want[0]}"
            rows = differing_rows(got, want)
            assert not rows, \
                f"{where}: screen {n} differs from the native one in rows {rows[0]} to {rows[-1]}"
        assert sorted(files) == sorted(want_files), \
            f"{where}: drive holds {sorted(files)}, natively {sorted(want_files)}"
        for f in files:
            assert files[f] == want_files[f], f"{where}: {f} differs from the native file"


def convert_in_page(page, name, data, options=None, notes=None):
    """The converter's error (or None) and outputs; the notes it gave go into `notes`."""
    result = page.browser.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "window.pcxconv.convertBase64(arguments[0], arguments[1], arguments[2]).then(done,"
        " e => done({error: String(e.message || e)}));", name, base64.b64encode(data).decode(),
        options or {})
    if "error" in result:
        return result["error"], []
    if notes is not None:
        notes.extend(result["notes"])
    return None, [(o["name"], base64.b64decode(o["data"])) for o in result["outputs"]]


def native_png(native_bin, scratch, pcx_bytes, *options):
    """The pcx tool's own picture of a PCX file, as pixels."""
    src, out = os.path.join(scratch, "in.pcx"), os.path.join(scratch, "out.png")
    open(src, "wb").write(pcx_bytes)
    done = subprocess.run([os.path.join(native_bin, "pcx"), "topng", *options, src, out],
                          capture_output=True)
    assert done.returncode == 0, f"pcx topng: {done.stderr.decode(errors='replace')}"
    return pixels(open(out, "rb").read())


def check_converter(page, native_bin, samples, scratch):
    """PCX and DCX in, PNGs with the pcx tool's pixels out; PNG in, a PCX showing the same out."""
    page.open("convert.html", {})
    page.wait_for("return window.pcxconv && window.pcxconv.ready", "the converter to load")
    pictures = {n: open(os.path.join(samples, n), "rb").read() for n in SAMPLES}
    for name, data in pictures.items():
        error, outputs = convert_in_page(page, name, data)
        assert error is None, f"converter on {name}: {error}"
        assert [o[0] for o in outputs] == [name[:-4] + ".png"], f"converter named {outputs[0][0]}"
        got = pixels(outputs[0][1])
        assert got == native_png(native_bin, scratch, data), \
            f"converter on {name}: the PNG differs from pcx topng's"
        error, back = convert_in_page(page, outputs[0][0], outputs[0][1])
        assert error is None, f"converter back to PCX from {name}: {error}"
        assert back[0][0] == name[:-4] + ".pcx", f"converter named {back[0][0]}"
        assert native_png(native_bin, scratch, back[0][1]) == got, \
            f"converter: {name} through PNG and back changed its pixels"
    # A DCX of two pages: the magic number, two offsets and the end of the list, then the pages.
    first, second = pictures["COLOR16.PCX"], pictures["THECOVER.PCX"]
    table = 4 + 4 * 3
    dcx = (0x3ADE68B1).to_bytes(4, "little") + table.to_bytes(4, "little") + \
        (table + len(first)).to_bytes(4, "little") + bytes(4) + first + second
    error, outputs = convert_in_page(page, "TWO.DCX", dcx)
    assert error is None, f"converter on a DCX: {error}"
    assert [o[0] for o in outputs] == ["TWO-1.png", "TWO-2.png"], f"DCX pages: {outputs}"
    assert pixels(outputs[1][1]) == native_png(native_bin, scratch, second), "DCX page 2 differs"
    for name, data, why in (("BROKEN.PCX", b"not a picture at all", "PCX"),
                            ("SHORT.PCX", pictures["COLOR256.PCX"][:5000], "end")):
        error, _ = convert_in_page(page, name, data)
        assert error and why in error, f"converter on {name}: {error!r}"
    # The damaged one converted with the salvage option: the pixels pcx topng --salvage makes,
    # and a note of what was missing.
    short = pictures["COLOR256.PCX"][:5000]
    error, _ = convert_in_page(page, "SHORT.PCX", short)
    assert "damaged files hold" in error, f"converter offered no salvage: {error!r}"
    notes = []
    error, salvaged = convert_in_page(page, "SHORT.PCX", short, {"salvage": True}, notes)
    assert error is None, f"converter salvaging SHORT.PCX: {error}"
    assert pixels(salvaged[0][1]) == native_png(native_bin, scratch, short, "--salvage"), \
        "converter: the salvaged PNG differs from pcx topng --salvage's"
    assert len(notes) == 1 and notes[0].startswith("salvaged: the picture data end in row"), \
        f"converter's salvage notes: {notes}"
    # More than 256 colours make a 24-bit picture, black and white a monochrome one, each read
    # back by the converter as the pcx tool reads it.
    many = Image.new("RGB", (300, 2))
    many.putdata([(x % 256, x // 2, 7 + y) for y in range(2) for x in range(300)])
    mono = Image.new("1", (37, 5))
    mono.putdata([(x * y) % 3 == 0 for y in range(5) for x in range(37)])
    for name, picture, bits, planes in (("MANY.png", many, 8, 3), ("MONO.png", mono, 1, 1)):
        buffer = io.BytesIO()
        picture.save(buffer, "PNG")
        error, made = convert_in_page(page, name, buffer.getvalue())
        assert error is None, f"converter on {name}: {error}"
        pcx = made[0][1]
        assert (pcx[3], pcx[65]) == (bits, planes), \
            f"converter made {name} {pcx[3]} bits x {pcx[65]} planes, not {bits} x {planes}"
        want = pixels(buffer.getvalue())
        assert native_png(native_bin, scratch, pcx) == want, f"converter: {name} as PCX differs"
        error, again = convert_in_page(page, name[:-4] + ".PCX", pcx)
        assert error is None, f"converter on its own {name[:-4]}.PCX: {error}"
        assert pixels(again[0][1]) == want, f"converter: {name[:-4]}.PCX back to PNG differs"


def drive_listing(page):
    return page.browser.execute_script("return Object.keys(window.pcxkit.drive()).sort()")


def check_drive(page, samples, scratch):
    """A visitor's file goes onto their drive, downloads intact and survives a reload; a scripted
    run has a drive of its own that a link may reset; the reset button empties the visitor's."""
    mine = os.path.join(scratch, "MINE.PCX")
    shutil.copy(os.path.join(samples, "COLOR16.PCX"), mine)
    running = "return window.pcxkit && window.pcxkit.running"
    page.open("run.html", {"program": "lookit"})
    page.wait_for(running, "lookit to start")
    chooser = page.browser.find_element(By.ID, "drive-add")
    page.browser.execute_script("arguments[0].hidden = false;", chooser)
    chooser.send_keys(mine)
    page.wait_for("return [...document.querySelectorAll('#drive-files a')]"
                  ".some(a => a.textContent == 'MINE.PCX')", "the upload to show on the drive")
    downloaded = page.browser.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "const a = [...document.querySelectorAll('#drive-files a')]"
        ".find(a => a.textContent == 'MINE.PCX');"
        "fetch(a.href).then(r => r.arrayBuffer()).then(b => {"
        " let s = ''; for (const c of new Uint8Array(b)) s += String.fromCharCode(c); done(btoa(s)); });")
    assert base64.b64decode(downloaded) == open(mine, "rb").read(), "download differs from upload"
    page.open("run.html", {"program": "lookit"})
    page.wait_for(running, "lookit to start again")
    assert "MINE.PCX" in drive_listing(page), "the uploaded file is gone after a reload"
    _, _, files, _ = page.run("vgashow", {}, "enter", reset=True)
    assert "MINE.PCX" not in files, "a scripted run sees the visitor's drive"
    page.open("run.html", {"program": "lookit", "reset": "1"})
    page.wait_for(running, "lookit to start with reset=1 in the address")
    assert "MINE.PCX" in drive_listing(page), "reset=1 in an address emptied the visitor's drive"
    page.browser.find_element(By.ID, "drive-reset").click()
    page.wait_for(running + " && !('MINE.PCX' in window.pcxkit.drive())", "the reset drive")
    assert drive_listing(page) == sorted(SAMPLES), f"after a reset the drive holds {drive_listing(page)}"


def check_unknown_name(page):
    """Only the machine's settings reach the program's environment from the address."""
    code, _, _, log = page.run("vgacopy", {"path": "/", "keys_file": "x"}, "enter", reset=True)
    assert code == 0, f"vgacopy with unknown names in the address: exit {code}"
    assert "'path' is not a setting" in log and "'keys_file' is not a setting" in log, \
        f"the page does not say what it left out: {log!r}"


def check_typing(page):
    """Without a key script the program waits for the visitor's keys in real time."""
    page.open("run.html", {"program": "vgacopy"})
    page.wait_for("return window.pcxkit.running", "vgacopy to start")
    time.sleep(0.5)
    page.browser.find_element(By.ID, "screen").send_keys(Keys.ENTER)
    title = page.wait_for("return document.title.startsWith('exit') && document.title",
                          "vgacopy to end after Enter")
    assert title == "exit 0", f"vgacopy typed at: {title}"
    page.open("run.html", {"program": "lookit"})
    page.wait_for("return window.pcxkit.running", "lookit to start")
    screen = page.browser.find_element(By.ID, "screen")
    time.sleep(0.5)
    screen.send_keys(Keys.ENTER)
    for step in ((Keys.ALT, "f"), "o", "thecover.pcx", Keys.ENTER, (Keys.ALT, "f"), "x"):
        time.sleep(0.3)
        if isinstance(step, tuple):
            ActionChains(page.browser).key_down(step[0]).send_keys(step[1]).key_up(step[0]).perform()
        else:
            screen.send_keys(step)
    title = page.wait_for("return document.title.startsWith('exit') && document.title",
                          "lookit to end after File, Exit")
    assert title == "exit 0", f"lookit worked from the keyboard: {title}"


def click_screen(page, x, y):
    """Clicks the emulated screen's pixel x, y wherever the canvas is shown and however large."""
    screen = page.browser.find_element(By.ID, "screen")
    box = page.browser.execute_script(
        "const r = arguments[0].getBoundingClientRect();"
        "return [r.width, r.height, window.pcxkit.screen.width, window.pcxkit.screen.height];",
        screen)
    css_x = (x + 0.5) * box[0] / box[2] - box[0] / 2
    css_y = (y + 0.5) * box[1] / box[3] - box[1] / 2
    ActionChains(page.browser).move_to_element_with_offset(screen, css_x, css_y).click().perform()


def check_mouse(page):
    """Lookit's menus answer the mouse: File, then Exit, ends it."""
    page.open("run.html", {"program": "lookit"})
    page.wait_for("return window.pcxkit.running", "lookit to start")
    screen = page.browser.find_element(By.ID, "screen")
    time.sleep(0.5)
    screen.send_keys(Keys.ENTER)  # the About box
    time.sleep(0.5)
    click_screen(page, *LOOKIT_FILE_MENU)
    time.sleep(0.5)
    click_screen(page, *LOOKIT_EXIT_ITEM)
    title = page.wait_for("return document.title.startsWith('exit') && document.title",
                          "lookit to end after File, Exit clicked")
    assert title == "exit 0", f"lookit worked with the mouse: {title}"


def shown_picture(page, query):
    """The emulated screen's size, and the canvas's: its pixels and its size on the page."""
    page.open("run.html", query)
    page.wait_for("return window.pcxkit.running && window.pcxkit.screen.width", "a first picture")
    time.sleep(0.3)
    return page.browser.execute_script(
        "const c = document.getElementById('screen'), r = c.getBoundingClientRect();"
        "const s = document.getElementById('stage').getBoundingClientRect();"
        "return {screen: [window.pcxkit.screen.width, window.pcxkit.screen.height],"
        " pixels: [c.width, c.height], shown: [r.width, r.height], room: s.width,"
        " ratio: window.devicePixelRatio};")


def check_picture_shape(page):
    """The picture takes the shape its monitor gave it, as in a window, unless told otherwise;
    one larger than the page's room is shrunk to fit, shape kept, by the program's own filter."""
    for query, shape in (({"program": "vgacopy"}, 4 / 3),
                         ({"program": "vgacopy", "aspect": "square"}, 640 / 400)):
        got = shown_picture(page, query)
        assert got["screen"] == [640, 400], f"{query}: the prompt's screen is {got['screen']}"
        w, h = got["shown"]
        assert abs(w / h - shape) < 0.01, f"{query}: shown {w} x {h}, not {shape:.3f} : 1"
    got = shown_picture(page, {"program": "lookit"})
    w, h = got["shown"]
    assert got["screen"] == [1024, 768] and w <= got["room"] < 1024, \
        f"lookit's desktop is not shrunk into the room: {got}"
    assert abs(w / h - 4 / 3) < 0.01, f"lookit's desktop shown {w} x {h}"
    assert got["pixels"] == [round(w * got["ratio"]), round(h * got["ratio"])], \
        f"lookit's desktop is scaled by the browser, not filtered: {got}"


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    site = sys.argv[1]
    native_bin, lookit_bin, samples = (os.path.abspath(p) for p in sys.argv[2:])
    site = site.rstrip("/") + "/"
    scratch = tempfile.mkdtemp(prefix="pcxkit-web-")
    browser = start_browser(os.path.join(scratch, "profile"))
    failures = []
    try:
        page = Page(browser, site)
        checks = [(name, lambda n=name, r=runs: check_sequence(
            page, native_bin, lookit_bin, samples, scratch, n, r)) for name, runs in SEQUENCES]
        checks += [("converter", lambda: check_converter(page, native_bin, samples, scratch)),
                   ("drive upload, download and reset", lambda: check_drive(page, samples, scratch)),
                   ("unknown names in the address", lambda: check_unknown_name(page)),
                   ("the picture's shape", lambda: check_picture_shape(page)),
                   ("typing at a program", lambda: check_typing(page)),
                   ("the mouse in lookit", lambda: check_mouse(page))]
        for name, check in checks:
            try:
                check()
                print(f"ok   {name}")
            except Exception as error:  # one failed check must not hide the others
                failures.append(name)
                print(f"FAIL {name}: {error}")
                if not isinstance(error, AssertionError):
                    traceback.print_exc()
    finally:
        browser.quit()
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{len(checks) - len(failures)} of {len(checks)} browser checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
