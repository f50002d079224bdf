#!/usr/bin/env python3
"""Random use of the real program: tools/monkey.sh builds it with AddressSanitizer and
UndefinedBehaviorSanitizer, lays out a scratch tree and runs this as an unprivileged user that
owns nothing else. Usage: monkey.py SECONDS SCRATCH

In SCRATCH it makes a folder of good and bad pictures, starts Xvfb (1280×800) with openbox,
starts the program on one of the pictures and gives it seeded random keys, clicks, drags, mouse
moves, wheel steps, drops and pastes (MONKEY_SEED repeats a run's choices). Every few events it
checks that the program answers a window manager's ping within 2 s, that its picture or its red
dot is on the screen, and that its last-file file names one picture. A crash, a sanitizer
report, a hang (no answer for 2 minutes) or a lost window (none shown once the program and the
window manager have done all they were given) is written to SCRATCH/logs with the events that
led to it; the program is then started again, as it is after it quits normally (X, the menu),
until SECONDS have passed. An answer that came after 2 s, but came, is written down and told as
a slow answer. The verdicts wait as long as the sanitized program takes on a loaded machine:
they are reached sooner only where nothing is left to wait for. Exit status 1 when anything but
slow answers was found."""

import collections
import os
import random
import re
import select
import signal
import subprocess
import sys
import time
import urllib.parse

SCREEN = (1280, 800)
PING_TIMEOUT_MS = 2000
# A program that answers no ping for this long has stopped: the sanitized program on a loaded
# machine may take tens of seconds over the longest work the events ask of it (an effect on a
# window of 8192 × 8192 pixels, several of them queued), and answers once that is done.
HANG_MS = 120000
START_S = 120  # for the first window of a sanitized start on a loaded machine
# Between windows (the picture closing, the red dot showing, a window made anew) the program and
# the window manager may take this long on a loaded machine; what shows is judged sooner once
# neither has used a processor for QUIET_S, which is longer than any wait the program sets
# itself before it changes a window, and the program has then answered a ping.
WINDOW_CHANGE_S = 120
QUIET_S = 3.0
TOOL_S = 120  # for one call of xdotool, xprop or xclip on a loaded machine
CHECK_EVERY = 5  # events between checks
HISTORY = 20  # events kept for a report
STUCK_CHECKS = 4  # checks spent in a dialog or menu before Escape is pressed for the user
LAST_FILE = "上次文件.txt"
PICTURE_TITLE = "Vellora －"  # the picture window's title starts so; the red dot's is "Vellora"

KEYS = ([chr(c) for c in range(ord("a"), ord("z") + 1)] + [str(d) for d in range(10)] +
        ["Left", "Right", "Up", "Down", "Prior", "Next", "Home", "End", "Insert", "Delete",
         "space", "Escape", "F1", "F2", "Return", "Tab", "minus", "KP_Add", "bracketleft",
         "bracketright"])
HELD_KEYS = ["F1", "f"]  # what shows only while the key is held
MODIFIERS = ["ctrl", "shift", "alt"]

# A sanitizer's report begins with one of these lines; a deadly signal under AddressSanitizer too.
REPORT = re.compile(r"^==\d+==ERROR: \w+Sanitizer|^.*runtime error: ", re.MULTILINE)

Window = collections.namedtuple(
    "Window", "id viewable override x y width height opacity pingable takes_input name")


def is_dot(w):
    return w.name == "Vellora" and not w.override


def is_picture(w):
    # Without a picture the window has no title of its own, and X shows the program's name.
    return not w.override and (w.name.startswith(PICTURE_TITLE) or w.name == "vellora")


def on_screen(w):
    return (w.viewable and w.opacity != 0 and w.x < SCREEN[0] and w.y < SCREEN[1]
            and w.x + w.width > 0 and w.y + w.height > 0)


def shows_for_program(windows):
    """The picture or the red dot stands for the program, or a dialog or menu of it is open."""
    return any(stands_for_program(w) or (w.viewable and not (is_picture(w) or is_dot(w)))
               for w in windows)


