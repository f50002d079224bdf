"""The real program on Wayland desktops, through XWayland: KDE's kwin_wayland and GNOME's mutter,
each started headless on a screen of its own. The picture is an X window there; the window
beneath it is a Wayland-native one (wayland_click_window), and every click and key comes from
the compositor's own input (compositor_input.py), so it lands where the compositor sends it,
as a user's would. Without XWayland the program says so and ends."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, BUILD, Desktop, Vellora, make_picture, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
CLICK_WINDOW = os.path.join(BUILD, "wayland_click_window")
COMPOSITOR_INPUT = os.path.join(HERE, "compositor_input.py")
SYSTEM_PYTHON = "/usr/bin/python3"   # Debian's, with its D-Bus module
ARTIFACTS = os.environ.get("VELLORA_ARTIFACTS", os.path.join(BUILD, "e2e-artifacts"))
SCREEN = (1280, 800)
PICTURE = (960, 640)   # shown at 50, 50

RED, WHITE, BLUE = (255, 0, 0), (255, 255, 255), (0, 128, 255)
# Just inside the picture's corners and its middle; just outside its edges.
INSIDE = [(53, 53), (1006, 53), (53, 686), (1006, 686), (530, 370)]
OUTSIDE = [(46, 300), (1014, 300), (530, 46), (530, 694)]


def native_blue(rgb):
    """The native window's blue, also where a shadow darkens it."""
    r, g, b = rgb
    return r < 16 and b >= 180 and abs(2 * g - b) <= 12

# evdev codes, as the compositors take them
BTN_LEFT, BTN_RIGHT = 272, 273
KEY_ESC, KEY_5, KEY_B, KEY_C, KEY_H, KEY_LEFTCTRL, KEY_SPACE = 1, 6, 48, 46, 35, 29, 57


class Unavailable(Exception):
    pass


