#!/usr/bin/env python3
"""Measures the browser edition as a visitor meets it; a tool, not a test (it asserts nothing).

Usage: measure.py SITE_URL

- First visit on a slow line: each program in a fresh profile (cold cache, empty drive), with
  Chromium's network throttled to 1.6 Mbit/s down and up and 150 ms round trips, from the
  navigation to the program's first frame on the canvas.
- Pointer cost: the main thread's time per pointer move over Lookit's desktop, shrunk into a
  1366 x 768 window and at 1:1 in a larger one, less the time the page takes idle meanwhile.

SITE_URL should be served as `make web` serves it (web/serve.py: compressed files).
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_test  # noqa: E402  (its browser set-up)

PROGRAMS = ("vesacopy", "vesashow", "vgacopy", "vgashow", "egacopy", "egashow", "vesainfo",
            "paldemo", "lookit")
SLOW_LINE = {"offline": False, "latency": 150, "downloadThroughput": 1_600_000 // 8,
             "uploadThroughput": 1_600_000 // 8}
MOVES = 120


def browser_in(folder, size="1280,900"):
    os.environ["PCXKIT_WINDOW_SIZE"] = size
    return web_test.start_browser(folder)


def first_frame(site, program):
    folder = tempfile.mkdtemp(prefix="pcxkit-measure-")
    browser = browser_in(folder)
    try:
        browser.execute_cdp_cmd("Network.enable", {})
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", SLOW_LINE)
        browser.get(f"{site}run.html?program={program}")
        end = time.time() + 60
        while time.time() < end:
            shown = browser.execute_script("return window.pcxkit && window.pcxkit.firstFrame")
            if shown:
                return shown
            time.sleep(0.02)
        return None
    finally:
        browser.quit()
        shutil.rmtree(folder, ignore_errors=True)


def task_ms(browser):
    metrics = browser.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return 1000 * next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def pointer_cost(site, size):
    folder = tempfile.mkdtemp(prefix="pcxkit-measure-")
    browser = browser_in(folder, size)
    try:
        browser.execute_cdp_cmd("Performance.enable", {})
        browser.get(f"{site}run.html?program=lookit")
        while not browser.execute_script("return window.pcxkit && window.pcxkit.running"):
            time.sleep(0.05)
        time.sleep(1)
        box = browser.execute_script(
            "const r = document.getElementById('screen').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height, window.pcxkit.screen.width];")
        pause = 0.03

        def sweep(move):
            before = task_ms(browser)
            for i in range(MOVES):
                if move:
                    x = box[0] + box[2] * (0.2 + 0.6 * (i % 40) / 40)
                    y = box[1] + box[3] * (0.3 + 0.4 * (i // 40) / 3)
                    browser.execute_cdp_cmd("Input.dispatchMouseEvent",
                                            {"type": "mouseMoved", "x": x, "y": y})
                time.sleep(pause)
            time.sleep(0.2)
            return task_ms(browser) - before

        idle = sweep(False)
        busy = sweep(True)
        return (busy - idle) / MOVES, box[2] / box[4]
    finally:
        browser.quit()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    site = sys.argv[1].rstrip("/") + "/"
    print("First frame on a cold visit at 1.6 Mbit/s, 150 ms round trip:")
    for program in PROGRAMS:
        ms = first_frame(site, program)
        print(f"  {program:9} {'none' if ms is None else f'{ms / 1000:.2f} s'}")
    print("Main-thread time per pointer move over Lookit:")
    for size in ("1366,768", "1600,1300"):
        cost, scale = pointer_cost(site, size)
        print(f"  window {size.replace(',', ' x ')}, shown at {scale:.2f}: {cost:.2f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
