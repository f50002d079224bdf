"""The drawing aids on the real program: grid lines where the picture's thirds are, after a
wheel step and a magnify too; the value study's exact number of greys; a locked window that
neither drags nor resizes; an effect's snapshot taken without the grid."""

import time
import unittest

from harness import DesktopTestCase, wait_until

BLACK, WHITE = (0, 0, 0), (255, 255, 255)


class DrawingAids(DesktopTestCase):
    compositor = False

    def start(self, name, width, height, draw):
        app = self.launch(last_path=self.picture(name, width, height, draw=draw))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, width, height))
        self.desktop.xdotool("mousemove", 50 + width // 2, 50 + height // 2)
        self.desktop.xdotool("windowactivate", "--sync", window)
        return app, window

    def pixels_at(self, name, points):
        shot = self.desktop.pixels(name)
        return [self.desktop.pixel(shot, x, y) for x, y in points]

    def assert_vertical_line(self, name, x, y):
        """A dark line at screen x with a light one right of it, at height y."""
        wait_until(lambda: self.pixels_at(name, [(x, y), (x + 1, y)]) == [BLACK, WHITE],
                   what=f"grid line at x {x}")

    def test_grid_lines_stay_on_the_pictures_thirds(self):
        _, window = self.start("grid.png", 600, 400, "xc:gray50")
        self.desktop.key("g")
        self.assert_vertical_line("grid-thirds", 50 + 200, 150)
        self.assert_vertical_line("grid-thirds", 50 + 400, 150)
        self.desktop.xdotool("click", 4)  # a wheel step away from the user: 80 narrower, refitted
        self.assertGeometry(window, (50, 50, 520, 346))
        self.assert_vertical_line("grid-after-wheel", 50 + 173, 150)
        self.desktop.key("Next")  # Page Down magnifies: the box 50 wider, 25 up and left
        self.assert_vertical_line("grid-after-magnify", 50 - 25 + 190, 150)

    def test_value_study_shows_exactly_two_three_and_five_greys(self):
        _, window = self.start("values.png", 256, 120, "gradient:black-white -rotate 90")
        left, top, width, height, _ = self.desktop.geometry(window)
        for levels in (2, 3, 5):
            self.desktop.key("v")

            def greys():
                shot = self.desktop.pixels(f"values-{levels}")
                inside = {self.desktop.pixel(shot, x, y)
                          for x in range(left + 2, left + width - 2, 3)
                          for y in range(top + 2, top + height - 2, 7)}
                return inside if all(r == g == b for r, g, b in inside) else set()

            seen = wait_until(lambda: (lambda g: g if len(g) == levels else None)(greys()),
                              what=f"{levels} greys")
            self.assertEqual(len(seen), levels)

    def test_a_locked_window_neither_drags_nor_resizes(self):
        _, window = self.start("locked.png", 300, 200, "xc:gray60")
        self.desktop.key("l")
        time.sleep(0.3)
        self.desktop.xdotool("mousemove", 150, 120)
        self.desktop.xdotool("mousedown", 1)
        for step in range(1, 6):
            self.desktop.xdotool("mousemove", 150 + 30 * step, 120 + 20 * step)
            time.sleep(0.05)
        self.desktop.xdotool("mouseup", 1)
        self.desktop.xdotool("click", 4)
        time.sleep(0.5)
        self.assertGeometry(window, (50, 50, 300, 200))
        self.desktop.key("l")
        self.desktop.xdotool("mousemove", 150, 120)
        self.desktop.xdotool("click", 4)
        self.assertGeometry(window, (50, 50, 220, 146))

    def test_an_effects_snapshot_leaves_the_grid_out(self):
        _, window = self.start("snapshot.png", 300, 240, "xc:gray50")
        self.desktop.key("g")
        self.assert_vertical_line("snapshot-grid", 50 + 100, 120)
        self.desktop.key("Insert")  # grey: the picture stays gray50
        wait_until(lambda: self.desktop.find(r"^特效窗口$"), what="the effects window")
        self.desktop.xdotool("mousemove", 130, 110)
        wait_until(lambda: not self.desktop.find(r"^特效窗口$"), what="the effects window gone")
        for _ in range(3):
            self.desktop.key("g")  # thirds, fourths, squares, off
        # Away from the test picture's disc, which greys darker; drawn a frame or more after the keys.
        points = [(50 + 100, 250), (50 + 101, 250), (50 + 150, 50 + 160)]
        try:
            wait_until(lambda: self.pixels_at("snapshot-after", points) == [(127, 127, 127)] * 3,
                       what="the greyed picture without grid lines")
        except AssertionError:
            pass
        line = self.pixels_at("snapshot-after", points)
        self.assertEqual(line, [(127, 127, 127)] * 3)


if __name__ == "__main__":
    unittest.main()


def with_orientation(path, orientation):
    """Writes an EXIF block saying how the JPEG is to be turned to stand upright."""
    with open(path, "rb") as f:
        jpeg = f.read()
    tiff = b"II*\0\x08\0\0\0" + b"\x01\0" + b"\x12\x01\x03\0\x01\0\0\0" + bytes([orientation, 0, 0, 0]) + b"\0\0\0\0"
    body = b"Exif\0\0" + tiff
    app1 = b"\xff\xe1" + (len(body) + 2).to_bytes(2, "big") + body
    with open(path, "wb") as f:
        f.write(jpeg[:2] + app1 + jpeg[2:])
    return path


class Turning(DesktopTestCase):
    compositor = False

    def test_a_right_turn_keeps_the_width_and_takes_the_turned_height(self):
        app = self.launch(last_path=self.picture("turn.jpg", 800, 600))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 800, 600))
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.xdotool("mousemove", 50 + 300, 200)
        self.desktop.xdotool("keydown", "ctrl")
        self.desktop.xdotool("mousemove", 50 + 267, 210)  # Ctrl + move: 1.5 x the pointer's x
        self.desktop.xdotool("keyup", "ctrl")
        self.assertGeometry(window, (50, 50, 400, 300))
        self.desktop.key("bracketright")
        self.assertGeometry(window, (50, 50, 400, 533))

    def test_a_photo_stored_sideways_opens_upright(self):
        path = with_orientation(self.picture("phone.jpg", 320, 240), 6)
        app = self.launch(last_path=path)
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 240, 320))
        # The test picture's red disc, near the stored picture's top left, is now near the top right.
        shot = self.desktop.pixels("photo-upright")
        red = self.desktop.pixel(shot, 50 + 240 - 60, 50 + 80)
        self.assertTrue(red[0] > 200 and red[1] < 80 and red[2] < 80, red)
