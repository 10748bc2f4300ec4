#!/usr/bin/env python3
"""The browser edition against the native programs, in headless Chromium.

Usage: web_test.py SITE_URL NATIVE_BIN LOOKIT_BIN SAMPLES_DIR SITE_DIR

SITE_URL is the served build/web/ folder; NATIVE_BIN the native build's bin/ folder; LOOKIT_BIN
holds a native lookit that draws text with the built-in bitmap font as the browser's does (the
native build's own when it has no FreeType); SAMPLES_DIR holds the three sample pictures; SITE_DIR
is the site's folder, served anew for the offline check. Every program runs with its key script in
the page and natively with PCXKIT_DISPLAY=headless: the screens must agree pixel for pixel and
the drive's files byte for byte. Then the converter, the drive's upload, download and reset,
and a program worked from the keyboard in real time.

Exit status: 0 all passed, 1 a failure, 77 when Chromium, its driver or Selenium is missing.
"""
import base64
import gzip
import io
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse
import urllib.request
import zlib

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
    for arg in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--window-size=" + os.environ.get("PCXKIT_WINDOW_SIZE", "1280,900")):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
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

    def wait_for_exit(self, what, timeout=RUN_TIMEOUT):
        """The exit status of a run the visitor drives, once it ended."""
        return self.wait_for("const c = window.pcxkit && window.pcxkit.exitCode;"
                             " return c === null || c === undefined ? null : [c]", what, timeout)[0]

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
        log = self.browser.execute_script(
            "return document.getElementById('log').textContent +"
            " document.getElementById('program-log').textContent")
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
        "a.dispatchEvent(new Event('focus'));"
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
    assert page.browser.title == "VGACOPY · pcxkit", f"the title while it runs: {page.browser.title}"
    page.browser.find_element(By.ID, "screen").send_keys(Keys.ENTER)
    code = page.wait_for_exit("vgacopy to end after Enter")
    assert code == 0, f"vgacopy typed at: exit {code}"
    assert page.browser.title == "VGACOPY ended · pcxkit", f"the title after it: {page.browser.title}"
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
    code = page.wait_for_exit("lookit to end after File, Exit")
    assert code == 0, f"lookit worked from the keyboard: exit {code}"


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
    code = page.wait_for_exit("lookit to end after File, Exit clicked")
    assert code == 0, f"lookit worked with the mouse: exit {code}"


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
        " smooth: getComputedStyle(c).imageRendering == 'auto',"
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
    # Shrinking is the canvas's: it keeps the screen's own pixels, so a pointer's move redraws
    # the rows it changed and no more, and the browser filters them down.
    got = shown_picture(page, {"program": "lookit"})
    w, h = got["shown"]
    assert got["screen"] == [1024, 768] and w <= got["room"] < 1024, \
        f"lookit's desktop is not shrunk into the room: {got}"
    assert abs(w / h - 4 / 3) < 0.01, f"lookit's desktop shown {w} x {h}"
    assert got["pixels"] == got["screen"] and got["smooth"], \
        f"lookit's shrunk desktop is not the screen's pixels filtered by the canvas: {got}"
    # What the page shows is the desktop (its teal around the window), not a canvas left blank
    # by the way frames reach the screen; "Run it again" waits for the end.
    shown = Image.open(io.BytesIO(
        page.browser.find_element("id", "screen").screenshot_as_png)).convert("RGB")
    corner = shown.getpixel((shown.width // 20, shown.height // 20))
    assert corner == (0, 128, 128), f"lookit's desktop is shown as {corner} at its corner"
    assert not page.browser.execute_script(
        "return document.getElementById('restart').getBoundingClientRect().width"), \
        "'Run it again' is shown while the program runs"


# --- The drive across tabs, links and uploads --------------------------------------------------

def visitor_drive(page):
    """The visitor's drive as a lookit run in this tab sees it, by name and bytes."""
    page.open("run.html", {"program": "lookit"})
    page.wait_for("return window.pcxkit && window.pcxkit.running", "lookit to start")
    return {k: base64.b64decode(v) for k, v in
            page.browser.execute_script("return window.pcxkit.drive()").items()}


def upload(page, *paths):
    chooser = page.browser.find_element(By.ID, "drive-add")
    page.browser.execute_script("arguments[0].hidden = false;", chooser)
    chooser.send_keys("\n".join(paths))
    page.browser.execute_script("arguments[0].hidden = true;", chooser)


def log_text(page):
    return page.browser.execute_script("return document.getElementById('log').textContent")


def reset_visitor_drive(page):
    visitor_drive(page)
    page.browser.find_element(By.ID, "drive-reset").click()
    page.wait_for("return document.getElementById('log').textContent.includes('sample pictures again')",
                  "the drive to be reset")


def check_tabs(page, samples, scratch):
    """A tab that waits while another writes a file, then stores an upload of its own, keeps the
    other's file; a file one tab deletes is gone in the others, and none deletes what it did not
    delete itself."""
    browser = page.browser
    reset_visitor_drive(page)
    first = browser.current_window_handle
    mine = os.path.join(scratch, "TABS.PCX")
    shutil.copy(os.path.join(samples, "COLOR16.PCX"), mine)
    browser.switch_to.new_window("tab")
    second = browser.current_window_handle
    page.open("run.html", {"program": "vgacopy"})
    page.wait_for("return window.pcxkit.running", "vgacopy to start in the second tab")
    time.sleep(0.3)
    browser.find_element(By.ID, "screen").send_keys(Keys.ENTER)
    assert page.wait_for_exit("vgacopy to end in the second tab") == 0, "vgacopy failed"
    browser.switch_to.window(first)
    # The first tab learns of the new file without a reload, and its upload keeps it.
    page.wait_for("return 'TEST256.PCX' in window.pcxkit.drive()",
                  "the first tab to see the second's TEST256.PCX")
    upload(page, mine)
    page.wait_for("return 'TABS.PCX' in window.pcxkit.drive()", "the upload in the first tab")
    browser.switch_to.window(second)
    browser.close()
    browser.switch_to.window(first)
    page.wait_for("return document.getElementById('log').textContent.includes('TABS.PCX added')",
                  "the upload to be stored")
    browser.switch_to.new_window("tab")
    third = browser.current_window_handle
    files = visitor_drive(page)
    assert {"TEST256.PCX", "TABS.PCX"} <= set(files), f"a new tab's drive holds {sorted(files)}"
    # A program that deletes nothing leaves what another tab added after it started.
    browser.switch_to.window(first)
    extra = os.path.join(scratch, "LATER.PCX")
    shutil.copy(os.path.join(samples, "THECOVER.PCX"), extra)
    browser.switch_to.window(third)
    upload(page, extra)
    page.wait_for("return document.getElementById('log').textContent.includes('LATER.PCX added')",
                  "the third tab's upload")
    browser.switch_to.window(first)
    page.wait_for("return 'LATER.PCX' in window.pcxkit.drive()", "the first tab to see LATER.PCX")
    browser.switch_to.window(third)
    browser.close()
    browser.switch_to.window(first)
    files = visitor_drive(page)
    assert {"TEST256.PCX", "TABS.PCX", "LATER.PCX"} <= set(files), \
        f"after both tabs wrote, the drive holds {sorted(files)}"


def check_link_drive(page, samples, scratch):
    """A link that runs a program headless, without a key script, cannot touch the visitor's
    drive: their TEST256.PCX stays theirs."""
    reset_visitor_drive(page)
    theirs = os.path.join(scratch, "TEST256.PCX")
    shutil.copy(os.path.join(samples, "THECOVER.PCX"), theirs)
    upload(page, theirs)
    page.wait_for("return document.getElementById('log').textContent.includes('TEST256.PCX added')",
                  "the visitor's TEST256.PCX")
    page.open("run.html", {"program": "vgacopy", "display": "headless"})
    page.wait_for("return document.title.startsWith('exit')", "the headless link to end")
    files = visitor_drive(page)
    assert files.get("TEST256.PCX") == open(theirs, "rb").read(), \
        "a headless link replaced the visitor's TEST256.PCX"


def check_upload_replacing(page, samples, scratch):
    """An upload says which file took the place of which: two names that are one on DOS in one
    upload, and a file already on the drive."""
    reset_visitor_drive(page)
    folder = tempfile.mkdtemp(dir=scratch)
    os.makedirs(os.path.join(folder, "b"))
    lower, upper = os.path.join(folder, "a.pcx"), os.path.join(folder, "b", "A.PCX")
    shutil.copy(os.path.join(samples, "COLOR16.PCX"), lower)
    shutil.copy(os.path.join(samples, "THECOVER.PCX"), upper)
    same = os.path.join(folder, "COLOR256.PCX")
    shutil.copy(os.path.join(samples, "COLOR16.PCX"), same)
    upload(page, lower, upper)
    page.wait_for("return document.getElementById('log').textContent.includes('same upload')",
                  "the page to say a.pcx and A.PCX are one file")
    upload(page, same)
    page.wait_for("return document.getElementById('log').textContent.includes('on the drive')",
                  "the page to say COLOR256.PCX replaced the drive's")
    log = log_text(page)
    assert "C:\\A.PCX: A.PCX replaced a.pcx of the same upload" in log, log
    assert "C:\\COLOR256.PCX: COLOR256.PCX replaced the file that was on the drive" in log, log


def check_earlier_drive(page):
    """A visitor whose files an earlier version of the page kept (one database of the whole
    folder) finds them on the drive, not the samples in their place."""
    page.browser.get(page.site + "index.html")
    page.browser.execute_cdp_cmd("Storage.clearDataForOrigin",
                                 {"origin": page.site.rstrip("/"), "storageTypes": "all"})
    page.browser.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const open = indexedDB.open("/c", 21);
        open.onupgradeneeded = () => open.result.createObjectStore("FILE_DATA");
        open.onsuccess = () => {
          const tx = open.result.transaction("FILE_DATA", "readwrite");
          const store = tx.objectStore("FILE_DATA");
          store.put({timestamp: new Date(), mode: 0o40777}, "/c");
          store.put({timestamp: new Date(), mode: 0o100666, contents: new Uint8Array([1, 2, 3])},
                    "/c/OLD.PCX");
          tx.oncomplete = () => { open.result.close(); done(true); };
        };""")
    files = visitor_drive(page)
    assert files.get("OLD.PCX") == bytes((1, 2, 3)), f"the earlier drive was not taken over: {sorted(files)}"
    reset_visitor_drive(page)  # the samples again, for the checks after this one


# --- The converter, exactly as the tool ---------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2))


def make_png(width, height, colour_type, depth, sample, interlace=False, palette=None, trns=None,
             phys=None):
    """A PNG of the given form; sample(x, y) gives a pixel's samples at the PNG's depth."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]

    def row_bytes(xs, y):
        bits = []
        for x in xs:
            for v in sample(x, y)[:channels]:
                bits.append(v)
        if depth == 16:
            return b"".join(struct.pack(">H", v) for v in bits)
        if depth == 8:
            return bytes(bits)
        out, acc, n = bytearray(), 0, 0
        for v in bits:
            acc = acc << depth | v
            n += depth
            if n == 8:
                out.append(acc)
                acc, n = 0, 0
        if n:
            out.append(acc << (8 - n))
        return bytes(out)

    raw = bytearray()
    passes = ADAM7 if interlace else ((0, 0, 1, 1),)
    for sx, sy, dx, dy in passes:
        xs = list(range(sx, width, dx))
        if not xs:
            continue
        for y in range(sy, height, dy):
            raw += b"\x01" if y % 2 else b"\x00"  # Sub on odd rows, to exercise a filter
            line = row_bytes(xs, y)
            if y % 2:
                step = max(1, channels * depth // 8)
                line = bytes((line[i] - (line[i - step] if i >= step else 0)) & 255
                             for i in range(len(line)))
            raw += line
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth,
                                                                colour_type, 0, 0, int(interlace)))
    if palette:
        out += png_chunk(b"PLTE", bytes(c for rgb in palette for c in rgb))
    if trns is not None:
        out += png_chunk(b"tRNS", trns)
    if phys:
        out += png_chunk(b"pHYs", struct.pack(">IIB", phys[0], phys[1], 1))
    return out + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b"")