def processor_use(pids):
    """The processor time the processes have used so far (clock ticks, all threads), and whether
    a thread of them runs or waits for a processor."""
    ticks, running = [], False
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except FileNotFoundError:
            ticks.append(None)
            continue
        for task in tasks:
            try:
                with open(f"/proc/{pid}/task/{task}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except FileNotFoundError:
                continue  # a thread that ended meanwhile
            running |= fields[0] == "R"
            ticks.append((pid, task, int(fields[11]) + int(fields[12])))  # utime, stime
    return ticks, running


def with_held(mods):
    return f" with {'+'.join(mods)}" if mods else ""


def stands_for_program(w):
    """The picture, unless it lets clicks through, or the red dot, shown where the user sees it."""
    return on_screen(w) and (is_dot(w) or (is_picture(w) and w.takes_input))


# --- the pictures ---

def make_pictures(folder):
    """Good pictures of several kinds and shapes, bad ones that only look like pictures, and a
    subfolder with more. Returns (good, bad) paths."""
    def jpeg(name, width, height, colours="navy-gold", *cjpeg_args):
        path = os.path.join(folder, name)
        cx, cy = width // 4, height // 4  # a red disc near the top-left corner
        disc = f"circle {cx},{cy} {cx + max(width // 10, 1)},{cy}"
        ppm = subprocess.run(["convert", "-size", f"{width}x{height}", f"gradient:{colours}",
                              "-fill", "red", "-draw", disc, "ppm:-"],
                             capture_output=True, check=True).stdout
        with open(path, "wb") as out:
            subprocess.run(["cjpeg", *cjpeg_args], input=ppm, stdout=out, check=True)
        return path

    def convert(name, width, height, colours):
        path = os.path.join(folder, name)
        subprocess.run(["convert", "-size", f"{width}x{height}", f"gradient:{colours}", path],
                       check=True)
        return path

    def raw(name, data):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    more = os.path.join(folder, "更多 图片")
    deeper = os.path.join(more, "深")
    os.makedirs(deeper)
    good = [jpeg("a-300x200.jpg", 300, 200), jpeg("b-640x480.jpg", 640, 480, "teal-white"),
            jpeg("c-1600x1000.jpg", 1600, 1000, "black-orange", "-progressive"),
            jpeg("d-48x48.jpg", 48, 48, "green-blue"), jpeg("tall-1x410.jpg", 1, 410),
            jpeg("wide-1000x2.jpg", 1000, 2, "red-blue"),
            convert("e-200x150.bmp", 200, 150, "purple-yellow"),
            convert("f-240x180.png", 240, 180, "gray-pink"),
            jpeg(os.path.join(more, "g-400x300.jpg"), 400, 300, "brown-cyan"),
            jpeg(os.path.join(more, "h-120x500.jpg"), 120, 500, "white-black"),
            convert(os.path.join(more, "i-90x60.bmp"), 90, 60, "blue-red"),
            jpeg(os.path.join(deeper, "k-200x200.jpg"), 200, 200, "olive-navy")]
    whole = read(good[1])
    bad = [raw("truncated.jpg", whole[:len(whole) // 2]), raw("empty.jpg", b""),
           raw("text.jpg", "这不是图片\nnot a picture\n".encode()),
           raw("huge-header.jpg", with_size_claimed(read(good[3]), 65500, 65500)),
           raw(os.path.join(more, "truncated.bmp"), read(good[6])[:100])]
    return good, bad


def read(path):
    with open(path, "rb") as f:
        return f.read()


def with_size_claimed(jpeg, width, height):
    """The JPEG with its frame header (SOF0) claiming another size; its data stays as it is."""
    at = 2
    while at + 9 < len(jpeg):
        marker, length = jpeg[at + 1], int.from_bytes(jpeg[at + 2:at + 4], "big")
        if marker == 0xC0:
            header = bytearray(jpeg)
            header[at + 5:at + 9] = height.to_bytes(2, "big") + width.to_bytes(2, "big")
            return bytes(header)
        at += 2 + length
    raise ValueError("no baseline frame header")


# --- the display ---

class Desktop:
    """Xvfb on a display number it picks itself, with openbox configured as the harness does.
    One that does not start is stopped before the error is raised: nothing of it stays."""

    def __init__(self, scratch, logs):
        self.xvfb = self.wm = None
        try:
            self.start(scratch, logs)
        except BaseException:
            self.stop()
            raise

    def start(self, scratch, logs):
        read_end, write_end = os.pipe()
        with open(os.path.join(logs, "xvfb.log"), "wb") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                 "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(write_end)
        # Xvfb writes its number once it takes clients; only an Xvfb that ended leaves it unwritten.
        with os.fdopen(read_end) as numbers:
            told, _, _ = select.select([numbers], [], [], START_S)
            number = numbers.readline().strip() if told else ""
        if not number:
            raise RuntimeError("Xvfb did not start (see logs/xvfb.log)")
        self.env = dict(os.environ, DISPLAY=f":{number}", QT_QPA_PLATFORM="xcb")
        with open(os.path.join(logs, "openbox.log"), "wb") as log:
            self.wm = subprocess.Popen(
                ["openbox", "--config-file", os.path.join(scratch, "tools", "openbox-rc.xml")],
                env=self.env, stdout=subprocess.DEVNULL, stderr=log)
        # Running, openbox has put its check window on the root window.
        end = time.monotonic() + START_S
        check = "_NET_SUPPORTING_WM_CHECK"
        while f"{check}(WINDOW)" not in self.run("xprop", "-root", check).stdout:
            if self.wm.poll() is not None:
                raise RuntimeError(f"openbox ended as it started (exit {self.wm.returncode}; "
                                   "see logs/openbox.log)")
            if time.monotonic() > end:
                raise RuntimeError(f"openbox did not start within {START_S} s (see logs/openbox.log)")
            time.sleep(0.1)

    def run(self, *argv, timeout=TOOL_S):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)

    def copy(self, kind, data):
        """Puts data on the clipboard. xclip stays in the background, serving it until another
        owner takes it, so its output is not waited for."""
        subprocess.run(["xclip", "-selection", "clipboard", "-t", kind, "-i"], env=self.env,
                       input=data, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TOOL_S)

    def stop(self):
        for process in (self.wm, self.xvfb):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


# --- the run ---

class Monkey:
    def __init__(self, seconds, scratch):
        self.seconds = seconds
        self.scratch = scratch
        self.logs = os.path.join(scratch, "logs")
        self.program_dir = os.path.join(scratch, "program")
        self.tools = os.path.join(scratch, "tools")
        self.seed = int(os.environ.get("MONKEY_SEED") or random.SystemRandom().randrange(1 << 32))
        self.rng = random.Random(self.seed)
        self.good, self.bad = make_pictures(os.path.join(scratch, "pictures"))
        self.history = collections.deque(maxlen=HISTORY)
        self.event_log = open(os.path.join(self.logs, "events.log"), "w", encoding="utf-8")
        self.events = self.runs = self.restarts = self.findings = self.out_of_reach = self.slow = 0
        self.found = collections.Counter()  # by kind; a crash with a report counts as both
        self.program = None
        self.windows = []  # the program's windows at the last look
        self.stuck = 0  # checks in a row with a dialog or menu of the program open
        self.wrong_last_file = None  # the last-file file's content last reported
        self.start = time.monotonic()

    # --- the program ---

    def start_program(self):
        self.runs += 1
        self.argument = self.rng.choice(self.good if self.rng.random() < 0.75 else self.bad)
        self.stderr_path = os.path.join(self.logs, f"run-{self.runs:03}.log")
        with open(self.stderr_path, "wb") as err:
            self.program = subprocess.Popen(
                [os.path.join(self.program_dir, "vellora"), self.argument], cwd=self.program_dir,
                env=self.desktop.env, stdin=subprocess.DEVNULL, stdout=err, stderr=err)
        self.note(f"start run {self.runs}: vellora {self.argument}")
        # Until a window shows, through a long start-up under the sanitizers on a busy machine.
        end = time.monotonic() + START_S
        while time.monotonic() < end and self.program.poll() is None:
            if any(w.viewable for w in self.look()[0]):
                return
            time.sleep(0.1)

    def stderr_report(self):
        text = read(self.stderr_path).decode("utf-8", "replace")
        found = REPORT.search(text)
        return text[found.start():] if found else None

    def program_ended(self, code):
        """The program ended by itself: a quit is normal, anything else is a finding."""
        report = self.stderr_report()
        if code == 0 and not report:
            self.restarts += 1
            self.note(f"run {self.runs} quit normally")
        else:
            why = f"killed by signal {-code}" if code < 0 else f"exit code {code}"
            if code != 0:
                self.found["crash"] += 1
            if report:
                self.found["sanitizer report"] += 1
            self.record("crash" if not report else "sanitizer report", why, report)
        self.program = None

    def end_program(self, why):
        """Ends a program that no longer answers: SIGABRT first, so that AddressSanitizer prints
        where it was, then SIGKILL."""
        self.found["hang"] += 1
        self.note(f"{why}: SIGABRT, for AddressSanitizer to print where it is")
        self.program.send_signal(signal.SIGABRT)
        try:
            self.program.wait(timeout=HANG_MS / 1000)   # its report is written on a loaded machine too
        except subprocess.TimeoutExpired:
            self.program.kill()
            self.program.wait()
        self.record("hang", why, self.stderr_report())
        self.program = None

    # --- looking at it ---

    def probe(self, timeout_ms):
        return self.desktop.run(os.path.join(self.tools, "window_probe"), str(self.program.pid),
                                str(timeout_ms), timeout=timeout_ms / 1000 + TOOL_S)

    def ping(self, timeout_ms):
        """Milliseconds the program took to answer one more ping (0 when no window of it takes
        pings), None for no answer."""
        done = self.probe(timeout_ms)
        for line in done.stdout.splitlines():
            kind, window, took = (line.split() + ["", "", ""])[:3]
            if kind == "ping":
                return 0.0 if window == "none" else None if took == "none" else float(took)
        return 0.0

    def look(self, ping=False):
        """The program's windows, and with ping how many milliseconds it took to answer one (None
        for no answer; 0 when no window of it takes pings)."""
        done = self.probe(PING_TIMEOUT_MS if ping else 0)
        if done.returncode != 0:
            raise RuntimeError(f"window_probe failed: {done.stderr.strip()}")
        windows, answer = [], 0.0
        for line in done.stdout.splitlines():
            kind, _, rest = line.partition(" ")
            if kind == "window":
                f = rest.split(" ", 9)
                windows.append(Window(int(f[0]), f[1] == "viewable", f[2] == "override", int(f[3]),
                                      int(f[4]), int(f[5]), int(f[6]), int(f[7]), f[8] == "ping",
                                      f[9].startswith("input"), f[9].partition(" ")[2]))
            elif kind == "ping" and rest != "none none":
                took = rest.split()[1]
                answer = None if took == "none" else float(took)
        self.windows = windows
        return windows, answer

    def check(self):
        """What must hold whatever the user did. A hang or a lost window ends the program."""
        windows, answer = self.look(ping=True)
        if self.program.poll() is not None:
            return
        if answer is None:
            # Slow, or stopped: a long piece of work (an effect on a window of 8192 × 8192 pixels
            # is over a second, several under the sanitizers) answers a later ping.
            later = self.ping(HANG_MS - PING_TIMEOUT_MS)
            if later is None:
                self.end_program(f"no answer to a ping within {HANG_MS / 1000:g} s")
                return
            self.slow += 1
            self.record("slow answer", f"no answer to a ping within {PING_TIMEOUT_MS / 1000:g} s; "
                        f"the next took {later:.0f} ms")
        # A dialog, the help window or a menu holding the program for many events is left.
        extra = [w for w in windows if w.viewable and not (is_picture(w) or is_dot(w))]
        self.stuck = self.stuck + 1 if extra else 0
        if self.stuck >= STUCK_CHECKS:
            self.escape(extra)
        # Between windows (the picture closing, the red dot showing) a while may pass; while a
        # dialog or menu is open, what must show is checked once it has gone.
        if not shows_for_program(windows):
            windows = self.settled_windows()
            if windows is None:
                return
        if shows_for_program(windows):
            self.check_last_file()
            return
        if any(is_picture(w) and on_screen(w) and not w.takes_input for w in windows):
            # Space or a double-click on the red dot while the picture lets clicks through hides
            # the dot and leaves the picture so, as the program means to: the user has put it out
            # of reach. It is ended as a logout ends it, and started again.
            self.out_of_reach += 1
            self.note("click-through with the red dot hidden: out of reach, started again")
            self.finish()
            return
        self.found["window lost"] += 1
        self.record("window lost", "neither the picture nor the red dot is on the screen")
        self.program.kill()
        self.program.wait()
        self.program = None

    def settled_windows(self):
        """The program's windows once one stands for it again, or once it and the window manager
        have done all they were given, or after WINDOW_CHANGE_S; None when the program ended or
        stopped answering meanwhile (a hang, ended here)."""
        end = time.monotonic() + WINDOW_CHANGE_S
        pids = (self.program.pid, self.desktop.wm.pid)
        last, since = None, time.monotonic()
        while True:
            windows = self.look()[0]
            if self.program.poll() is not None:
                return None
            if shows_for_program(windows):
                return windows
            if time.monotonic() > end:
                self.note(f"nothing shown for {WINDOW_CHANGE_S} s")
                return windows
            # Looking asks nothing of either: a processor used is work of their own.
            now, running = processor_use(pids)
            if running or now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= QUIET_S:
                # Idle, it has handled every event it was given once it answers.
                if self.ping(HANG_MS) is None:
                    self.end_program(f"idle and no answer to a ping within {HANG_MS / 1000:g} s")
                    return None
                windows = self.look()[0]
                if self.program.poll() is not None:
                    return None
                if not shows_for_program(windows):
                    self.note(f"the program and the window manager idle for {QUIET_S:g} s, "
                              "the program answering: nothing more to wait for")
                return windows
            time.sleep(0.2)

    def escape(self, shown):
        """Out of a dialog or menu that held the program for many events, as a user would."""
        self.stuck = 0
        window = self.rng.choice(shown)
        self.act(f"escape from {window.name!r}",
                 *([] if window.override else ["windowactivate", window.id, "sleep", 0.05]),
                 "key", "Escape")

    def check_last_file(self):
        try:
            raw = read(os.path.join(self.program_dir, LAST_FILE))
        except FileNotFoundError:
            return
        wrong = self.last_file_fault(raw)
        # One report for each wrong content, not one for every check while it stays.
        if wrong and raw != self.wrong_last_file:
            self.wrong_last_file = raw
            self.found["last-file file"] += 1
            self.record("last-file file", f"{LAST_FILE} {wrong}: {raw!r}")

    def last_file_fault(self, raw):
        """What is wrong with the last-file file's content. It holds one whole absolute path
        (none when the program showed no picture): a file under the scratch tree, or an existing
        one the file dialog found elsewhere."""
        try:
            path = raw.decode("utf-8")
        except UnicodeDecodeError:
            return "is not UTF-8"
        if any(c in path for c in "\r\n\0"):
            return "holds a line end or a NUL"
        if not path:
            return None
        if not os.path.isabs(path):
            return "holds a relative path"
        if os.path.isdir(path):
            return "names a folder"
        if not path.startswith(self.scratch + "/") and not os.path.isfile(path):
            return "names no file"
        return None

    # --- events ---

    def note(self, text):
        line = f"{time.monotonic() - self.start:8.2f}  {text}"
        self.history.append(line)
        print(line, file=self.event_log, flush=True)

    def act(self, what, *xdotool):
        """One event through xdotool; a failed step (a window gone meanwhile) lets go of every
        key and button it may have held."""
        self.events += 1
        done = self.desktop.run("xdotool", *map(str, xdotool))
        failure = done.stderr.strip().splitlines()[:1]
        self.note(what if done.returncode == 0 else f"{what} (xdotool: {' '.join(failure)})")
        if done.returncode != 0:
            self.desktop.run("xdotool", "keyup", *MODIFIERS, "mouseup", "1", "mouseup", "3")

    def modifiers(self, chance):
        return [m for m in MODIFIERS if self.rng.random() < chance]

    def point(self):
        """Mostly on or around one of the program's windows, a menu or dialog of it more often
        while one is open; now and then anywhere on the screen."""
        shown = [w for w in self.look()[0] if on_screen(w)]
        extra = [w for w in shown if not (is_picture(w) or is_dot(w))]
        r = self.rng.random()
        if not shown or r > 0.85:
            return self.rng.randrange(SCREEN[0]), self.rng.randrange(SCREEN[1])
        w = self.rng.choice(extra if extra and self.rng.random() < 0.6 else shown)
        margin = 0 if r < 0.65 else 40
        x = w.x + self.rng.randint(-margin, w.width - 1 + margin)
        y = w.y + self.rng.randint(-margin, w.height - 1 + margin)
        return min(max(x, 0), SCREEN[0] - 1), min(max(y, 0), SCREEN[1] - 1)

    def key(self):
        key = "+".join(self.modifiers(0.15) + [self.rng.choice(KEYS)])
        managed = [w for w in self.windows if on_screen(w) and not w.override]
        # Now and then the user first brings the program to the front.
        if managed and self.rng.random() < 0.3:
            window = self.rng.choice(managed)
            self.act(f"key {key} on {window.name!r}", "windowactivate", window.id, "sleep", 0.05,
                     "key", key)
        else:
            self.act(f"key {key}", "key", key)

    def held_key(self):
        key = self.rng.choice(HELD_KEYS)
        held = round(self.rng.uniform(0.1, 1.0), 2)
        self.act(f"hold {key} for {held} s", "keydown", key, "sleep", held, "keyup", key)

    def click(self):
        x, y = self.point()
        mods = self.modifiers(0.1)
        button, double = self.rng.choice([(1, False)] * 5 + [(3, False)] * 3 + [(1, True)] * 2)
        what = f"{'double-' if double else ''}click {button} at {x},{y}{with_held(mods)}"
        clicking = ["click", "--repeat", 2, "--delay", 80, button] if double else ["click", button]
        self.act(what, "mousemove", x, y, "sleep", 0.05, *self.holding(mods, clicking))

    def holding(self, mods, steps):
        """xdotool steps with the modifiers held down around them."""
        return ([a for m in mods for a in ("keydown", m)] + steps +
                [a for m in mods for a in ("keyup", m)])

    def drag(self):
        start = x, y = self.point()
        mods = self.modifiers(0.15)
        button = 1 if self.rng.random() < 0.8 else 3
        steps = []
        for _ in range(self.rng.randint(2, 8)):
            x = min(max(x + self.rng.randint(-150, 150), 0), SCREEN[0] - 1)
            y = min(max(y + self.rng.randint(-150, 150), 0), SCREEN[1] - 1)
            steps += ["mousemove", x, y, "sleep", 0.03]
        what = f"drag {button} to {x},{y} in {len(steps) // 4} steps{with_held(mods)}"
        self.act(what, "mousemove", *start, *self.holding(mods, ["mousedown", button, *steps,
                                                                   "mouseup", button]))

    def move(self):
        """Ctrl, Shift or Alt held while the mouse moves: width, opacity, magnifying."""
        x, y = self.point()
        mods = self.modifiers(0.3) or [self.rng.choice(MODIFIERS)]
        steps = []
        for _ in range(self.rng.randint(2, 10)):
            x = min(max(x + self.rng.randint(-60, 60), 0), SCREEN[0] - 1)
            y = min(max(y + self.rng.randint(-60, 60), 0), SCREEN[1] - 1)
            steps += ["mousemove", x, y, "sleep", 0.02]
        self.act(f"move to {x},{y}{with_held(mods)}", *self.holding(mods, steps))

    def wheel(self):
        x, y = self.point()
        mods = self.rng.choice([[], [], ["alt"], ["ctrl"], ["shift"], self.modifiers(0.5)])
        button = self.rng.choice([4, 4, 5, 5, 6, 7])
        turns = self.rng.randint(1, 6)
        what = f"wheel {button} ×{turns} at {x},{y}{with_held(mods)}"
        self.act(what, "mousemove", x, y, "sleep", 0.05,
                 *self.holding(mods, ["click", "--repeat", turns, "--delay", 40, button]))

    def some_paths(self):
        pictures = os.path.join(self.scratch, "pictures")
        everything = self.good + self.bad + [os.path.join(pictures, "更多 图片"),
                                             os.path.join(pictures, "gone.jpg")]
        return self.rng.sample(everything, self.rng.randint(1, 3))

    def paste(self):
        """Puts a picture, picture data or file names on the clipboard and presses Ctrl+V."""
        kind = self.rng.choice(["image/png", "image/png", "text/uri-list", "text/plain"])
        if kind == "image/png":
            source = self.rng.choice(self.good + self.bad)
            data = read(source)
            what = f"paste {os.path.basename(source)} as image/png"
        else:
            paths = self.some_paths()
            data = ("".join("file://" + urllib.parse.quote(p) + "\r\n" for p in paths)
                    if kind == "text/uri-list" else paths[0]).encode()
            what = f"paste {kind} {paths}"
        self.desktop.copy(kind, data)
        self.act(what, "key", "ctrl+v")

    def drop(self):
        """Drags files from a window of its own onto the program, as a file manager does."""
        shown = [w for w in self.look()[0] if on_screen(w)]
        spots = [(1100, 650), (20, 650), (1100, 20), (20, 20), (560, 650)]
        free = [s for s in spots if not any(w.x < s[0] + 140 and s[0] - 20 < w.x + w.width and
                                            w.y < s[1] + 140 and s[1] - 20 < w.y + w.height
                                            for w in shown)]
        targets = [w for w in shown if is_picture(w) or is_dot(w)]
        if not free or not targets:
            self.paste()
            return
        sx, sy = self.rng.choice(free)
        target = self.rng.choice(targets)
        # On the part of the target the screen shows: the pointer never leaves the screen.
        tx = self.rng.randrange(max(target.x, 0), min(target.x + target.width, SCREEN[0]))
        ty = self.rng.randrange(max(target.y, 0), min(target.y + target.height, SCREEN[1]))
        files = self.some_paths()
        source = subprocess.Popen(
            [os.path.join(self.tools, "drag_source"), str(sx), str(sy), *files],
            env=self.desktop.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            end = time.monotonic() + 10
            while not self.desktop.run("xdotool", "search", "--onlyvisible", "--name",
                                       "^drag source$").stdout.strip():
                if time.monotonic() > end:
                    self.note("drop skipped: the drag source did not show")
                    return
                time.sleep(0.1)
            time.sleep(0.3)
            cx, cy = sx + 60, sy + 60
            steps = []
            for i in range(1, 11):
                steps += ["mousemove", cx + (tx - cx) * i // 10, cy + (ty - cy) * i // 10,
                          "sleep", 0.05]
            self.act(f"drop {files} at {tx},{ty}", "mousemove", cx, cy, "sleep", 0.2,
                     "mousedown", 1, *steps, "sleep", 0.3, "mouseup", 1, "sleep", 0.3)
        finally:
            source.kill()
            source.wait()

    def one_event(self):
        self.rng.choices([self.key, self.held_key, self.click, self.drag, self.move, self.wheel,
                          self.paste, self.drop],
                         weights=[34, 4, 20, 9, 10, 15, 4, 4])[0]()
        time.sleep(self.rng.uniform(0, 0.1))

    # --- findings ---

    def record(self, kind, why, report=None):
        self.findings += 1
        self.note(f"{kind}: {why}")
        name = f"finding-{self.findings:03}-{kind.replace(' ', '-')}.txt"
        try:
            last_file = repr(read(os.path.join(self.program_dir, LAST_FILE)))
        except FileNotFoundError:
            last_file = "absent"
        lines = [f"{kind}: {why}",
                 f"at {time.monotonic() - self.start:.1f} s, after {self.events} events, in run "
                 f"{self.runs} (vellora {self.argument}; its output: "
                 f"{os.path.basename(self.stderr_path)})",
                 f"seed: {self.seed}", f"{LAST_FILE}: {last_file}", "",
                 f"the last {len(self.history)} events:", *self.history, "",
                 "the program's windows at the last look:", *map(str, self.windows), ""]
        if report:
            lines += ["what the sanitizers printed:", report]
        with open(os.path.join(self.logs, name), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        print(f"monkey: {time.monotonic() - self.start:.1f} s: {kind}: {why} -> logs/{name}",
              flush=True)

    # --- the whole run ---

    def run(self):
        print(f"monkey: seed {self.seed} (MONKEY_SEED={self.seed} repeats the choices)", flush=True)
        self.desktop = Desktop(self.scratch, self.logs)
        try:
            self.start = time.monotonic()
            since_check = 0
            while time.monotonic() - self.start < self.seconds:
                if self.program is None:
                    self.start_program()
                elif (code := self.program.poll()) is not None:
                    self.program_ended(code)
                elif since_check == CHECK_EVERY:
                    since_check = 0
                    self.check()
                else:
                    since_check += 1
                    self.one_event()
            self.finish()
        finally:
            if self.program is not None:
                self.program.kill()
                self.program.wait()
            self.desktop.stop()
        self.summary()
        return 1 if self.found else 0

    def finish(self):
        """The program is ended as a logout ends it, which must be a normal end too."""
        if self.program is None:
            return
        self.note("SIGTERM at the end of the run")
        self.program.terminate()
        try:
            code = self.program.wait(timeout=HANG_MS / 1000)
        except subprocess.TimeoutExpired:
            self.end_program(f"did not end within {HANG_MS / 1000:g} s of SIGTERM")
            return
        if code == 0 and not self.stderr_report():
            self.program = None
        else:
            self.program_ended(code)

    def summary(self):
        found = self.found
        seconds = time.monotonic() - self.start
        print(f"monkey: {seconds:.0f} s, {self.events} events, seed {self.seed}")
        print(f"monkey: {self.runs} program runs, {self.restarts} restarts after a normal quit, "
              f"{self.out_of_reach} after the red dot was hidden in click-through")
        print(f"monkey: crashes {found['crash']}, sanitizer reports {found['sanitizer report']}, "
              f"hangs {found['hang']}, windows lost {found['window lost']}, "
              f"wrong last-file files {found['last-file file']}")
        print(f"monkey: slow answers {self.slow} (a ping answered after {PING_TIMEOUT_MS / 1000:g} s "
              f"but within {HANG_MS / 1000:g} s: told, not failing the run)")


def main():
    seconds, scratch = float(sys.argv[1]), os.path.abspath(sys.argv[2])
    # Ended from outside, it still takes down the program and the display it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    sys.exit(Monkey(seconds, scratch).run())


if __name__ == "__main__":
    main()
