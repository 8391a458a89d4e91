"""Prints the keys and pointer buttons the X display of $DISPLAY holds down now, as one JSON line
{"held": ["F10", ...], "buttons": [1, ...]} (key names as X names them). Run inside a room machine:

    tests/room/room.sh exec l1 /usr/bin/python3 tests/room/keys_held.py

A key that a program pressed through XTEST and never released stays down, and the X server then
repeats it into the focused window; a button left down drags whatever the pointer touches.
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
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.POINTER(ctypes.c_ulong)] * 2 + \
    [ctypes.POINTER(ctypes.c_int)] * 4 + [ctypes.POINTER(ctypes.c_uint)]
BUTTON1_MASK = 1 << 8  # Button1Mask; buttons 2 to 5 follow it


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
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        coordinates = [ctypes.c_int() for _ in range(4)]
        mask = ctypes.c_uint()
        xlib.XQueryPointer(display, xlib.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(child),
                           *[ctypes.byref(c) for c in coordinates], ctypes.byref(mask))
        buttons = [button for button in range(1, 6) if mask.value & (BUTTON1_MASK << (button - 1))]
        print(json.dumps({"held": held, "buttons": buttons}))
        return 0
    finally:
        xlib.XCloseDisplay(display)


if __name__ == "__main__":
    sys.exit(main())