def tool(native_bin, scratch, command, data, *options, out_name="out"):
    """What the pcx tool makes of `data`: its exit status, output bytes and error text."""
    folder = tempfile.mkdtemp(dir=scratch)
    src, out = os.path.join(folder, "in"), os.path.join(folder, out_name)
    open(src, "wb").write(data)
    done = subprocess.run([os.path.join(native_bin, "pcx"), command, *options, src, out],
                          capture_output=True)
    made = open(out, "rb").read() if os.path.exists(out) else None
    return done.returncode, made, done.stderr.decode(errors="replace")


def png_form(data):
    """A PNG's colour type and bit depth, from its header."""
    return data[25], data[24]


def rgba(data):
    picture = Image.open(io.BytesIO(data))
    return picture.size, picture.convert("RGBA").tobytes()


def converter_pngs():
    """PNGs of every form the converter reads, each with a reason to be there."""
    ramp = [(i * 37 % 256, i * 91 % 256, 255 - i) for i in range(200)]
    w, h = 23, 17  # odd sizes: partial bytes, every Adam7 pass partly filled
    return [
        ("alpha from 0 to 255", make_png(w, h, 6, 8, lambda x, y: (x * 11, y * 15, 200, (x + w * y) % 256))),
        ("16-bit colour with alpha", make_png(w, h, 6, 16, lambda x, y: (x * 2000, y * 3000, 40000, (x * y * 300) % 65536))),
        ("16-bit colour", make_png(w, h, 2, 16, lambda x, y: (x * 2800 + 255, y * 3500, 123 * 256 + x))),
        ("colour with a key", make_png(w, h, 2, 8, lambda x, y: (x % 3 * 9, 5, 7), trns=struct.pack(">HHH", 9, 5, 7))),
        ("a palette", make_png(w, h, 3, 8, lambda x, y: ((x * 7 + y) % 200,), palette=ramp)),
        ("a palette, interlaced", make_png(w, h, 3, 8, lambda x, y: ((x * 3 + y * 5) % 200,), interlace=True, palette=ramp)),
        ("a palette of 4 at 2 bits", make_png(w, h, 3, 2, lambda x, y: ((x + y) % 4,), palette=ramp[:4])),
        ("a palette of 16 at 4 bits", make_png(w, h, 3, 4, lambda x, y: ((x * y) % 16,), palette=ramp[:16])),
        ("a palette with alphas", make_png(w, h, 3, 8, lambda x, y: ((x + y) % 50,), palette=ramp[:50], trns=bytes(range(0, 250, 10)))),
        ("a palette with opaque alphas", make_png(w, h, 3, 8, lambda x, y: ((x + y) % 50,), palette=ramp[:50], trns=b"\xff" * 10)),
        ("black and white at 1 bit", make_png(w, h, 0, 1, lambda x, y: ((x ^ y) & 1,))),
        ("gray at 2 bits", make_png(w, h, 0, 2, lambda x, y: ((x + y) % 4,))),
        ("gray at 4 bits, interlaced", make_png(w, h, 0, 4, lambda x, y: ((x * y) % 16,), interlace=True)),
        ("gray at 8 bits with a resolution", make_png(w, h, 0, 8, lambda x, y: (x * 10 + y,), phys=(11811, 5906))),
        ("gray at 16 bits", make_png(w, h, 0, 16, lambda x, y: (x * 2500 + y * 7,))),
        ("gray with a key", make_png(w, h, 0, 8, lambda x, y: (x * 10,), trns=struct.pack(">H", 30))),
        ("gray with alpha", make_png(w, h, 4, 8, lambda x, y: (x * 10, y * 15))),
        ("colour, interlaced", make_png(w, h, 2, 8, lambda x, y: (x * 10, y * 15, (x * y) % 256), interlace=True)),
    ]