class WaylandDesktop(Desktop):
    """A Wayland compositor with XWayland on a screen of its own. The X side is used as the
    harness's desktop is (xdotool search, xwininfo, xprop); input goes through the compositor.
    A compositor that is not installed or does not start is skipped, with the reason."""

    name = "?"

    def __init__(self):
        super().__init__(*SCREEN, compositor=True)
        self.folder = tempfile.mkdtemp(prefix=f"vellora-{self.name}-")
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.session_env = os.path.join(self.folder, "session.env")
        self.process = None
        self.input = None
        self.services = []
        self.displays = []

    def command(self, session):
        raise NotImplementedError

    def start_services(self):
        """What else the session needs, once the compositor is up."""

    def spawn_service(self, argv):
        process = subprocess.Popen(argv, cwd=self.folder, env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=self.log, stderr=subprocess.STDOUT)
        self.services.append(process)
        return process

    def start(self):
        if not shutil.which("dbus-run-session"):
            raise Unavailable("dbus-run-session is missing (Debian's dbus)")
        # The compositor starts the session script once XWayland is up; the script hands the
        # session's environment over and holds the session until told to go.
        session = os.path.join(self.folder, "session")
        self.release = os.path.join(self.folder, "release")
        os.mkfifo(self.release)
        with open(session, "w") as f:
            f.write(f'#!/bin/sh\nenv -0 > "{self.session_env}.part"\n'
                    f'mv "{self.session_env}.part" "{self.session_env}"\n'
                    f'exec cat "{self.release}" >/dev/null\n')
        os.chmod(session, 0o755)
        scratch = {f"XDG_{kind}_HOME": os.path.join(self.folder, kind.lower())
                   for kind in ("CONFIG", "DATA", "CACHE", "STATE")}
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(scratch, XDG_RUNTIME_DIR=self.runtime, XDG_SESSION_TYPE="wayland")
        self.log = open(os.path.join(self.folder, "compositor.log"), "wb")
        self.process = subprocess.Popen(["dbus-run-session", "--", *self.command(session)],
                                        cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        try:
            wait_until(lambda: os.path.exists(self.session_env) or self.process.poll() is not None,
                       timeout=120, what=f"{self.name} and XWayland")
        except AssertionError:
            pass
        if not os.path.exists(self.session_env):
            raise Unavailable(f"{self.name} did not start a session with XWayland: "
                              + self.log_tail())
        with open(self.session_env, "rb") as f:
            pairs = [item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item]
        session_env = {k.decode(): v.decode() for k, v in pairs}
        self.env = dict(env, QT_QPA_PLATFORM="xcb")
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"):
            if session_env.get(key):
                self.env[key] = session_env[key]
        self.display = self.env.get("DISPLAY")
        if not self.display or not self.env.get("WAYLAND_DISPLAY"):
            raise Unavailable(f"{self.name}'s session has no DISPLAY or no WAYLAND_DISPLAY")
        self.displays = [self.display] + [session_env[k] for k in ("GNOME_SETUP_DISPLAY",)
                                          if session_env.get(k)]
        if self.run(["xdpyinfo"], check=False).returncode != 0:
            raise Unavailable(f"XWayland of {self.name} at {self.display} does not answer")
        self.start_services()
        self.input = CompositorInput(self)
        return self

    def start_or_skip(self):
        try:
            return self.start()
        except Unavailable as reason:
            self.stop()
            raise unittest.SkipTest(str(reason))
        except BaseException:
            self.stop()
            raise

    def log_tail(self):
        self.log.flush()
        with open(self.log.name, "rb") as f:
            lines = f.read().decode(errors="replace").strip().splitlines()
        return " / ".join(lines[-4:]) or "(no output)"

    def check_alive(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"{self.name} stopped (exit {self.process.returncode}): "
                               + self.log_tail())

    def stop(self):
        if self.input:
            self.input.close()
        for service in reversed(self.services):
            service.terminate()
            try:
                service.wait(timeout=5)
            except subprocess.TimeoutExpired:
                service.kill()
                service.wait(timeout=5)
        if self.process and self.process.poll() is None:
            # Ending the session script ends the compositor; a compositor that stays is ended.
            try:
                fd = os.open(self.release, os.O_WRONLY | os.O_NONBLOCK)
                os.close(fd)
            except OSError:
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 15)
                try:
                    self.process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(self.process.pid, 9)
                    self.process.wait(timeout=5)
        if self.process:
            # What the session group left behind (XWayland, the bus) goes with it.
            try:
                os.killpg(self.process.pid, 9)
            except ProcessLookupError:
                pass
        for display in self.displays:
            remove_stale_x_lock(display)
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    # --- pixels: the compositor's own picture of the screen ---
    def pixels(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        raw = os.path.join(self.folder, name + ".bgra")
        answer = self.input.send("shot", raw)
        if answer.startswith("unsupported"):
            raise unittest.SkipTest(f"{self.name}: no way to see the composed screen: "
                                    + answer.split(" ", 1)[1])
        width, height = (int(v) for v in answer.split()[1:3])
        png = os.path.join(ARTIFACTS, f"wayland-{self.name}-{name}.png")
        subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", f"bgra:{raw}",
                        "-alpha", "off", png], check=True)
        with open(raw, "rb") as f:
            bgra = f.read()
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgra[2::4], bgra[1::4], bgra[0::4]
        return width, height, bytes(rgb)


def remove_stale_x_lock(display):
    """An X server killed leaves its lock and socket; they are removed once nothing holds them."""
    number = display.lstrip(":").split(".")[0]
    lock, socket_path = f"/tmp/.X{number}-lock", f"/tmp/.X11-unix/X{number}"
    try:
        with open(lock) as f:
            pid = int(f.read().strip())
        os.kill(pid, 0)
        return
    except (OSError, ValueError):
        pass
    for path in (lock, socket_path):
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass


class KWinDesktop(WaylandDesktop):
    name = "kwin"

    def command(self, session):
        installed = shutil.which("kwin_wayland")
        if not installed:
            raise Unavailable("kwin_wayland is not installed (Debian's kwin-wayland)")
        # The installed binary carries file capabilities, which a container may refuse to run;
        # a plain copy runs anywhere, under the same name: its platform plugin is found by it.
        copy = os.path.join(self.folder, "bin", "kwin_wayland")
        os.makedirs(os.path.dirname(copy))
        shutil.copyfile(installed, copy)
        os.chmod(copy, 0o755)
        # Fake input and screenshots are offered only to a desktop's own programs, or to all
        # where permission checks are off: this compositor is the tests' own.
        return ["env", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1",
                copy, "--virtual", "--xwayland",
                "--width", str(SCREEN[0]), "--height", str(SCREEN[1]),
                "--socket", "vellora-kwin", "--no-lockscreen", "--no-global-shortcuts",
                "--exit-with-session", session]


