#!/usr/bin/env python3
"""Writes the manual pages of the eight DOS programs and Lookit, compressed as Debian wants them
(gzip -9 without a name or time, so that two builds give the same bytes), and compresses the
pages given after --compress as they are.

Usage: make_pages.py OUTDIR [--compress PAGE...]
"""

import gzip
import os
import sys

DATE = "2026-12-31"

SETTINGS = [
    ("PCXKIT_DISPLAY", "window (an SDL2 window, the real keyboard and mouse) or headless; "
     "window when a display can be opened, else headless."),
    ("PCXKIT_ADAPTER", "the emulated video adapter: vesa (VGA with a VBE 2.0 BIOS, the "
     "default), vga (no VBE), ega (an EGA BIOS, write-only registers) or none."),
    ("PCXKIT_VRAM_KB", "video memory of the vesa adapter in KB; 1024 by default."),
    ("PCXKIT_VESA_MODES", "comma-separated hexadecimal VBE mode numbers the BIOS lists, in list "
     "order; 100,101,102,103,104,105,106,107 by default. A listed mode that does not fit the "
     "video memory is reported as not supported."),
    ("PCXKIT_HEAP", "bytes of free DOS heap at the start, 409600 by default; a picture that does "
     "not fit is decoded into a swap file."),
    ("PCXKIT_DISK_FREE", "bytes of free space reported for the current drive; the host file "
     "system's by default, at most 2147483647."),
    ("PCXKIT_SPEED", "real (70 Hz retrace, delays in real time) or fast (virtual time); real in "
     "a window, fast headless."),
    ("PCXKIT_KEYS", "the key script of a headless run: steps separated by blanks, such as "
     "enter esc alt+f \"pictures/cover.pcx\". Without one every wait for a key is answered at "
     "once; once it is used up, a further wait stops the program with \"key script exhausted\" "
     "and exit status 3."),
    ("PCXKIT_SHOTS", "a directory for the screens of a headless run: 001.png, 002.png and so on "
     "at every wait, exit.png at the end."),
    ("PCXKIT_ASPECT", "the picture's shape in a window: 4:3 (the 200-, 350- and 400-line modes "
     "as a monitor showed them, the default) or square."),
]

VIEWER_SETTINGS = [s for s in SETTINGS if s[0] in
                   ("PCXKIT_DISPLAY", "PCXKIT_SPEED", "PCXKIT_KEYS", "PCXKIT_SHOTS")] + [
    ("PCXKIT_SCREEN", "WIDTHxHEIGHT of the viewer's desktop; 1024x768 by default."),
]

COPY_NOTE = ("The picture is written under a temporary name, PCX00000.$$$, and put in place "
             "only once it is whole: an earlier {out} survives when the new one cannot be "
             "written, or when {inp} cannot be loaded or shown at all, and the program then says "
             "why in one line after returning to text mode. A picture whose data end early is "
             "still shown and saved as the toolkit reads it, the missing rows black, and named "
             "as damaged.")

PROGRAMS = {
    "vesacopy": ("show a 256-colour PCX picture in VESA video memory and save the screen",
                 "shows COLOR256.PCX in the largest VESA mode of 256 colours the adapter "
                 "offers (1024 x 768 on the default machine), waits for a key, and writes the "
                 "screen back to TESTVESA.PCX.",
                 [("COLOR256.PCX", "the picture shown (read)"),
                  ("TESTVESA.PCX", "the screen, written")], ("TESTVESA.PCX", "COLOR256.PCX")),
    "vesashow": ("show the picture vesacopy saved, in a VESA mode",
                 "shows TESTVESA.PCX in the largest VESA mode of 256 colours the adapter "
                 "offers and waits for a key.",
                 [("TESTVESA.PCX", "the picture shown (read)")], None),
    "vgacopy": ("show a 256-colour PCX picture in VGA mode 13h and save the screen",
                "shows COLOR256.PCX in VGA mode 13h (320 x 200, 256 colours), waits for a key, "
                "and writes the screen to TEST256.PCX.",
                [("COLOR256.PCX", "the picture shown (read)"),
                 ("TEST256.PCX", "the screen, written")], ("TEST256.PCX", "COLOR256.PCX")),
    "vgashow": ("show the picture vgacopy saved, in VGA mode 13h",
                "shows TEST256.PCX in VGA mode 13h and waits for a key.",
                [("TEST256.PCX", "the picture shown (read)")], None),
    "egacopy": ("show a 16-colour PCX picture in four planes and save the screen",
                "shows COLOR16.PCX in 640 x 480 with 16 colours in four planes, waits for a "
                "key, and writes the screen to TEST16.PCX.",
                [("COLOR16.PCX", "the picture shown (read)"),
                 ("TEST16.PCX", "the screen, written")], ("TEST16.PCX", "COLOR16.PCX")),
    "egashow": ("show the picture egacopy saved, in 640 x 480 with 16 colours",
                "shows TEST16.PCX in 640 x 480 with 16 colours in four planes and waits for a "
                "key.",
                [("TEST16.PCX", "the picture shown (read)")], None),
    "vesainfo": ("name the VESA mode reached and show two pictures over each other",
                 "names the VESA mode it reaches, shows THECOVER.PCX centred and framed and "
                 "COLOR256.PCX over it, then sums the palette to gray, waiting for a key between "
                 "the steps. Without VESA it falls back to VGA mode 13h.",
                 [("THECOVER.PCX", "the picture shown centred (read)"),
                  ("COLOR256.PCX", "the picture shown over it (read)")], None),
    "paldemo": ("walk the palette operations of the graphics library",
                "draws the 256 colours as a 16 x 16 grid and walks the palette operations under "
                "it: rows cycled, sums to gray, restores, colour scales, gradients, a fade out "
                "and in, waiting for a key between them. It reads and writes no file.",
                [], None),
}