def check_converter_exact(page, native_bin, scratch):
    """PNG to PCX gives the very bytes of pcx frompng for every form of PNG; PCX to PNG gives a
    PNG of the colour type, depth and pixels of pcx topng's, and about its size."""
    page.open("convert.html", {})
    page.wait_for("return window.pcxconv && window.pcxconv.ready", "the converter to load")
    for why, png in converter_pngs():
        status, want, err = tool(native_bin, scratch, "frompng", png, out_name="out.pcx")
        assert status == 0, f"pcx frompng on {why}: {err}"
        error, made = convert_in_page(page, "IN.PNG", png)
        assert error is None, f"converter on a PNG of {why}: {error}"
        assert made[0][1] == want, f"converter on a PNG of {why}: not the bytes of pcx frompng"
        # And back: the PCX as the tool's PNG, in form and pixels.
        status, tool_png, err = tool(native_bin, scratch, "topng", want, out_name="out.png")
        assert status == 0, f"pcx topng on {why}: {err}"
        error, back = convert_in_page(page, "IN.PCX", want)
        assert error is None, f"converter on the PCX of {why}: {error}"
        assert png_form(back[0][1]) == png_form(tool_png), \
            f"converter's PNG of {why} is type/depth {png_form(back[0][1])}, the tool's {png_form(tool_png)}"
        assert rgba(back[0][1]) == rgba(tool_png), f"converter's PNG of {why} has other pixels"


