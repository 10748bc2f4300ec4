#!/usr/bin/env python3
"""Drives lookit in a real SDL2 window on an X server (Xvfb) from the keyboard.

Usage: xvfb_keys.py LOOKIT PICTURE SHOT.png

Starts lookit in a window, closes its About box, opens PICTURE through File > Open by typing
its path, saves a screenshot of the whole X screen to SHOT.png and leaves through File > Exit.
Keys go through the X server's XTest extension (libXtst), as xdotool would send them; the
screenshot is taken with ImageMagick's import. Exit status: 0 on success, 77 when something
this needs is missing (the caller skips then), 1 on failure.
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import time

SKIP = 77

KEYSYM_NAMES = {"/": "slash", ".": "period", "-": "minus", "_": "underscore", " ": "space"}


def load_x():
    x11 = ctypes.util.find_library("X11")
    xtst = ctypes.util.find_library("Xtst") or "libXtst.so.6"
    if not x11:
        return None, None
    try:
        return ctypes.CDLL(x11), ctypes.CDLL(xtst)
    except OSError:
        return None, None


class Keyboard:
    def __init__(self, x11, xtst, display):
        self.x11, self.xtst, self.display = x11, xtst, display
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]

    def code(self, name):
        sym = self.x11.XStringToKeysym(KEYSYM_NAMES.get(name, name).encode())
        code = self.x11.XKeysymToKeycode(self.display, sym)
        if not code:
            raise RuntimeError("no key code for %r" % name)
        return code

    def event(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x11.XFlush(self.display)
        time.sleep(0.03)

    def press(self, name, *modifiers):
        mods = [self.code(m) for m in modifiers]
        key = self.code(name)
        for m in mods:
            self.event(m, True)
        self.event(key, True)
        self.event(key, False)
        for m in reversed(mods):
            self.event(m, False)
        time.sleep(0.25)

    def type(self, text):
        for ch in text:
            self.press(ch)

    def point_at(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)


def window_named(x11, display, name, timeout):
    """Waits until a top-level window with the name exists; False when it never came."""
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    root = x11.XDefaultRootWindow(display)
    deadline = time.time() + timeout
    while time.time() < deadline:
        r, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if x11.XQueryTree(display, root, ctypes.byref(r), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
            found = False
            for i in range(count.value):
                title = ctypes.c_char_p()
                if x11.XFetchName(display, children[i], ctypes.byref(title)) and title.value:
                    found = found or title.value.decode(errors="replace") == name
                    x11.XFree(ctypes.cast(title, ctypes.c_void_p))
            if children:
                x11.XFree(children)
            if found:
                return True
        time.sleep(0.2)
    return False


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 1
    lookit, picture, shot = sys.argv[1:]
    if not os.environ.get("DISPLAY"):
        print("no X display: run this under xvfb-run")
        return SKIP
    if not shutil.which("import"):
        print("ImageMagick's import is missing: no screenshot can be taken")
        return SKIP
    x11, xtst = load_x()
    if not x11:
        print("libX11 or libXtst is missing: keys cannot be sent")
        return SKIP
    x11.XOpenDisplay.restype = ctypes.c_void_p
    display = x11.XOpenDisplay(None)
    if not display:
        print("the X display cannot be opened")
        return SKIP
    keys = Keyboard(x11, xtst, display)

    env = {k: v for k, v in os.environ.items() if not k.startswith("PCXKIT_")}
    env.update({"PCXKIT_DISPLAY": "window", "PCXKIT_SCREEN": "1024x768"})
    program = subprocess.Popen([lookit], env=env, cwd=os.path.dirname(picture) or ".")
    try:
        if not window_named(x11, display, "Lookit", 30):
            print("the Lookit window never appeared")
            return 1
        time.sleep(1.5)  # the About box opens once the message loop runs
        keys.point_at(540, 400)  # without a window manager the keyboard follows the pointer
        time.sleep(0.3)
        keys.press("Return")  # close the About box
        keys.press("f", "Alt_L")
        keys.press("o")
        time.sleep(0.5)
        keys.type(os.path.basename(picture))  # the program starts in its directory, drive C:
        keys.press("Return")
        time.sleep(3)
        subprocess.run(["import", "-window", "root", shot], check=True)
        keys.press("f", "Alt_L")
        keys.press("x")
        try:
            status = program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            print("lookit did not end after File > Exit")
            return 1
        if status != 0:
            print("lookit ended with status %d" % status)
            return 1
        return 0
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


if __name__ == "__main__":
    sys.exit(main())
