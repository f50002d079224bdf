"""Keys, wheel and mouse on the real window, one scenario per command family."""

import os
import time
import unittest

from harness import DesktopTestCase, wait_until


class Commands(DesktopTestCase):
    def start(self, path, size):
        app = self.launch(last_path=path)
        window = app.picture_window()
        self.assertGeometry(window, (50, 50) + size)
        self.desktop.xdotool("windowactivate", "--sync", window)
        return app, window

    def test_wheel_resizes_the_window_and_the_height_follows_the_picture(self):
        _, window = self.start(self.picture("wheel.png", 400, 300), (400, 300))
        self.desktop.xdotool("mousemove", 200, 200)
        self.desktop.xdotool("click", 5)          # toward the user: 80 wider
        self.assertGeometry(window, (50, 50, 480, 360))
        self.desktop.xdotool("click", 4)          # away: 80 narrower
        self.assertGeometry(window, (50, 50, 400, 300))

    def test_main_minus_shrinks_and_keypad_plus_grows_by_a_quarter(self):
        _, window = self.start(self.picture("quarter.png", 400, 300), (400, 300))
        self.desktop.key("minus")
        self.assertGeometry(window, (50, 50, 300, 225))
        self.desktop.key("KP_Add")
        self.assertGeometry(window, (50, 50, 375, 281))
        self.desktop.key("KP_Subtract")           # the keypad's minus does nothing
        self.desktop.key("equal")                 # nor does the main keyboard's equals
        time.sleep(0.3)
        self.assertGeometry(window, (50, 50, 375, 281))

    def test_page_down_magnifies_and_arrows_pan_without_moving_the_window(self):
        _, window = self.start(self.picture("pan.png", 400, 300), (400, 300))
        before = self.desktop.pixels("pan-before")
        self.desktop.key("Next", "Next", "Next", "Next")   # Page Down: magnify
        magnified = wait_until(lambda: self._changed(before, 300, 200), what="a magnified picture")
        self.desktop.key("Right", "Right", "Down", "Down")
        wait_until(lambda: self._changed(magnified, 300, 200), what="a panned picture")
        self.assertGeometry(window, (50, 50, 400, 300))
        self.desktop.key("Prior", "Prior", "Prior", "Prior", "Prior", "Prior")  # Page Up: back
        self.desktop.key("h")
        self.assertGeometry(window, (50, 50, 400, 300))

    def test_alt_with_the_wheel_magnifies_and_shrinks_back_inside_the_window(self):
        _, window = self.start(self.picture("altwheel.png", 400, 300), (400, 300))
        self.desktop.xdotool("mousemove", 250, 200)
        before = self.desktop.pixels("altwheel-before")
        self.desktop.xdotool("keydown", "alt")
        for _ in range(4):
            self.desktop.xdotool("click", 5)          # toward the user: magnify
        self.desktop.xdotool("keyup", "alt")
        magnified = wait_until(lambda: self._changed(before, 300, 200), what="a magnified picture")
        self.assertGeometry(window, (50, 50, 400, 300))
        self.desktop.xdotool("keydown", "alt")
        for _ in range(6):
            self.desktop.xdotool("click", 4)          # away: back to the window's size
        self.desktop.xdotool("keyup", "alt")
        wait_until(lambda: self._changed(magnified, 300, 200), what="the picture shrunk back")
        self.assertGeometry(window, (50, 50, 400, 300))

    def test_alt_with_a_mouse_move_magnifies_at_the_pointer(self):
        _, window = self.start(self.picture("altmove.png", 400, 300), (400, 300))
        self.desktop.xdotool("mousemove", 150, 150)
        before = self.desktop.pixels("altmove-before")
        self.desktop.xdotool("keydown", "alt")
        self.desktop.xdotool("mousemove", 250, 200)   # x = 200, y = 150 in the box
        self.desktop.xdotool("keyup", "alt")
        wait_until(lambda: self._changed(before, 300, 250), what="a magnified picture")
        self.assertGeometry(window, (50, 50, 400, 300))

    def _changed(self, before, x, y):
        now = self.desktop.pixels("pan-now")
        return now if self.desktop.pixel(now, x, y) != self.desktop.pixel(before, x, y) else None

    def test_left_and_right_step_through_the_folder(self):
        folder = os.path.join(self.pictures, "folder")
        os.makedirs(folder, exist_ok=True)
        a = self.picture("folder/a.jpg", 400, 300)
        self.picture("folder/b.jpg", 400, 400)
        self.picture("folder/c.jpg", 400, 200)
        app, window = self.start(a, (400, 300))
        self.desktop.key("Right")
        self.assertGeometry(window, (50, 50, 400, 400))
        self.desktop.key("Right")
        self.assertGeometry(window, (50, 50, 400, 200))
        self.desktop.key("Right")                 # wraps to the first
        self.assertGeometry(window, (50, 50, 400, 300))
        self.desktop.key("Left")                  # and back to the last
        self.assertGeometry(window, (50, 50, 400, 200))
        self.desktop.key("x")
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(app.read_last_file(), os.path.join(folder, "c.jpg"))

    def test_digits_and_space_set_the_opacity_property(self):
        _, window = self.start(self.picture("digits.png", 300, 200), (300, 200))
        for key, alpha in (("1", 25), ("9", 225), ("0", 255), ("shift+4", 100), ("space", 255)):
            self.desktop.key(key)
            wait_until(lambda: self.desktop.opacity(window) == alpha * 0x01010101,
                       what=f"opacity {alpha} after {key}")

    def test_f_shows_the_information_and_f1_the_shortcuts_while_held(self):
        _, window = self.start(self.picture("info.png", 800, 600, draw="xc:navy"), (800, 600))
        self.desktop.xdotool("mousemove", 600, 500)
        self.desktop.xdotool("keydown", "f")
        shot = wait_until(lambda: self._white_text(60, 55, 140, 90), what="the information label")
        self.desktop.xdotool("keyup", "f")
        wait_until(lambda: not self._white_text(60, 55, 140, 90), what="the label hidden")
        self.desktop.xdotool("keydown", "F1")
        wait_until(lambda: self._coloured(60, 60, 400, 400, (255, 255, 0)), what="the shortcut text")
        self.desktop.screenshot("commands-f1-shortcuts")
        self.desktop.xdotool("keyup", "F1")
        wait_until(lambda: not self._coloured(60, 60, 400, 400, (255, 255, 0)), what="shortcuts hidden")
        self.assertTrue(shot)

    def _white_text(self, x0, y0, x1, y1):
        return self._coloured(x0, y0, x1, y1, (255, 255, 255), name="commands-f-information")

    def _coloured(self, x0, y0, x1, y1, colour, name="commands-probe"):
        shot = self.desktop.pixels(name)
        return any(self.desktop.pixel(shot, x, y) == colour
                   for y in range(y0, y1) for x in range(x0, x1))

    def test_ctrl_and_shift_with_mouse_moves_set_the_width_and_the_opacity(self):
        _, window = self.start(self.picture("moves.png", 400, 300), (400, 300))
        self.desktop.xdotool("mousemove", 150, 150)
        self.desktop.xdotool("keydown", "ctrl")
        self.desktop.xdotool("mousemove", 250, 150)   # x = 200 in the box: width 300
        self.desktop.xdotool("keyup", "ctrl")
        self.assertGeometry(window, (50, 50, 300, 225))
        self.desktop.xdotool("keydown", "shift")
        self.desktop.xdotool("mousemove", 200, 150)   # x = 150 of 300: floor(127.5) + 20
        self.desktop.xdotool("keyup", "shift")
        wait_until(lambda: self.desktop.opacity(window) == 147 * 0x01010101, what="opacity 147")

    def test_ctrl_h_hides_and_a_double_click_on_the_red_dot_shows(self):
        app, window = self.start(self.picture("hide.png", 300, 200), (300, 200))
        self.desktop.key("ctrl+h")
        marker = app.marker()
        wait_until(lambda: not self.desktop.geometry(window)[4], what="the picture hidden")
        mx, my = self.desktop.geometry(marker)[:2]
        self.desktop.xdotool("mousemove", mx + 7, my + 7)
        self.desktop.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        wait_until(lambda: self.desktop.geometry(window)[4], what="the picture shown")
        wait_until(lambda: not self.desktop.geometry(marker)[4], what="the red dot hidden")

    def test_dragging_the_picture_moves_the_window(self):
        _, window = self.start(self.picture("drag.png", 300, 200), (300, 200))
        self.desktop.xdotool("mousemove", 150, 150)
        self.desktop.xdotool("mousedown", 1)
        for step in range(1, 11):
            self.desktop.xdotool("mousemove", 150 + 20 * step, 150 + 10 * step)
            time.sleep(0.03)
        self.desktop.xdotool("mouseup", 1)
        self.assertGeometry(window, (250, 150, 300, 200))


if __name__ == "__main__":
    unittest.main()