def check_converter_sizes(page, native_bin, samples, scratch):
    """The samples' PNGs are indexed as the tool's and within a few per cent of their size."""
    page.open("convert.html", {})
    page.wait_for("return window.pcxconv && window.pcxconv.ready", "the converter to load")
    for name in SAMPLES:
        data = open(os.path.join(samples, name), "rb").read()
        _, tool_png, _ = tool(native_bin, scratch, "topng", data, out_name="out.png")
        _, made = convert_in_page(page, name, data)
        png = made[0][1]
        assert png_form(png) == png_form(tool_png), f"{name}: PNG form {png_form(png)}, the tool's {png_form(tool_png)}"
        assert len(png) <= len(tool_png) * 1.05, f"{name}: {len(png)} bytes, the tool's {len(tool_png)}"


def pcx_header(width, height, bits=8, planes=1, bytes_per_line=None):
    header = bytearray(128)
    header[0:4] = bytes((10, 5, 1, bits))
    struct.pack_into("<HHHH", header, 4, 0, 0, width - 1, height - 1)
    header[65] = planes
    struct.pack_into("<H", header, 66, bytes_per_line or width + width % 2)
    return bytes(header)


def check_converter_bombs(page, native_bin, scratch):
    """A DCX listing one large page many times is made a page at a time, each released before
    the next; a picture past the tool's pixel limit is refused with a sentence, salvage or not."""
    page.open("convert.html", {})
    page.wait_for("return window.pcxconv && window.pcxconv.ready", "the converter to load")
    side, pages = 1000, 40
    # One flat 256-colour page: runs of 63, then the palette.
    line = bytes((0xC0 | 63, 9)) * (side // 63) + bytes((0xC0 | side % 63, 9))
    page_bytes = pcx_header(side, side) + line * side + b"\x0c" + bytes(768)
    table = 4 + 4 * (pages + 1)
    dcx = (0x3ADE68B1).to_bytes(4, "little") + table.to_bytes(4, "little") * pages + bytes(4) + page_bytes
    result = page.browser.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "window.pcxconv.convertBase64('MANY.DCX', arguments[0], {count: true}).then("
        " r => done({n: r.outputs.length, heap: window.Module.HEAPU8.length}),"
        " e => done({error: String(e.message || e)}));", base64.b64encode(dcx).decode())
    assert "error" not in result, f"converter on a DCX of {pages} pages: {result['error']}"
    assert result["n"] == pages, f"converter made {result['n']} of {pages} pages"
    # Every page held at once would take 40 x 4 MB; one at a time, a few MB.
    assert result["heap"] < 64 << 20, f"the converter's memory grew to {result['heap']} bytes"
    # A few bytes claiming 32767 x 32767: refused as damaged, and with salvage as too large.
    # Files converted at once wait their turn: each gets its own picture, whole, however many
    # pieces its rows take.
    def flat(colour, width=1200, height=1000):
        row = bytes((0xC0 | 60, colour)) * (width // 60)
        return pcx_header(width, height) + row * height + b"\x0c" + bytes(range(256)) * 3
    pictures = [flat(9), flat(200)]
    made = page.browser.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "Promise.all(arguments[0].map((d, i) => window.pcxconv.convertBase64('P' + i + '.PCX', d)))"
        ".then(r => done(r.map(x => x.data)), e => done(String(e)));",
        [base64.b64encode(p).decode() for p in pictures])
    assert isinstance(made, list), f"converting two pictures at once: {made}"
    for n, (data, png) in enumerate(zip(pictures, made)):
        _, tool_png, _ = tool(native_bin, scratch, "topng", data, out_name="out.png")
        assert rgba(base64.b64decode(png)) == rgba(tool_png), f"picture {n + 1} of two at once differs"
    huge = pcx_header(32767, 32767, bytes_per_line=32767) + b"\xc1\x00" * 5
    for salvage, why in ((False, "the picture data end"), (True, "32767 x 32767 pixels, more than the")):
        error, _ = convert_in_page(page, "HUGE.PCX", huge, {"salvage": salvage})
        assert error and why in error, \
            f"converter on a 32767 x 32767 picture (salvage {salvage}): {error!r}"
    big_png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 9000, 9000, 8, 0, 0, 0, 0)) + \
        png_chunk(b"IDAT", zlib.compress(bytes(9001) * 9000)) + png_chunk(b"IEND", b"")
    error, _ = convert_in_page(page, "BIG.PNG", big_png)
    assert error and "9000 x 9000 pixels, more than the" in error, f"converter on a 9000 x 9000 PNG: {error!r}"
    header = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 0, 0, 0, 0))
    bad_filter = b"\x89PNG\r\n\x1a\n" + header + \
        png_chunk(b"IDAT", zlib.compress(b"\x07" + bytes(4) + (b"\x00" + bytes(4)) * 3)) + png_chunk(b"IEND", b"")
    for why, png in (("its image data cut off", make_png(40, 30, 2, 8, lambda x, y: (x, y, 3))[:-60]),
                     ("a filter that does not exist", bad_filter),
                     ("a CRC error in its header", b"\x89PNG\r\n\x1a\n" + header[:-1] + b"\x00")):
        status, _, err = tool(native_bin, scratch, "frompng", png, out_name="out.pcx")
        error, _ = convert_in_page(page, "BAD.PNG", png)
        assert status != 0, f"pcx frompng took a PNG with {why}"
        assert error and error.startswith("the PNG is damaged"), f"converter on a PNG with {why}: {error!r}"


