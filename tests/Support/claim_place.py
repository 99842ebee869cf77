#!/usr/bin/env python3
# claim_place.py WINDOW X Y: sends WINDOW a synthetic ConfigureNotify that
# puts it at X,Y, with its own size. Qt takes the place of such an event as
# it stands, as it takes one it read while a window manager was still
# framing the window; the window itself does not move. Exits 1 when the
# display or the window cannot be had.
import ctypes
import ctypes.util
import sys


class Configure(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class Event(ctypes.Union):
    _fields_ = [("configure", Configure), ("pad", ctypes.c_long * 24)]


x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1], 0)
root, left, top = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
if not x.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(left), ctypes.byref(top),
                      ctypes.byref(width), ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth)):
    sys.exit(1)
event = Event()
event.configure = Configure(type=22, send_event=1, display=display, event=window, window=window,
                            x=int(sys.argv[2]), y=int(sys.argv[3]), width=width.value, height=height.value)
sent = x.XSendEvent(display, window, 0, 1 << 17, ctypes.byref(event))  # StructureNotifyMask
x.XSync(display, 0)
x.XCloseDisplay(display)
sys.exit(0 if sent else 1)
