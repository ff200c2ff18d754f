#!/usr/bin/env python3
"""Helper of tools/screenshot, run on the virtual display: puts Lumo's two windows side by side
(there is no window manager to do it) and opens a document through the "Otvori ..." dialog by
sending keys with the XTEST extension. Uses only libX11 and libXtst through ctypes.
    screenshot-x11.py DOCUMENT
    screenshot-x11.py --file-dialog FOLDER   leaves the dialog open, showing FOLDER
    screenshot-x11.py DOCUMENT --suggestions then opens "Prijedlozi deskriptora" below the two
        windows, chooses its third candidate and goes on to that candidate's second
        occurrence, as a user does with the keys
    screenshot-x11.py DOCUMENT --record  the same, then chooses and rejects candidates with
        + and - and shows the chosen ones with their warnings
"""
import ctypes
import subprocess
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XMoveWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int]
x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_uint, ctypes.c_uint]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)


def window(title):
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True,
                          text=True).stdout
    for line in tree.splitlines():
        # 0x200010 "Lumo": ("Lumo" "Lumo")  838x647+0+0  +0+0
        parts = line.split(None, 1)
        if len(parts) == 2 and parts[1].startswith('"%s": ("' % title):
            return int(parts[0], 16)
    return None


def key(name, shift=False, control=False, alt=False):
    mods = [n for n, on in (("Shift_L", shift), ("Control_L", control), ("Alt_L", alt)) if on]
    codes = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(m.encode())) for m in mods]
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    for c in codes:
        xtst.XTestFakeKeyEvent(display, c, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    for c in reversed(codes):
        xtst.XTestFakeKeyEvent(display, c, 0, 0)
    x11.XFlush(display)
    time.sleep(0.02)


NAMES = {"/": "slash", ".": "period", "-": "minus", "_": "underscore", " ": "space"}


def type_text(text):
    for ch in text:
        if ch in NAMES:
            key(NAMES[ch], shift=(ch == "_"))
        else:
            key(ch.lower(), shift=ch.isupper())


file_dialog = sys.argv[1] == "--file-dialog"
target = sys.argv[2] if file_dialog else sys.argv[1]
document, browser = window("Lumo"), window("Preglednik EUROVOC pojmovnika")
if document is None or browser is None:
    sys.exit("screenshot: Lumo's windows were not found")
x11.XMoveWindow(display, document, 0, 0)
x11.XMoveWindow(display, browser, 846, 0)
x11.XRaiseWindow(display, document)
x11.XSetInputFocus(display, document, 1, 0)
x11.XFlush(display)
time.sleep(1)
key("o", control=True)
time.sleep(2)
type_text(target)
time.sleep(1)
if file_dialog:
    # The first Return takes the completer's suggestion, the next one goes into the folder.
    key("Return")
    time.sleep(0.5)
    key("Return")
    time.sleep(1.5)
    # The completer offers the folder's files over the dialog; only the pop-up goes.
    key("Escape")
    time.sleep(0.5)
    sys.exit(0)
# The file name completer's pop-up would otherwise stay on screen (there is no window manager).
key("Escape")
time.sleep(0.5)
key("Return")
time.sleep(4)
x11.XRaiseWindow(display, browser)
x11.XFlush(display)

if "--suggestions" in sys.argv[2:] or "--record" in sys.argv[2:]:
    x11.XSetInputFocus(display, document, 1, 0)
    x11.XFlush(display)
    time.sleep(0.5)
    key("d", control=True)
    time.sleep(2)
    suggestions = window("Prijedlozi deskriptora")
    if suggestions is None:
        sys.exit("screenshot: the suggestions window was not found")
    x11.XMoveResizeWindow(display, suggestions, 0, 680, 1750, 540)
    x11.XRaiseWindow(display, suggestions)
    x11.XSetInputFocus(display, suggestions, 1, 0)
    x11.XFlush(display)
    time.sleep(1)
    # The window opens on the list with rank 1 current; Down twice picks the third, Enter
    # goes on to its occurrences, Down to the next one.
    key("Home")
    time.sleep(1)
    key("Down")
    time.sleep(1)
    key("Down")
    time.sleep(2)
    key("Return")
    time.sleep(1)
    key("Down")
    time.sleep(2)

if "--record" in sys.argv[2:]:
    # Back to the list: choose ranks 1, 3, 4, 5 and 7, reject 2 and 6; rank 7 lies under
    # rank 4, so its warning shows.
    key("p", alt=True)
    time.sleep(0.5)
    for step in ("Home", "+", "Down", "-", "Down", "+", "Down", "+", "Down", "+", "Down", "-",
                 "Down", "+"):
        if step == "+":
            key("equal", shift=True)
        elif step == "-":
            key("minus")
        else:
            key(step)
        time.sleep(0.4)
    time.sleep(1.5)