def check_converter_page(page, samples, scratch):
    """The converter page loads without errors, and a failed file looks unlike a converted one."""
    page.browser.get_log("browser")  # what earlier pages logged
    page.open("convert.html", {})
    page.wait_for("return window.pcxconv && window.pcxconv.ready", "the converter to load")
    time.sleep(0.2)
    severe = [e["message"] for e in page.browser.get_log("browser") if e["level"] == "SEVERE"]
    assert not severe, f"the converter page logs errors: {severe}"
    bad = os.path.join(scratch, "BROKEN.PCX")
    open(bad, "wb").write(b"not a picture")
    good = os.path.join(scratch, "GOOD.PCX")
    shutil.copy(os.path.join(samples, "COLOR16.PCX"), good)
    chooser = page.browser.find_element(By.ID, "files")
    page.browser.execute_script("arguments[0].hidden = false;", chooser)
    chooser.send_keys(bad + "\n" + good)
    page.wait_for("return document.querySelector('#results li.done')", "the good file's entry")
    looks = page.browser.execute_script(
        "const s = e => { const c = getComputedStyle(e); return [c.color, c.borderLeftColor]; };"
        "return [s(document.querySelector('#results li.error')), s(document.querySelector('#results li.done'))];")
    assert looks[0][0] != looks[1][0] and looks[0][1] != looks[1][1], \
        f"an error looks like a success: {looks}"
    tag = page.browser.execute_script("return document.getElementById('choose').tagName")
    assert tag == "BUTTON", f"the converter's file chooser is a {tag}"


