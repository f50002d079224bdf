#!/usr/bin/python3
"""Real input and screenshots from inside a private Wayland compositor, for e2e/test_wayland.py.

xdotool reaches only X clients: its events go into Xwayland and never past it. A click that
must land where the compositor decides (on a Wayland-native window, or on an X window only
when the compositor stacks it there) has to come from the compositor's own input instead:

  kwin    its fake input, org_kde_kwin_fake_input, a Wayland global that this client binds
          over the plain wire protocol; screenshots through org.kde.KWin.ScreenShot2
  mutter  a remote desktop session, org.gnome.Mutter.RemoteDesktop; screenshots as one frame
          of a screen cast, org.gnome.Mutter.ScreenCast, through PipeWire (which the tests
          start in the compositor's session) and GStreamer's pipewiresrc

Usage: compositor_input.py kwin|mutter, with WAYLAND_DISPLAY, XDG_RUNTIME_DIR and
DBUS_SESSION_BUS_ADDRESS of that compositor. One command a line on standard input, each
answered by one line, "ok ..." or "unsupported REASON" or "error REASON":

  move X Y            the pointer to X, Y in screen pixels
  button CODE 1|0     press or release an evdev button (272 left, 273 right)
  key CODE 1|0        press or release an evdev key (46 is C)
  shot PATH           the composed screen in PATH, 4 bytes a pixel: blue, green, red and one
                      unused; answers "ok WIDTH HEIGHT"

It runs on Debian's python3 for its D-Bus module, whatever python runs the tests."""

import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)