def esc(text):
    """Text for a roff line: backslashes and hyphens escaped, no line starting with a dot."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return text


def para(text):
    lines = esc(text)
    return lines if not lines.startswith((".", "'")) else "\\&" + lines


def settings_section(settings):
    out = [".SH ENVIRONMENT",
           "The emulated machine is set up from these variables, read once at the start. A bad "
           "value stops the program before it starts with a one\\-line message naming the "
           "variable, and exit status 2."]
    for name, text in settings:
        out += [".TP", f".B {name}", para(text)]
    return out


def page(name, summary, body):
    head = [f'.TH {name.upper()} 1 "{DATE}" "pcxkit" "pcxkit programs"', ".SH NAME",
            f"{name} \\- {esc(summary)}"]
    return "\n".join(head + body) + "\n"


def dos_page(name):
    summary, what, files, copy = PROGRAMS[name]
    body = [".SH SYNOPSIS", f".B {name}", ".SH DESCRIPTION",
            para(f"{name} is one of the DOS programs of pcxkit, run on its emulated PC, DOS and "
                 f"graphics library. It {what}"),
            ".PP",
            "It takes no arguments: as under DOS, it works on fixed file names in the current "
            "directory, which is the root of drive C:, found whatever their case. In a window it "
            "waits for your keys; headless, every screen it waits at can be saved as a PNG file "
            "(see PCXKIT_SHOTS)."]
    if copy:
        body += [".PP", para(COPY_NOTE.format(out=copy[0], inp=copy[1]))]
    body += [".SH FILES"]
    if files:
        for file, text in files:
            body += [".TP", f".B {file}", para(text)]
    else:
        body += ["None."]
    body += settings_section(SETTINGS)
    body += [".SH EXIT STATUS",
             "0 when the program ends, whatever became of its pictures; 2 for a bad setting; 3 "
             "when a headless run's key script is used up.",
             ".SH SEE ALSO", ", ".join(f".BR {p} (1)" if False else f"\\fB{p}\\fP(1)"
                                        for p in sorted(PROGRAMS) if p != name) +
             ", \\fBlookit\\fP(1), \\fBpcx\\fP(1)"]
    return page(name, summary, body)


def lookit_page():
    body = [".SH SYNOPSIS", ".B lookit", ".RI [ file ]", ".SH DESCRIPTION",
            "lookit is a Windows 3.x picture viewer on pcxkit's own Windows layer. It opens a PCX "
            "file through the File Open dialog, turns it into a device\\-independent bitmap with "
            "its logical palette, and shows it in a scrolling child window with Zoom In, Zoom "
            "Out and Actual Size. It is worked with the mouse or from the keyboard as a Windows "
            "3.x program was: Enter closes the About box, Alt+F then O opens the file dialog, a "
            "typed name and Enter open the picture, Alt+V then I, O or A zoom.",
            ".PP",
            "Given a file, it starts with that picture open, drive C: rooted at the file's "
            "folder so that the File Open dialog starts there; without one, drive C: is the "
            "current directory. A file dropped on its window is opened too. Headless without a "
            "key script, it ends by itself once twenty waits in a row have passed with nothing "
            "happening.",
            ".SH FILES",
            "lookit reads the PCX files you open, and writes none.",
            ".TP", ".I /usr/share/applications/lookit.desktop",
            "its entry in the desktop's menus, which hands it the file opened."]
    body += settings_section(VIEWER_SETTINGS)
    body += [".SH EXIT STATUS", "0 when it is closed; 2 for a bad setting; 3 when a headless "
             "run's key script is used up.",
             ".SH SEE ALSO", "\\fBpcx\\fP(1), \\fBvgashow\\fP(1)"]
    return page("lookit", "look at PCX pictures in a Windows 3.x viewer", body)


def write_gz(path, text):
    with open(path, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as gz:
            gz.write(text.encode())


def main(argv):
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for name in PROGRAMS:
        write_gz(os.path.join(out, name + ".1.gz"), dos_page(name))
    write_gz(os.path.join(out, "lookit.1.gz"), lookit_page())
    if "--compress" in argv:
        for src in argv[argv.index("--compress") + 1 :]:
            with open(src, encoding="utf-8") as f:
                write_gz(os.path.join(out, os.path.basename(src) + ".gz"), f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
