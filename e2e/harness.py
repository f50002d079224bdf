"""End-to-end harness: a private X display with a window manager and a compositor, the real
Vellora binary in a program folder of its own, and checks through xdotool, xwininfo and xprop."""

import os
import re
import select
import shutil
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.environ.get("VELLORA_BUILD", os.path.join(HERE, "..", "build"))
BINARY = os.path.join(BUILD, "vellora")
CLICK_LOGGER = os.path.join(BUILD, "click_logger")
DRAG_SOURCE = os.path.join(BUILD, "drag_source")
WINDOW_PROBE = os.path.join(BUILD, "window_probe")
ARTIFACTS = os.environ.get("VELLORA_ARTIFACTS", os.path.join(BUILD, "e2e-artifacts"))
LAST_FILE = "上次文件.txt"


# What the tests wait for comes in a moment on an idle machine and may take many seconds on a
# loaded one: the deadlines are as long as a failure may take to be told, never a measure of speed.
def wait_until(condition, timeout=30.0, interval=0.05, what="condition"):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


class Desktop:
    """Xvfb + openbox (+ picom). A part that does not start is an error, never a skip."""

    def __init__(self, width=1280, height=800, compositor=True):
        self.width, self.height, self.compositor = width, height, compositor
        self.processes = []
        self.display = None

    def start(self):
        self._start_xvfb()
        wait_until(lambda: self.run(["xdpyinfo"], check=False).returncode == 0, what="Xvfb answering")
        self._spawn(["openbox", "--config-file", os.path.join(HERE, "openbox-rc.xml")], "openbox")
        wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout, what="openbox")
        if self.compositor:
            self._spawn(["picom", "--config", "/dev/null", "--backend", "xrender"], "picom")
            wait_until(lambda: "_NET_WM_CM_S0" in self.run(
                ["xprop", "-root"], check=False).stdout or self._cm_owned(), what="picom")
        return self

    def _start_xvfb(self):
        """Xvfb on the first display number it can take. Other test runs may start theirs at the
        same moment, so a number that looks free is only asked for: Xvfb takes its lock file or
        ends, and says which number it serves (-displayfd) once it takes clients."""
        for number in range(90, 200):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            process = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                 f"{self.width}x{self.height}x24", "-nolisten", "tcp"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            with os.fdopen(read_end) as told:
                # Nothing but an ended Xvfb (the number was taken) leaves this empty.
                answered, _, _ = select.select([told], [], [], 60)
                served = told.readline().strip() if answered else ""
            if served == str(number):
                self.display = f":{number}"
                self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
                self.env.pop("WAYLAND_DISPLAY", None)
                self.processes.append(("Xvfb", process))
                return
            process.kill()
            process.wait(timeout=30)
        raise RuntimeError("Xvfb found no free display number from :90 to :199")

    def _cm_owned(self):
        out = self.run(["xdotool", "search", "--all", "--class", "picom"], check=False).stdout
        return bool(out.strip())

    def _spawn(self, argv, name):
        process = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append((name, process))
        time.sleep(0.2)
        if process.poll() is not None:
            raise RuntimeError(f"{name} did not start (exit {process.returncode})")

    def check_alive(self):
        for name, process in self.processes:
            if process.poll() is not None:
                raise RuntimeError(f"{name} stopped (exit {process.returncode})")

    def stop(self):
        for _, process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
        self.processes.clear()

    def run(self, argv, check=True, **kwargs):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, check=check,
                              **kwargs)

    def caught_up(self, pid, timeout=60.0):
        """Waits until the program with this process id has handled every event the X server
        gave it so far: it answers a ping, as a window manager sends one, only after them. Nothing
        to wait for where no window of it takes pings; an error where none answers in time."""
        done = self.run([WINDOW_PROBE, str(pid), str(int(timeout * 1000))], timeout=timeout + 60)
        answer = [line.split() for line in done.stdout.splitlines() if line.startswith("ping ")]
        if answer and answer[-1][1] != "none" and answer[-1][2] == "none":
            raise AssertionError(f"process {pid} answered no ping within {timeout:g} s")

    # --- input ---
    def xdotool(self, *args):
        return self.run(["xdotool", *map(str, args)]).stdout

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y)
        time.sleep(0.1)
        self.xdotool("click", button)

    # --- windows ---
    def find(self, name_regex, visible=True):
        args = ["search"] + (["--onlyvisible"] if visible else []) + ["--name", name_regex]
        out = self.run(["xdotool", *args], check=False).stdout.split()
        return [int(w) for w in out]

    def geometry(self, window):
        """(left, top, width, height, mapped) from xwininfo."""
        info = self.run(["xwininfo", "-id", str(window)]).stdout
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        mapped = "IsViewable" in info
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                value("Height"), mapped)

    def prop(self, window, name):
        out = self.run(["xprop", "-id", str(window), name], check=False).stdout
        return out.split("=", 1)[1].strip() if "=" in out else None

    def opacity(self, window):
        value = self.prop(window, "_NET_WM_WINDOW_OPACITY")
        return int(value) if value is not None else None

    def net_wm_state(self, window):
        return self.prop(window, "_NET_WM_STATE") or ""

    def popup_menu(self):
        """The open popup menu's window, if one is shown."""
        for window in self.find(".*"):
            try:
                if self.prop(window, "_NET_WM_NAME") == '"vellora"' and self.geometry(window)[4]:
                    return window
            except subprocess.CalledProcessError:
                pass   # a window that went between the search and the look at it
        return None

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).stdout.strip()
        return int(out) if out else None

    # --- pixels ---
    def screenshot(self, name):
        path, taken = self._shot(name)
        os.replace(taken, path)
        return path

    def pixels(self, name):
        """The screen as (width, height, rgb bytes)."""
        path, taken = self._shot(name)
        try:
            raw = subprocess.run(["convert", taken, "-depth", "8", "rgb:-"], capture_output=True,
                                 check=True).stdout
        finally:
            os.replace(taken, path)
        return self.width, self.height, raw

    def _shot(self, name):
        """The screen in a file of this run's own, and where it is kept as the artifact `name`.
        Other runs may keep theirs under the same name at the same time: each is taken aside,
        read from there and then renamed, so none reads another's half-written picture."""
        path = os.path.join(ARTIFACTS, name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        fd, taken = tempfile.mkstemp(prefix=f".{os.path.basename(name)}-", suffix=".png",
                                     dir=os.path.dirname(path))
        os.close(fd)
        os.chmod(taken, 0o644)   # readable by whoever looks into the artifacts, as import leaves its own
        try:
            self.run(["import", "-window", "root", taken])
        except BaseException:
            os.unlink(taken)
            raise
        return path, taken

    @staticmethod
    def pixel(shot, x, y):
        width, _, raw = shot
        i = (y * width + x) * 3
        return tuple(raw[i:i + 3])


class ClickLogger:
    """A plain window of the tests' own that reports the clicks it receives."""

    def __init__(self, desktop, name, x, y, width, height, colour="00c000"):
        self.process = subprocess.Popen(
            [CLICK_LOGGER, name, str(x), str(y), str(width), str(height), colour],
            env=desktop.env, stdout=subprocess.PIPE, text=True, bufsize=1)
        line = self.process.stdout.readline()
        if not line.startswith("ready"):
            raise RuntimeError("click logger did not start")
        self.window = int(line.split()[1])
        os.set_blocking(self.process.stdout.fileno(), False)
        self.clicks = []
        # Asked to be shown, it shows once the window manager has mapped it.
        wait_until(lambda: desktop.geometry(self.window)[4], what=f"the click logger {name} shown")

    def poll(self):
        while True:
            line = self.process.stdout.readline()
            if not line:
                return self.clicks
            if line.startswith("click"):
                self.clicks.append(tuple(int(v) for v in line.split()[1:3]))

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=5)


