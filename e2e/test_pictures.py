"""Pictures people really have: a scan far larger than any screen opens within the window bound
and with bounded memory."""

import os
import struct
import subprocess
import time
import unittest

from harness import DesktopTestCase, wait_until

MIB = 1024 * 1024


def make_huge_jpeg(path, width, height):
    """A horizontal gradient, streamed row by row into cjpeg: no tool holds the whole picture."""
    row = bytes(v for x in range(width) for v in (x * 255 // width,) * 3)
    with open(path, "wb") as out:
        encoder = subprocess.Popen(["cjpeg", "-quality", "80"], stdin=subprocess.PIPE, stdout=out)
        encoder.stdin.write(b"P6 %d %d 255\n" % (width, height))
        for _ in range(height):
            encoder.stdin.write(row)
        encoder.stdin.close()
        assert encoder.wait() == 0
    return path


def make_rle8_bmp(path, width, height):
    """A grey horizontal gradient, 8-bit run-length coded: runs of 255 pixels, so a 16384-pixel
    square takes 2 MB of the gigabyte its pixels would."""
    row = bytearray()
    for x in range(0, width, 255):
        row += bytes((min(width - x, 255), min(x * 256 // width, 255)))
    row += b"\0\0"                                   # end of line
    data = bytes(row) * height + b"\0\1"             # end of bitmap
    palette = b"".join(bytes((v, v, v, 0)) for v in range(256))
    offset = 14 + 40 + len(palette)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset))
        out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(data), 2835, 2835, 256, 0))
        out.write(palette + data)
    return path


def peak_memory(pid):
    """VmHWM of the process, in bytes."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


def busy(pid):
    """The process's CPU time so far (in clock ticks) and whether a thread of it runs or waits
    for a processor."""
    ticks, running = 0, False
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except FileNotFoundError:
            continue                                 # a thread that ended meanwhile
        running |= fields[0] == "R"
        ticks += int(fields[11]) + int(fields[12])   # utime, stime
    return ticks, running


def wait_idle(pid, quiet=2.0, timeout=180.0):
    """Until the program has done all it set out to do: for `quiet` seconds none of its threads
    has run or waited to, nor has its peak memory grown. Work it plans a while ahead (the decodes
    of the pictures read ahead, which wait 0.3 s after they are asked for; the rest after quick
    steps, 0.1 s) begins well within that; a thread that has yet to get a processor on a loaded
    machine is seen waiting for one."""
    end = time.monotonic() + timeout
    last, since = None, time.monotonic()
    while True:
        ticks, running = busy(pid)
        now = (ticks, peak_memory(pid))
        if running or now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return
        if time.monotonic() > end:
            raise AssertionError(f"process {pid} still at work after {timeout:g} s")
        time.sleep(0.05)


class HugePictures(DesktopTestCase):
    compositor = False

    def test_a_20000_pixel_square_opens_bounded_in_size_and_memory(self):
        path = make_huge_jpeg(os.path.join(self.pictures, "scan.jpg"), 20000, 20000)
        app = self.launch(last_path=path)
        window = app.picture_window(timeout=120)
        wait_until(lambda: self.desktop.geometry(window)[2:4] == (8192, 8192), timeout=120,
                   what="the window at the bound")
        self.assertEqual(self.desktop.prop(window, "_NET_WM_NAME"),
                         '"Vellora －  原图大小：20000  ×20000"')
        # The picture is drawn: the gradient's left end is dark, further right it is lighter.
        def drawn():
            left, top = self.desktop.geometry(window)[:2]
            shot = self.desktop.pixels("pictures-huge")
            x0, y = max(left, 0) + 5, max(top, 0) + 300
            dark, light = self.desktop.pixel(shot, x0, y), self.desktop.pixel(shot, x0 + 1000, y)
            return light[0] > dark[0] + 20
        wait_until(drawn, timeout=120, what="the picture drawn")
        self.assertLess(peak_memory(app.process.pid), 400 * MIB)

    def test_stepping_onto_bmps_whose_runs_claim_a_gigabyte_each_stays_bounded_in_memory(self):
        folder = os.path.join(self.pictures, "runs")
        os.makedirs(folder, exist_ok=True)
        start = self.picture("runs/a.jpg", 400, 300)
        sizes = ((16384, 16384), (16384, 16000), (16000, 16384))
        for name, (width, height) in zip("bcd", sizes):
            make_rle8_bmp(os.path.join(folder, f"{name}.bmp"), width, height)
        app = self.launch(last_path=start)
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 400, 300), timeout=60)
        self.desktop.xdotool("windowactivate", "--sync", window)
        for width, height in sizes:               # a step keeps the window's width
            self.desktop.key("Right")
            self.assertGeometry(window, (50, 50, 400, 400 * height // width), timeout=120)
        # The last one is drawn: its gradient is dark on the left and light on the right.
        def drawn():
            shot = self.desktop.pixels("pictures-runs")
            dark, light = self.desktop.pixel(shot, 60, 250), self.desktop.pixel(shot, 440, 250)
            return light[0] > dark[0] + 100
        wait_until(drawn, timeout=120, what="the picture drawn")
        wait_idle(app.process.pid)                # the next ones read ahead
        self.assertLess(peak_memory(app.process.pid), 400 * MIB)

    def test_a_picture_larger_than_the_screen_keeps_its_pixels_after_wheel_steps_and_a_rest(self):
        # Resting after a few quick steps away from the user, the window gets its drawing memory
        # anew; what the screen shows must come back from it unchanged when the screen is redrawn.
        path = self.picture("larger.png", 3000, 2000, draw="plasma:fractal")
        app = self.launch(last_path=path)
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 3000, 2000), timeout=60)
        wait_idle(app.process.pid)                # decoded and drawn: nothing left to draw later
        self.desktop.xdotool("mousemove", 600, 400)
        # Six quick steps away from the user, 80 narrower each: the rest comes after the last.
        self.desktop.xdotool("click", "--repeat", 6, "--delay", 30, 4)
        self.assertGeometry(window, (50, 50, 2520, 1680), timeout=60)

        def shown(shot):
            width, height, raw = shot
            return [raw[(y * width + 50) * 3:(y * width + width) * 3] for y in range(50, height)]

        # Decodes done and the rest taken: the program does nothing more, and the screen it drew
        # stays as it is from one look to the next.
        def rested():
            wait_idle(app.process.pid)
            first = self.desktop.pixels("pictures-rested")
            wait_idle(app.process.pid, quiet=0.5)
            return first if shown(self.desktop.pixels("pictures-rested")) == shown(first) else None
        before = wait_until(rested, timeout=300, what="the screen at rest")
        self.desktop.run(["xrefresh", "-black"])  # every window drawn again from its memory
        try:
            wait_until(lambda: shown(self.desktop.pixels("pictures-refreshed")) == shown(before),
                       timeout=60, what="the picture drawn again as it was")
        except AssertionError:
            after = self.desktop.pixels("pictures-refreshed")
            differing = sum(a != b for a, b in zip(shown(after), shown(before)))
            self.fail(f"{differing} of {len(shown(before))} rows differ after the screen was redrawn")


if __name__ == "__main__":
    unittest.main()