# --- Phones, keyboards, screen readers ------------------------------------------------------------

def check_phone(page):
    """On a phone's screen the picture takes the width and the panel goes below; the keyboard
    control brings up a field whose keys, and the row of keys a phone lacks, reach the program."""
    cdp = page.browser.execute_cdp_cmd
    cdp("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
    try:
        page.open("run.html", {"program": "vgacopy"})
        page.wait_for("return window.pcxkit.running && window.pcxkit.screen.width", "vgacopy on a phone")
        time.sleep(0.3)
        box = page.browser.execute_script(
            "const r = e => document.getElementById(e).getBoundingClientRect();"
            "return {view: innerWidth, stage: [r('stage').width, r('stage').bottom],"
            " screen: r('screen').width, panel: r('drive').top, keyboard: r('keyboard').height};")
        assert box["stage"][0] >= 0.95 * box["view"], f"the phone's screen is narrow: {box}"
        assert box["screen"] > 0.5 * box["view"], f"the phone's picture is small: {box}"
        assert box["panel"] >= box["stage"][1], f"the drive panel is not below the screen: {box}"
        assert box["keyboard"] > 0, "no keyboard control on a phone"
        page.browser.find_element(By.ID, "keyboard").click()
        active = page.browser.execute_script("return document.activeElement.id")
        assert active == "typing", f"the keyboard control focused {active!r}"
        labels = page.browser.execute_script(
            "return [...document.querySelectorAll('#keyrow button')].map(b => b.textContent)")
        for key in ("Esc", "Enter", "Tab", "Alt", "←", "↑", "↓", "→"):
            assert key in labels, f"the row of keys has no {key}: {labels}"
        enter = [b for b in page.browser.find_elements(By.CSS_SELECTOR, "#keyrow button") if b.text == "Enter"][0]
        enter.click()
        assert page.wait_for_exit("vgacopy to end after the row's Enter") == 0
    finally:
        cdp("Emulation.clearDeviceMetricsOverride", {})


def check_typing_field(page):
    """Characters typed into the phone's field reach the program: Lookit opens a file so named."""
    page.open("run.html", {"program": "lookit"})
    page.wait_for("return window.pcxkit.running", "lookit to start")
    time.sleep(0.5)
    page.browser.find_element(By.ID, "keyboard").click()
    field = page.browser.find_element(By.ID, "typing")
    # A phone's keyboard gives characters as input events with no key behind them.
    type_in = ("const f = document.getElementById('typing');"
               "f.value = arguments[0]; f.dispatchEvent(new InputEvent('input', {inputType: arguments[1]}));")
    alt = [b for b in page.browser.find_elements(By.CSS_SELECTOR, "#keyrow button") if b.text == "Alt"][0]
    enter = [b for b in page.browser.find_elements(By.CSS_SELECTOR, "#keyrow button") if b.text == "Enter"][0]
    enter.click()  # the About box
    for step in ("alt", "f", "x"):
        time.sleep(0.3)
        if step == "alt":
            alt.click()
        else:
            page.browser.execute_script(type_in, step, "insertText")
    assert field.get_attribute("value") == "", "the field keeps what was typed"
    assert page.wait_for_exit("lookit to end after Alt, f, x typed on a phone") == 0


def check_keyboard_only(page):
    """While a program runs, the documented combination takes the keyboard out of the screen
    (Tab then reaches the drive's controls, not the program); the drop zone and the chooser are
    reachable; the canvas is labelled and every console line reaches a polite live region."""
    page.open("run.html", {"program": "egacopy"})
    page.wait_for("return window.pcxkit.running", "egacopy to start")
    time.sleep(0.5)
    hint = page.browser.execute_script("return document.querySelector('.hint').textContent")
    assert "Ctrl+Alt+Home" in hint.replace(" ", ""), f"the page does not show the combination: {hint!r}"
    label = page.browser.find_element(By.ID, "screen").get_attribute("aria-label")
    assert "EGACOPY" in label and "running" in label, f"the canvas's label: {label!r}"
    screen = page.browser.find_element(By.ID, "screen")
    screen.click()
    ActionChains(page.browser).key_down(Keys.CONTROL).key_down(Keys.ALT).send_keys(Keys.HOME) \
        .key_up(Keys.ALT).key_up(Keys.CONTROL).perform()
    reached = [page.browser.execute_script("return document.activeElement.id")]
    while reached[-1] != "drive-reset" and len(reached) < 40:
        ActionChains(page.browser).send_keys(Keys.TAB).perform()
        reached.append(page.browser.execute_script("return document.activeElement.id"))
    assert page.browser.execute_script("return window.pcxkit.running"), \
        "a Tab after leaving the screen reached EGACOPY"
    for control in ("drive", "drive-choose", "drive-reset"):
        assert control in reached, f"Tab never reached #{control}: {reached}"
    assert reached[0] == "keyboard", f"the combination moved the focus to {reached[0]!r}"
    tag = page.browser.execute_script("return document.getElementById('drive-choose').tagName")
    assert tag == "BUTTON", f"the drive's file chooser is a {tag}"
    page.open("run.html", {"program": "vgacopy", "adapter": "vga"})
    page.wait_for("return window.pcxkit.running", "vgacopy to start")
    time.sleep(0.3)
    page.browser.find_element(By.ID, "screen").send_keys(Keys.ENTER)
    page.wait_for_exit("vgacopy to end")
    spoken = page.browser.execute_script(
        "const c = document.getElementById('console');"
        "return [c.getAttribute('aria-live'), c.textContent];")
    assert spoken[0] == "polite", f"the console region is {spoken[0]!r}"
    for line in ("Display PCX file in VGA mode 13h.", "press any key to proceed..."):
        assert line in spoken[1], f"the console region lacks {line!r}: {spoken[1]!r}"
    label = page.browser.find_element(By.ID, "screen").get_attribute("aria-label")
    assert "VGACOPY" in label and "ended" in label, f"the canvas's label after the end: {label!r}"


def check_polish(page):
    """Every page has a description; each program its line of keys; an ended program offers a
    restart that runs it again; a full-screen control puts the screen alone on the display."""
    for where in ("index.html", "convert.html", "run.html?program=lookit"):
        page.browser.get(page.site + where)
        description = page.browser.execute_script(
            "const m = document.querySelector('meta[name=description]'); return m && m.content")
        assert description and len(description) > 40, f"{where} has no description: {description!r}"
    for program in ("vgacopy", "paldemo", "lookit"):
        page.open("run.html", {"program": program})
        help_line = page.wait_for("return document.getElementById('help').textContent", f"{program}'s help")
        assert len(help_line) > 20, f"{program}'s help: {help_line!r}"
    page.open("run.html", {"program": "vgacopy"})
    page.wait_for("return window.pcxkit.running", "vgacopy to start")
    full = page.browser.find_element(By.ID, "fullscreen")
    full.click()
    page.wait_for("return document.fullscreenElement && document.fullscreenElement.id", "full screen")
    page.browser.execute_script("document.exitFullscreen()")
    time.sleep(0.3)
    page.browser.find_element(By.ID, "screen").send_keys(Keys.ENTER)
    page.wait_for_exit("vgacopy to end")
    restart = page.browser.find_element(By.ID, "restart")
    assert restart.is_displayed(), "no restart after the program ended"
    restart.click()
    page.wait_for("return window.pcxkit && window.pcxkit.running && window.pcxkit.exitCode === null",
                  "vgacopy to run again")


# --- Offline, compressed, and the samples fetched once -----------------------------------------------

def check_compressed(site):
    """The server sends the programs compressed, the bytes the same once unpacked."""
    for name in ("lookit.wasm", "run.js", "run.html"):
        plain = urllib.request.urlopen(site + name).read()
        for encoding, unpack in (("gzip", gzip.decompress), ("br", None)):
            request = urllib.request.Request(site + name, headers={"Accept-Encoding": encoding})
            with urllib.request.urlopen(request) as response:
                got = response.headers.get("Content-Encoding")
                body = response.read()
                assert got == encoding, f"{name} asked as {encoding} came as {got!r}"
                assert response.headers.get("Vary") == "Accept-Encoding", f"{name} has no Vary"
            if unpack:
                assert unpack(body) == plain, f"{name} as {encoding} unpacks to other bytes"
            assert len(body) < len(plain), f"{name} as {encoding} is not smaller"


def check_samples_once(page):
    """A first visit fetches the samples only after the program's code; a later one not at all."""
    page.browser.execute_cdp_cmd("Storage.clearDataForOrigin",
                                 {"origin": page.site.rstrip("/"), "storageTypes": "all"})
    entries = "return performance.getEntriesByType('resource').map(e => [e.name.split('/').pop(), e.startTime])"
    page.open("run.html", {"program": "vgacopy"})
    page.wait_for("return window.pcxkit.running", "vgacopy to start on a first visit")
    first = dict(page.browser.execute_script(entries))
    assert "COLOR256.PCX" in first, f"a first visit fetched no samples: {sorted(first)}"
    assert first["vgacopy.js"] <= min(first[n] for n in SAMPLES), \
        f"the samples were asked for before the program: {first}"
    page.open("run.html", {"program": "vgacopy"})
    page.wait_for("return window.pcxkit.running", "vgacopy to start again")
    again = [n for n, _ in page.browser.execute_script(entries)]
    assert not set(again) & set(SAMPLES), f"a later visit fetched the samples again: {again}"


def check_offline(browser, site_dir, scratch):
    """After one visit, every program and the converter work with the server gone."""
    port = free_port()
    server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "..", "..", "web", "serve.py"),
                               site_dir, str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        site = f"http://127.0.0.1:{port}/"
        page = Page(browser, site)
        wait_for_server(site)
        page.browser.get(site + "index.html")
        kept = page.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.ready.then(async () => {"
            " const names = await caches.keys();"
            " const cache = await caches.open(names[0]); done((await cache.keys()).length); });")
        assert kept > 20, f"the service worker kept {kept} files"
    finally:
        server.terminate()
        server.wait()
    for program in ("vesacopy", "vesashow", "vgacopy", "vgashow", "egacopy", "egashow", "vesainfo",
                    "paldemo", "lookit"):
        keys = LOOKIT_KEYS if program == "lookit" else "enter enter enter enter enter enter enter enter"
        page.open("run.html", {"program": program, "keys": keys})
        title = page.wait_for("return document.title.startsWith('exit') && document.title", f"{program} offline")
        assert title in ("exit 0", "exit 3"), f"{program} offline: {title}"
    page.open("convert.html", {})
    page.wait_for("return window.pcxconv && window.pcxconv.ready", "the converter offline")
    error, made = convert_in_page(page, "T.PNG", make_png(5, 5, 2, 8, lambda x, y: (x, y, 9)))
    assert error is None and made[0][1][:1] == b"\x0a", f"the converter offline: {error}"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_server(site):
    for _ in range(100):
        try:
            urllib.request.urlopen(site + "index.html")
            return
        except OSError:
            time.sleep(0.05)
    raise AssertionError(f"the server at {site} did not start")


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    site = sys.argv[1]
    native_bin, lookit_bin, samples, site_dir = (os.path.abspath(p) for p in sys.argv[2:])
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
                   ("the mouse in lookit", lambda: check_mouse(page)),
                   ("the drive across tabs", lambda: check_tabs(page, samples, scratch)),
                   ("a headless link and the visitor's drive", lambda: check_link_drive(page, samples, scratch)),
                   ("an upload that replaces", lambda: check_upload_replacing(page, samples, scratch)),
                   ("a drive an earlier version kept", lambda: check_earlier_drive(page)),
                   ("the converter as exact as the tool", lambda: check_converter_exact(page, native_bin, scratch)),
                   ("the converter's PNG sizes", lambda: check_converter_sizes(page, native_bin, samples, scratch)),
                   ("the converter and bombs", lambda: check_converter_bombs(page, native_bin, scratch)),
                   ("the converter page", lambda: check_converter_page(page, samples, scratch)),
                   ("a phone", lambda: check_phone(page)),
                   ("a phone's typing", lambda: check_typing_field(page)),
                   ("keyboards and screen readers", lambda: check_keyboard_only(page)),
                   ("full screen, restart, help, descriptions", lambda: check_polish(page)),
                   ("compressed files", lambda: check_compressed(site)),
                   ("the samples fetched once", lambda: check_samples_once(page)),
                   ("offline", lambda: check_offline(browser, site_dir, scratch))]
        # PCXKIT_WEB_CHECKS=word runs only the checks whose name holds it, while working on them.
        only = os.environ.get("PCXKIT_WEB_CHECKS")
        if only:
            checks = [(n, c) for n, c in checks if only in n]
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