class Vellora:
    """The program, copied into a program folder of its own so its last-file file is private.
    Given a folder, the program runs from there as it is (an installed copy); given a user, it
    runs as that user with env added to the desktop's environment."""

    def __init__(self, desktop, last_path=None, last_raw=None, folder=None, user=None, env=None,
                 args=(), binary=BINARY, stderr=subprocess.DEVNULL):
        self.desktop = desktop
        self.own_folder = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="vellora-e2e-")
        self.binary = os.path.join(self.folder, "vellora")
        if self.own_folder:
            shutil.copy2(binary, self.binary)
        if last_path is not None:
            self.write_last_file(last_path)
        elif last_raw is not None:
            with open(self.last_file, "wb") as f:
                f.write(last_raw)
        argv = [self.binary] if user is None else ["runuser", "-u", user, "--", self.binary]
        argv += list(args)
        self.process = subprocess.Popen(argv, cwd=self.folder, env=dict(desktop.env, **(env or {})),
                                        stdout=subprocess.DEVNULL, stderr=stderr)

    @property
    def last_file(self):
        return os.path.join(self.folder, LAST_FILE)

    def write_last_file(self, path):
        with open(self.last_file, "wb") as f:
            f.write(path.encode("utf-8"))

    def read_last_file(self):
        with open(self.last_file, "rb") as f:
            return f.read().decode("utf-8")

    def picture_window(self, timeout=60.0):
        return wait_until(lambda: self._one(r"^Vellora －"), timeout, what="the picture window")

    def marker(self, timeout=30.0):
        return wait_until(lambda: self._one(r"^Vellora$"), timeout, what="the red dot")

    def _one(self, regex):
        found = self.desktop.find(regex)
        return found[-1] if found else None

    def wait_exit(self, timeout=60.0):
        return self.process.wait(timeout=timeout)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=5)
        if self.own_folder:
            shutil.rmtree(self.folder, ignore_errors=True)


