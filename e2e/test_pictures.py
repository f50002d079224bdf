"""Pictures people really have: a scan far larger than any screen opens within the window bound
and with bounded memory."""

import os
import subprocess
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


def peak_memory(pid):
    """VmHWM of the process, in bytes."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


class HugePictures(DesktopTestCase):
    compositor = False

    def test_a_20000_pixel_square_opens_bounded_in_size_and_memory(self):
        path = make_huge_jpeg(os.path.join(self.pictures, "scan.jpg"), 20000, 20000)
        app = self.launch(last_path=path)
        window = app.picture_window(timeout=30)
        wait_until(lambda: self.desktop.geometry(window)[2:4] == (8192, 8192), timeout=30,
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
        wait_until(drawn, timeout=30, what="the picture drawn")
        self.assertLess(peak_memory(app.process.pid), 400 * MIB)


if __name__ == "__main__":
    unittest.main()