class MutterDesktop(WaylandDesktop):
    name = "mutter"

    def command(self, session):
        if not shutil.which("mutter"):
            raise Unavailable("mutter is not installed (Debian's mutter)")
        return ["mutter", "--wayland", "--headless", "--virtual-monitor", f"{SCREEN[0]}x{SCREEN[1]}",
                "--wayland-display", "vellora-mutter", "--", session]

    def start_services(self):
        # Mutter shows its screen only as a screen cast, which goes through PipeWire and its
        # session manager. Where they are missing, the screenshots are skipped with the reason.
        if not (shutil.which("pipewire") and shutil.which("wireplumber")):
            return
        self.spawn_service(["pipewire"])
        try:
            wait_until(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")),
                       timeout=60, what="PipeWire")
        except AssertionError:
            return
        self.spawn_service(["wireplumber"])


class CompositorInput:
    """compositor_input.py for one compositor: pointer, buttons and keys as the compositor's
    own input, and its screenshots."""

    def __init__(self, desktop):
        if not os.path.exists(SYSTEM_PYTHON):
            raise Unavailable(f"{SYSTEM_PYTHON} is missing")
        self.desktop = desktop
        self.process = subprocess.Popen([SYSTEM_PYTHON, COMPOSITOR_INPUT, desktop.name],
                                        env=desktop.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        first = self.process.stdout.readline().strip()
        if first != "ready":
            self.close()
            raise Unavailable(f"no input into {desktop.name}: {first or 'the helper ended'}")
        self.at = None

    def send(self, *words):
        self.process.stdin.write(" ".join(map(str, words)) + "\n")
        answer = self.process.stdout.readline().strip()
        if answer.startswith("error") or not answer:
            raise RuntimeError(f"{self.desktop.name} input: {' '.join(map(str, words))}: "
                               f"{answer or 'the helper ended'}")
        return answer

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)

    def move(self, x, y):
        self.send("move", x, y)
        self.at = (x, y)
        time.sleep(0.05)

    def click(self, x, y, button=BTN_LEFT):
        # From a step up and left, so that the compositor looks again at what lies under the
        # pointer (the points the tests click keep that step on their side of an edge).
        self.move(x - 3, y - 3)
        self.move(x, y)
        self.send("button", button, 1)
        self.send("button", button, 0)
        time.sleep(0.1)

    def double_click(self, x, y):
        self.move(x - 3, y - 3)
        self.move(x, y)
        for _ in range(2):
            self.send("button", BTN_LEFT, 1)
            self.send("button", BTN_LEFT, 0)
            time.sleep(0.06)
        time.sleep(0.1)

    def drag(self, start, end, steps=10):
        self.move(*start)
        self.send("button", BTN_LEFT, 1)
        time.sleep(0.1)
        for step in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * step // steps,
                      start[1] + (end[1] - start[1]) * step // steps)
        time.sleep(0.1)
        self.send("button", BTN_LEFT, 0)
        time.sleep(0.1)

    def key(self, *codes):
        """Presses the keys in order and lets go of them in reverse: key(KEY_LEFTCTRL, KEY_H)."""
        for code in codes:
            self.send("key", code, 1)
            time.sleep(0.02)
        for code in reversed(codes):
            self.send("key", code, 0)
            time.sleep(0.02)
        time.sleep(0.1)


class ClickWindow:
    """wayland_click_window: a Wayland-native window as large as the screen (or fullscreen)."""

    def __init__(self, desktop, fullscreen=False, colour="0080ff"):
        env = dict(desktop.env, QT_QPA_PLATFORM="wayland")
        env.pop("DISPLAY", None)
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen([CLICK_WINDOW, *(["--fullscreen"] if fullscreen else []),
                                         colour], env=env, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True, bufsize=1)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.lines = []
        try:
            self.size = wait_until(self._ready, timeout=60, what="the Wayland-native window")
        except BaseException:
            self.close()
            raise

    def _ready(self):
        for line in self.poll():
            if line[0] == "ready":
                return int(line[1]), int(line[2])
        if self.process.poll() is not None:
            self.errors.seek(0)
            said = self.errors.read().decode(errors="replace")
            offered = [l for l in said.splitlines() if l.startswith("Available platform plugins")]
            if offered and "wayland" not in offered[0]:
                raise unittest.SkipTest("Qt's wayland platform plugin is missing (Debian's qt6-wayland)")
            raise RuntimeError(f"the Wayland-native window ended: {said.strip()[-400:]}")
        return None

    def poll(self):
        new = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                break
            new.append(line.split())
        self.lines += new
        return new

    def clicks(self):
        self.poll()
        return [(int(l[1]), int(l[2]), int(l[3])) for l in self.lines if l[0] == "click"]

    def active(self):
        self.poll()
        states = [l[1] == "1" for l in self.lines if l[0] == "active"]
        return bool(states) and states[-1]

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=5)
        self.process.stdout.close()
        self.errors.close()


