"""Prints the keys the X display of $DISPLAY holds down now, as one JSON line
{"held": ["F10", ...]} (key names as X names them). Run inside a room machine:

    tests/room/room.sh exec l1 /usr/bin/python3 tests/room/keys_held.py

A key that a program pressed through XTEST and never released stays down, and the X server then
repeats it into the focused window.
"""

import ctypes
import json
import sys

xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xlib.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
xlib.XkbKeycodeToKeysym.restype = ctypes.c_ulong
xlib.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
xlib.XKeysymToString.restype = ctypes.c_char_p
xlib.XKeysymToString.argtypes = [ctypes.c_ulong]


def main():
    display = xlib.XOpenDisplay(None)
    if not display:
        print(json.dumps({"error": "cannot open the display"}))
        return 1
    try:
        keys = (ctypes.c_char * 32)()
        xlib.XQueryKeymap(display, keys)
        held = []
        for keycode in range(8, 256):
            if keys.raw[keycode // 8] & (1 << (keycode % 8)):
                name = xlib.XKeysymToString(xlib.XkbKeycodeToKeysym(display, keycode, 0, 0))
                held.append(name.decode() if name else f"keycode {keycode}")
        print(json.dumps({"held": held}))
        return 0
    finally:
        xlib.XCloseDisplay(display)


if __name__ == "__main__":
    sys.exit(main())