def make_picture(path, width, height, draw="gradient:navy-gold"):
    """A picture of the tests' own: a gradient with a red disc near the top-left corner."""
    subprocess.run(["convert", "-size", f"{width}x{height}", draw, "-fill", "red", "-draw",
                    f"circle {width // 4},{height // 4} {width // 4 + max(width // 10, 2)},{height // 4}",
                    path], check=True)
    return path


class DesktopTestCase(unittest.TestCase):
    """One display per test class; a fresh program per test."""

    compositor = True
    screen = (1280, 800)

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(*cls.screen, compositor=cls.compositor).start()
        cls.pictures = tempfile.mkdtemp(prefix="vellora-pictures-")

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()
        shutil.rmtree(cls.pictures, ignore_errors=True)

    def setUp(self):
        self.desktop.check_alive()
        self.apps = []
        self.loggers = []

    def tearDown(self):
        for app in self.apps:
            app.close()
        for logger in self.loggers:
            logger.close()

    def picture(self, name, width, height, **kw):
        return make_picture(os.path.join(self.pictures, name), width, height, **kw)

    def launch(self, **kw):
        app = Vellora(self.desktop, **kw)
        self.apps.append(app)
        return app

    def logger(self, *args, **kw):
        logger = ClickLogger(self.desktop, *args, **kw)
        self.loggers.append(logger)
        return logger

    def program_ids(self):
        """The process ids of the programs this test started that still run."""
        return [app.process.pid for app in self.apps if app.process.poll() is None]

    def drag_files(self, files, to, settle=0.3):
        """Drags the files as a file manager does (XDND), from a window of the tests' own at
        1100,650 to the screen point `to`, and drops them there."""
        source = subprocess.Popen([DRAG_SOURCE, "1100", "650", *files], env=self.desktop.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (source.kill(), source.wait(timeout=5)))
        wait_until(lambda: self.desktop.find(r"^drag source$"), what="the drag source")
        time.sleep(settle)
        self.desktop.xdotool("mousemove", 1160, 710)
        time.sleep(0.2)
        self.desktop.xdotool("mousedown", 1)
        for step in range(1, 11):
            self.desktop.xdotool("mousemove", 1160 + (to[0] - 1160) * step // 10,
                                 710 + (to[1] - 710) * step // 10)
            time.sleep(0.05)
        time.sleep(settle)
        # A source drops only where the target has said it takes the drop; let go before that
        # answer has come back, and the source leaves instead. The source sends its last position
        # once it has handled the moves, and the target answers it once it has handled that (a
        # position held back while an answer was awaited goes out with the answer: twice round).
        for _ in range(2):
            for pid in [source.pid, *self.program_ids()]:
                self.desktop.caught_up(pid)
        self.desktop.xdotool("mouseup", 1)

    def assertGeometry(self, window, expected, timeout=20.0):
        try:
            wait_until(lambda: self.desktop.geometry(window)[:4] == tuple(expected), timeout)
        except AssertionError:
            self.assertEqual(self.desktop.geometry(window)[:4], tuple(expected))