class WaylandWire:
    """Just enough of the Wayland wire protocol to bind a global and send it requests."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""
        self.globals = {}
        self.registry = self.new_id()
        self.request(1, 1, ("new_id", self.registry))   # wl_display.get_registry
        self.roundtrip()

    def new_id(self):
        value, self.next_id = self.next_id, self.next_id + 1
        return value

    def request(self, obj, opcode, *args):
        payload = b""
        for kind, value in args:
            if kind in ("uint", "new_id"):
                payload += struct.pack("<I", value)
            elif kind == "fixed":
                payload += struct.pack("<i", int(round(value * 256)))
            elif kind == "string":
                data = value.encode() + b"\0"
                payload += struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)
        self.sock.sendall(struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload)

    def roundtrip(self, timeout=5.0):
        """Waits until the compositor has handled every request sent so far."""
        callback = self.new_id()
        self.request(1, 0, ("new_id", callback))   # wl_display.sync
        while True:
            ready, _, _ = select.select([self.sock], [], [], timeout)
            if not ready:
                raise TimeoutError("the compositor did not answer")
            data = self.sock.recv(65536)
            if not data:
                raise ConnectionError("the compositor closed the connection")
            self.buffer += data
            while len(self.buffer) >= 8:
                obj, word = struct.unpack("<II", self.buffer[:8])
                size, opcode = word >> 16, word & 0xFFFF
                if len(self.buffer) < size:
                    break
                body, self.buffer = self.buffer[8:size], self.buffer[size:]
                if obj == 1 and opcode == 0:   # wl_display.error
                    _, code, length = struct.unpack("<III", body[:12])
                    raise RuntimeError(f"Wayland error {code}: {body[12:11 + length].decode()}")
                if obj == self.registry and opcode == 0:   # wl_registry.global
                    name, length = struct.unpack("<II", body[:8])
                    interface = body[8:7 + length].decode()
                    (version,) = struct.unpack("<I", body[8 + length + (-length % 4):][:4])
                    self.globals[interface] = (name, version)
                if obj == callback and opcode == 0:   # wl_callback.done
                    return

    def bind(self, interface, version):
        name, offered = self.globals[interface]
        new = self.new_id()
        self.request(self.registry, 0, ("uint", name), ("string", interface),
                     ("uint", min(version, offered)), ("new_id", new))
        return new


def read_all(fd, timeout):
    """What the other end writes until it closes, or None if it stops writing for `timeout`."""
    chunks = []
    with os.fdopen(fd, "rb", buffering=0) as f:
        while True:
            ready, _, _ = select.select([f], [], [], timeout)
            if not ready:
                return None
            chunk = f.read(1 << 20)
            if not chunk:
                return b"".join(chunks)
            chunks.append(chunk)


class KWin:
    # org_kde_kwin_fake_input requests
    AUTHENTICATE, BUTTON, MOTION_ABSOLUTE, KEYBOARD_KEY = 0, 2, 9, 10

    def __init__(self):
        self.wire = WaylandWire(os.path.join(os.environ["XDG_RUNTIME_DIR"],
                                             os.environ["WAYLAND_DISPLAY"]))
        if "org_kde_kwin_fake_input" not in self.wire.globals:
            raise LookupError("kwin offers no org_kde_kwin_fake_input")
        self.fake = self.wire.bind("org_kde_kwin_fake_input", 4)
        self.wire.request(self.fake, self.AUTHENTICATE, ("string", "vellora e2e"),
                          ("string", "end-to-end tests"))
        self.wire.roundtrip()

    def move(self, x, y):
        self.wire.request(self.fake, self.MOTION_ABSOLUTE, ("fixed", x), ("fixed", y))
        self.wire.roundtrip()

    def button(self, code, down):
        self.wire.request(self.fake, self.BUTTON, ("uint", code), ("uint", down))
        self.wire.roundtrip()

    def key(self, code, down):
        self.wire.request(self.fake, self.KEYBOARD_KEY, ("uint", code), ("uint", down))
        self.wire.roundtrip()

    def shot(self, path):
        shots = dbus.Interface(dbus.SessionBus().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                               "org.kde.KWin.ScreenShot2")
        read_end, write_end = os.pipe()
        data = []
        reader = threading.Thread(target=lambda: data.append(read_all(read_end, 20)), daemon=True)
        reader.start()
        try:
            result = shots.CaptureWorkspace(dbus.Dictionary({"native-resolution": True}, signature="sv"),
                                            dbus.types.UnixFd(write_end), timeout=20)
        finally:
            os.close(write_end)
            reader.join(25)
        if not data or data[0] is None:
            raise TimeoutError("kwin wrote no screenshot")
        width, height, stride = int(result["width"]), int(result["height"]), int(result["stride"])
        if int(result["format"]) not in (4, 5, 6):   # QImage's 32-bit RGB formats: B, G, R, A bytes
            raise ValueError(f"unexpected image format {int(result['format'])}")
        with open(path, "wb") as f:
            for row in range(height):
                f.write(data[0][row * stride:row * stride + width * 4])
        return f"{width} {height}"


class Mutter:
    """Remote desktop input. Absolute motion would need a screen cast stream (and PipeWire), so
    the pointer moves by relative steps: first far up and left into the corner, then from there."""

    def __init__(self):
        bus = dbus.SessionBus()
        desktop = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop",
                                                "/org/gnome/Mutter/RemoteDesktop"),
                                 "org.gnome.Mutter.RemoteDesktop")
        path = desktop.CreateSession()
        self.session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                      "org.gnome.Mutter.RemoteDesktop.Session")
        self.session.Start()
        self.at = None
        self.cast = None
        # The session's keyboard is a new device: the first key it sends makes mutter hand
        # XWayland its keymap, and XWayland drops that key. A Shift goes first.
        for down in (True, False):
            self.session.NotifyKeyboardKeycode(dbus.UInt32(42), down)
        time.sleep(0.3)

    def move(self, x, y):
        if self.at is None:
            self.session.NotifyPointerMotionRelative(-100000.0, -100000.0)
            self.at = (0, 0)
        self.session.NotifyPointerMotionRelative(float(x - self.at[0]), float(y - self.at[1]))
        self.at = (x, y)

    def button(self, code, down):
        self.session.NotifyPointerButton(dbus.Int32(code), bool(down))

    def key(self, code, down):
        self.session.NotifyKeyboardKeycode(dbus.UInt32(code), bool(down))

    def shot(self, path):
        """Mutter shows its screen through a screen cast (org.gnome.Mutter.ScreenCast) into
        PipeWire; one frame of it is taken with GStreamer's pipewiresrc."""
        if not shutil.which("gst-launch-1.0"):
            raise NotImplementedError("mutter shows its screen only as a screen cast, and "
                                      "gst-launch-1.0 is missing (Debian's gstreamer1.0-tools)")
        if self.cast is None:
            self.cast = self.start_cast()
        node, (width, height) = self.cast
        try:
            result = subprocess.run(
                ["gst-launch-1.0", "-q", "pipewiresrc", f"path={node}", "num-buffers=1",
                 "always-copy=true", "!", "videoconvert", "!", "video/x-raw,format=BGRx", "!",
                 "filesink", f"location={path}"], capture_output=True, text=True, timeout=20)
        except subprocess.TimeoutExpired:
            raise RuntimeError("the screen cast sent no frame in 20 seconds")
        if result.returncode != 0 or os.path.getsize(path) != width * height * 4:
            raise RuntimeError("no frame from the screen cast: " + result.stderr.strip()[-300:])
        return f"{width} {height}"

    def start_cast(self):
        bus = dbus.SessionBus()
        cast = dbus.Interface(bus.get_object("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast"),
                              "org.gnome.Mutter.ScreenCast")
        self.cast_session = dbus.Interface(
            bus.get_object("org.gnome.Mutter.ScreenCast", cast.CreateSession(dbus.Dictionary({}, signature="sv"))),
            "org.gnome.Mutter.ScreenCast.Session")
        stream = bus.get_object("org.gnome.Mutter.ScreenCast", self.cast_session.RecordMonitor(
            "", dbus.Dictionary({"cursor-mode": dbus.UInt32(0)}, signature="sv")))   # no pointer
        nodes = []
        loop = GLib.MainLoop()
        stream.connect_to_signal("PipeWireStreamAdded", lambda node: (nodes.append(int(node)), loop.quit()),
                                 dbus_interface="org.gnome.Mutter.ScreenCast.Stream")
        try:
            self.cast_session.Start()
        except dbus.DBusException as error:
            raise NotImplementedError(f"mutter shows its screen only as a screen cast, which it "
                                      f"could not start (PipeWire running?): {error.get_dbus_message()}")
        GLib.timeout_add_seconds(10, loop.quit)
        loop.run()
        if not nodes:
            raise NotImplementedError("mutter's screen cast never reached PipeWire")
        size = stream.Get("org.gnome.Mutter.ScreenCast.Stream", "Parameters",
                          dbus_interface="org.freedesktop.DBus.Properties")["size"]
        return nodes[0], (int(size[0]), int(size[1]))


def main():
    try:
        device = {"kwin": KWin, "mutter": Mutter}[sys.argv[1]]()
    except (LookupError, dbus.DBusException, OSError, RuntimeError) as error:
        print(f"unsupported {error}", flush=True)
        return
    print("ready", flush=True)
    for line in sys.stdin:
        word = line.split()
        try:
            if word[0] == "move":
                device.move(int(word[1]), int(word[2]))
                answer = "ok"
            elif word[0] in ("button", "key"):
                getattr(device, word[0])(int(word[1]), int(word[2]))
                answer = "ok"
            elif word[0] == "shot":
                answer = "ok " + device.shot(word[1])
            else:
                answer = f"error unknown command {word[0]}"
        except NotImplementedError as error:
            answer = f"unsupported {error}"
        except (dbus.DBusException, OSError, RuntimeError, ValueError) as error:
            answer = "error " + str(error).replace("\n", " ")
        print(answer, flush=True)


if __name__ == "__main__":
    main()