class OnWayland:
    """What a user sees of the program under one compositor. A check the compositor refuses is
    named in `refused` with the reason: the test still makes sure that it is refused (so a
    compositor that starts to allow it is noticed) and is then skipped with that reason."""

    desktop_class = None
    refused = {}

    @classmethod
    def setUpClass(cls):
        cls.pictures = tempfile.mkdtemp(prefix="vellora-pictures-")
        try:
            cls.picture_path = make_picture(os.path.join(cls.pictures, "wayland.png"), *PICTURE,
                                            draw="xc:white")
            cls.desktop = cls.desktop_class().start_or_skip()
        except BaseException:
            shutil.rmtree(cls.pictures, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()
        shutil.rmtree(cls.pictures, ignore_errors=True)

    def setUp(self):
        self.desktop.check_alive()
        self.input = self.desktop.input

    def refusal(self, check):
        return self.refused.get(check)

    def start(self, fullscreen=False):
        """The program, then a Wayland-native window mapped after it and made active with a
        click of its own: the picture must stay above it all the same."""
        app = Vellora(self.desktop, last_path=self.picture_path)
        self.addCleanup(app.close)
        window = app.picture_window(timeout=60)
        self.assertEqual(self.desktop.geometry(window), (50, 50, *PICTURE, True))
        native = ClickWindow(self.desktop, fullscreen=fullscreen)
        self.addCleanup(native.close)
        # It tells it is ready once drawn; the compositor shows it a frame or more later, and a
        # click before that reaches nothing: clicked again until one reaches it.
        time.sleep(0.3)
        end = time.monotonic() + 60
        while True:
            self.input.click(1150, 740)
            try:
                wait_until(lambda: (1150, 740, 1) in native.clicks(), timeout=5,
                           what="a click on the Wayland-native window")
                break
            except AssertionError:
                if time.monotonic() > end:
                    raise
        wait_until(lambda: native.active(), what="the Wayland-native window active after its click")
        return app, window, native

    def assertClicks(self, native, points, reach, what):
        before = len(native.clicks())
        for x, y in points:
            self.input.click(x, y)
        expected = [(x, y, 1) for x, y in points] if reach else []
        if reach:
            wait_until(lambda: len(native.clicks()) >= before + len(points), timeout=5,
                       what=f"{what} on the Wayland-native window")
        else:
            time.sleep(0.4)
        self.assertEqual(native.clicks()[before:], expected, what)

    def focus_picture(self, window, native):
        """A click on the picture gives it the keyboard, as the compositor tells XWayland."""
        self.assertClicks(native, [(530, 370)], False, "a click on the picture")
        wait_until(lambda: self.desktop.active_window() == window, what="the picture active")

    def assertGeometry(self, window, expected, timeout=5.0):
        try:
            wait_until(lambda: self.desktop.geometry(window)[:4] == tuple(expected), timeout)
        except AssertionError:
            self.assertEqual(self.desktop.geometry(window)[:4], tuple(expected))

    def shot(self, name):
        """The composed screen, or the test skipped where the compositor shows it to no one."""
        shot = self.desktop.pixels(name)
        return lambda x, y: Desktop.pixel(shot, x, y)

    # --- the checks ---

    def test_the_picture_stays_above_a_native_window_at_its_place_and_takes_the_clicks_on_it(self):
        for case, fullscreen in (("a window as large as the screen", False),
                                 ("a fullscreen window", True)):
            with self.subTest(case):
                try:
                    app, window, native = self.start(fullscreen=fullscreen)
                    self.assertIn("_NET_WM_STATE_ABOVE", self.desktop.net_wm_state(window))
                    reason = self.refusal(f"above {case}")
                    if reason:
                        self.assertClicks(native, INSIDE, True, f"{self.desktop.name} still "
                                          f"covers the picture with {case}")
                        self.skipTest(f"refused by {self.desktop.name}: {reason}")
                    self.assertClicks(native, INSIDE, False, "clicks on the picture")
                    self.assertClicks(native, OUTSIDE, True, "clicks beside the picture")
                    # The picture gets its clicks: one makes it active, a right-click opens its menu.
                    self.focus_picture(window, native)
                    self.input.click(530, 370, button=BTN_RIGHT)
                    wait_until(self.desktop.popup_menu, what="the picture's menu")
                    self.input.key(KEY_ESC)
                    wait_until(lambda: self.desktop.popup_menu() is None, what="the menu closed")
                    self.assertEqual(self.desktop.geometry(window), (50, 50, *PICTURE, True))
                    # It is the picture's keeping above that holds it there: with B it no longer
                    # does, and a click on the native window brings that over the picture.
                    wait_until(lambda: self.desktop.active_window() == window, what="the picture active")
                    self.input.key(KEY_B)
                    wait_until(lambda: "_NET_WM_STATE_ABOVE" not in self.desktop.net_wm_state(window),
                               what="always-on-top off")
                    self.assertClicks(native, [(1150, 740)], True, "a click on the native window")
                    self.assertClicks(native, [(530, 370)], True, "a click on the native window over the picture")
                finally:
                    self.doCleanups()

    def test_the_screen_shows_the_picture_over_the_native_window_then_the_red_dot(self):
        app, window, native = self.start()
        pixel = self.shot("picture")
        self.assertEqual(pixel(290, 210), RED, "the disc of the picture")
        for x, y in INSIDE:
            self.assertEqual(pixel(x, y), WHITE, f"the picture at {x}, {y}")
        self.assertEqual(pixel(1150, 740), BLUE, "the native window")
        for x, y in OUTSIDE:   # maybe under a shadow the compositor casts round the picture
            self.assertTrue(native_blue(pixel(x, y)), f"the native window at {x}, {y}: {pixel(x, y)}")
        self.focus_picture(window, native)
        self.input.key(KEY_LEFTCTRL, KEY_H)
        app.marker()
        wait_until(lambda: not self.desktop.geometry(window)[4], what="the picture hidden")
        pixel = wait_until(lambda: (lambda p: p if p(530, 370) == BLUE else None)(self.shot("dot")),
                           what="the picture gone from the screen")
        r, g, b = pixel(42, 42)
        self.assertTrue(r > 200 and g < 40 and b < 40, f"the red dot's red at 42, 42, not {(r, g, b)}")
        self.assertTrue(native_blue(pixel(30, 30)), f"the native window beside the red dot: {pixel(30, 30)}")

    def test_click_through_lets_a_click_reach_the_native_window_beneath(self):
        app, window, native = self.start()
        self.focus_picture(window, native)
        self.input.key(KEY_C)
        marker = app.marker()
        self.assertEqual(self.desktop.geometry(marker), (35, 35, 15, 15, True))
        self.assertEqual(self.desktop.geometry(window), (50, 50, *PICTURE, True))
        reason = self.refusal("click-through")
        if reason:
            self.assertClicks(native, [(530, 370), (200, 600)], False,
                              f"{self.desktop.name} still keeps click-through's clicks from the window beneath")
            self.skipTest(f"refused by {self.desktop.name}: {reason}")
        self.assertClicks(native, [(530, 370), (200, 600)], True, "clicks through the picture")
        # The clicks gave the keyboard to the window beneath. A click on the red dot, then C on
        # it ends click-through: the picture, made anew, takes the clicks again.
        self.input.click(42, 42)
        self.input.key(KEY_C)
        renewed = wait_until(lambda: [w for w in self.desktop.find(r"^Vellora －") if w != window],
                             what="the picture made anew")[0]
        self.assertEqual(self.desktop.geometry(renewed), (50, 50, *PICTURE, True))
        self.assertClicks(native, [(530, 370)], False, "a click on the picture after click-through")

    def test_the_red_dot_stays_above_the_native_window_and_a_double_click_brings_the_picture_back(self):
        app, window, native = self.start()
        self.focus_picture(window, native)
        self.input.key(KEY_LEFTCTRL, KEY_H)
        marker = app.marker()
        wait_until(lambda: not self.desktop.geometry(window)[4], what="the picture hidden")
        self.assertEqual(self.desktop.geometry(marker), (35, 35, 15, 15, True))
        self.assertClicks(native, [(530, 370)], True, "a click where the picture was")
        self.assertClicks(native, [(42, 42)], False, "a click on the red dot")
        self.input.double_click(42, 42)
        wait_until(lambda: self.desktop.geometry(window)[4], what="the picture back")
        self.assertEqual(self.desktop.geometry(window), (50, 50, *PICTURE, True))
        wait_until(lambda: not self.desktop.geometry(marker)[4], what="the red dot gone")
        self.assertClicks(native, [(530, 370)], False, "a click on the picture brought back")

    def test_dragging_the_picture_moves_the_window_and_where_it_takes_clicks(self):
        app, window, native = self.start()
        self.input.drag((530, 370), (650, 440))
        self.assertGeometry(window, (170, 120, *PICTURE))
        # The compositor moves the picture on the screen in a frame of its own; where it shows
        # the screen, the disc is waited for at its new place.
        try:
            moved = lambda pixel: pixel(290 + 120, 210 + 70) == RED and pixel(290, 210) != RED
            wait_until(lambda: moved(self.shot("dragged")), what="the picture moved on the screen")
        except unittest.SkipTest:
            time.sleep(1.0)
        self.assertEqual(native.clicks()[-1], (1150, 740, 1), "the drag went to the picture, not to the native window")
        self.assertClicks(native, [(100, 100), (1200, 300)], True, "clicks where the picture was")
        self.assertClicks(native, [(1100, 740)], False, "a click where the picture is now")

    def test_opacity_blends_the_picture_over_the_native_window(self):
        app, window, native = self.start()
        self.assertEqual(self.shot("opaque")(700, 500), WHITE)
        self.focus_picture(window, native)
        self.input.key(KEY_5)
        wait_until(lambda: self.desktop.opacity(window) == 125 * 0x01010101, what="opacity 125")
        # White at 125/255 over the native window's 00 80 ff.
        blended = (125, 125 + 128 * 130 // 255, 255)
        near = lambda p: all(abs(a - b) <= 6 for a, b in zip(p, blended))
        reason = self.refusal("opacity")
        try:
            wait_until(lambda: near(self.shot("opacity-125")(700, 500)), timeout=20,
                       what="the picture blended")
        except AssertionError:
            if not reason:
                raise
            self.skipTest(f"refused by {self.desktop.name}: {reason}")
        self.assertFalse(reason, f"{self.desktop.name} now blends the picture")
        self.input.key(KEY_SPACE)
        wait_until(lambda: self.shot("opaque-again")(700, 500) == WHITE, what="opaque again")


class OnKWin(OnWayland, unittest.TestCase):
    desktop_class = KWinDesktop
    refused = {
        "above a fullscreen window":
            "kwin lifts the active fullscreen window above the windows kept above",
        "click-through":
            "kwin 5.27 sends the pointer to the picture's XWayland surface whatever the X "
            "window's input shape says, and XWayland drops the click there",
    }


class OnMutter(OnWayland, unittest.TestCase):
    desktop_class = MutterDesktop


class WithoutXWayland(unittest.TestCase):
    def test_a_wayland_session_without_xwayland_is_told_in_one_line(self):
        free = next(n for n in range(4242, 4400) if not os.path.exists(f"/tmp/.X11-unix/X{n}")
                    and not os.path.exists(f"/tmp/.X{n}-lock"))
        for case, changes, said, unsaid in (
                ("Wayland, no DISPLAY", {"WAYLAND_DISPLAY": "wayland-x"}, "xwayland", "no x display"),
                ("Wayland, DISPLAY of no server", {"WAYLAND_DISPLAY": "wayland-x", "DISPLAY": f":{free}"},
                 "xwayland", "no x display"),
                ("neither", {}, "no x display", "xwayland")):
            with self.subTest(case):
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
                result = subprocess.run([BINARY], env=dict(env, **changes), capture_output=True,
                                        text=True, timeout=20)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(said, lines[0].lower())
                self.assertNotIn(unsaid, lines[0].lower())
                if said == "xwayland":
                    self.assertIn("install the xwayland package", lines[0])
                    self.assertIn("log out and in again", lines[0])


if __name__ == "__main__":
    unittest.main()
