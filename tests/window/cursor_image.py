"""Prints the X server's current pointer image: "WIDTHxHEIGHT hot X,Y opaque N" where N counts the
pixels that are not fully transparent, or "none" when the pointer is hidden. Reads it through the
XFixes extension of the display in $DISPLAY, which knows the image even where screenshots do not
show the pointer.
"""

import ctypes
import ctypes.util
import sys


class CursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short), ("y", ctypes.c_short),
        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
    ]


def library(name):
    path = ctypes.util.find_library(name)
    if not path:
        sys.exit(f"cursor_image: lib{name} is missing")
    return ctypes.CDLL(path)


def main():
    x11 = library("X11")
    xfixes = library("Xfixes")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cursor_image: cannot open the display")
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        x11.XCloseDisplay(display)
        sys.exit("cursor_image: no cursor image (XFixes missing?)")
    cursor = image.contents
    count = cursor.width * cursor.height
    opaque = sum(1 for i in range(count) if (cursor.pixels[i] >> 24) & 0xFF)
    if opaque == 0:
        print("none")
    else:
        print(f"{cursor.width}x{cursor.height} hot {cursor.xhot},{cursor.yhot} opaque {opaque}")
    x11.XFree(image)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
