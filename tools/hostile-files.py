#!/usr/bin/env python3
"""The program's own files as a hostile desktop leaves them, measured on the real program.

    tools/hostile-files.py [BUILD] [SCENARIO ...]

Each scenario starts BUILD/vellora (default build/) on a private Xvfb with openbox, with a
scratch HOME, and prints the program's peak memory (VmHWM), the longest it took to answer a
window manager's ping (pinged back to back while it works) and what became of the file:
  bighistory     a history of 1 GiB of valid lines; T, 2.5 s, T: the session ends with its review
  pipe           a pipe where the history is; T, 2.5 s, T, then SIGTERM
  noend          a history whose last line has no line end; T, 2.5 s, T
  settingslink   settings.ini a link to a private file; started with --lang en
Run it with an older build beside a newer one to see both.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENARIOS = ("bighistory", "pipe", "noend", "settingslink")
SECRET = "root:$6$private:19000::::::\n"


def free_display():
    for number in range(140, 200):
        if not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise RuntimeError("no free display")


class Run:
    def __init__(self, build, scenario):
        self.build, self.scenario = build, scenario
        self.home = tempfile.mkdtemp(prefix="vellora-hostile-")
        self.display = free_display()
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.home, QT_QPA_PLATFORM="xcb",
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        self.env.pop("WAYLAND_DISPLAY", None)
        self.config = os.path.join(self.home, "config", "vellora")
        self.history = os.path.join(self.config, "练习记录.txt")
        self.settings = os.path.join(self.config, "settings.ini")
        self.secret = os.path.join(self.home, "private")
        self.longest_ms, self.unanswered, self.pinging = 0.0, 0, True

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                              text=True).stdout.split()

    def prepare(self):
        os.makedirs(self.config)
        pictures = os.path.join(self.home, "pictures")
        os.makedirs(pictures)
        for name, colour in (("a.jpg", "red"), ("b.jpg", "blue")):
            subprocess.run(["convert", "-size", "400x300", "xc:" + colour, os.path.join(pictures, name)],
                           check=True)
        if self.scenario == "bighistory":
            line = "2026-06-01 10:00\t1 分钟\t2\t2.0\n".encode()
            block = line * ((16 << 20) // len(line))
            with open(self.history, "wb") as f:
                while f.tell() < 1 << 30:
                    f.write(block)
                f.write(time.strftime("%Y-%m-%d 08:00\t1 分钟\t3\t3.0\n").encode())
        elif self.scenario == "pipe":
            os.mkfifo(self.history)
        elif self.scenario == "noend":
            with open(self.history, "wb") as f:
                f.write("2027-01-04 00:00\t1 分钟\t2\t2.0".encode())
        elif self.scenario == "settingslink":
            with open(self.secret, "w") as f:
                f.write(SECRET)
            os.chmod(self.secret, 0o600)
            os.symlink(self.secret, self.settings)
        return os.path.join(pictures, "a.jpg")

    def ping_all_along(self, pid):
        probe = os.path.join(self.build, "window_probe")
        while self.pinging:
            out = subprocess.run([probe, str(pid), "2000"], env=self.env, capture_output=True, text=True).stdout
            for line in out.splitlines():
                kind, window, took = (line.split() + ["", "", ""])[:3]
                if kind == "ping" and window != "none":
                    self.unanswered += took == "none"
                    self.longest_ms = max(self.longest_ms, 2000.0 if took == "none" else float(took))
            time.sleep(0.02)

    def run(self):
        picture = self.prepare()
        xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wm = None
        try:
            time.sleep(1)
            wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
            return self.measure(picture)
        finally:
            for process in (wm, xvfb):
                if process:
                    process.kill()
                    process.wait()
            shutil.rmtree(self.home, ignore_errors=True)

    def measure(self, picture):
        args = [os.path.join(self.build, "vellora")]
        args += ["--lang", "en"] if self.scenario == "settingslink" else []
        stderr_path = os.path.join(self.home, "stderr")
        with open(stderr_path, "w") as stderr:
            program = subprocess.Popen(args + [picture], env=self.env, stdout=subprocess.DEVNULL, stderr=stderr)
        deadline = time.monotonic() + 30
        while not self.xdotool("search", "--pid", program.pid, "--name", "^Vellora ") and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(1.0)
        pinger = threading.Thread(target=self.ping_all_along, args=(program.pid,))
        pinger.start()
        review = None
        if self.scenario != "settingslink":
            window = self.xdotool("search", "--pid", program.pid, "--name", "^Vellora ")[-1]
            self.xdotool("windowactivate", "--sync", window)
            self.xdotool("key", "t")
            time.sleep(2.5)
            self.xdotool("key", "t")
            ended = time.monotonic()
            while review is None and time.monotonic() < ended + 30:
                if self.xdotool("search", "--name", "^(练习回顾|Practice review)$"):
                    review = time.monotonic() - ended
                time.sleep(0.02)
            time.sleep(1.0)
        else:
            time.sleep(2.0)
        self.pinging = False
        pinger.join()
        with open(f"/proc/{program.pid}/status") as f:
            peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM")) // 1024
        program.terminate()
        try:
            ended = f"exit {program.wait(timeout=10)} on SIGTERM"
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
            ended = "no end on SIGTERM: killed"
        with open(stderr_path) as f:
            said = f.read().strip()
        review_text = "no review" if review is None else f"review after {review:.2f} s"
        return (f"{self.scenario}: VmHWM {peak} MiB, longest ping answer {self.longest_ms:.0f} ms "
                f"({self.unanswered} unanswered within 2 s), {review_text}, {ended}\n"
                f"  {self.outcome()}\n  stderr: {said[:300] or '(nothing)'}")

    def outcome(self):
        if self.scenario == "pipe":
            return "history still a pipe: " + str(not os.path.isfile(self.history))
        if self.scenario == "settingslink":
            with open(self.secret) as f:
                kept = f.read() == SECRET
            with open(self.settings) as f:
                copied = "private" in f.read() and not os.path.islink(self.settings)
            return (f"settings.ini still a link: {os.path.islink(self.settings)}; private file unchanged: {kept}, "
                    f"mode {oct(os.stat(self.secret).st_mode & 0o777)}; its lines copied into a new file: {copied}")
        with open(self.history, "rb") as f:
            f.seek(max(0, os.path.getsize(self.history) - 120))
            return "history ends: " + repr(f.read().decode("utf-8", "replace"))


def main():
    args = sys.argv[1:]
    build = os.path.join(ROOT, "build")
    if args and args[0] not in SCENARIOS:
        build = os.path.abspath(args.pop(0))
    for scenario in args or SCENARIOS:
        print(Run(build, scenario).run(), flush=True)


if __name__ == "__main__":
    main()
