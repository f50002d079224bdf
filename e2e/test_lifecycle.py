"""Start from the last-file file, close the picture to the red dot, quit from the dot's menu."""

import os
import unittest

from harness import DesktopTestCase, wait_until


class Lifecycle(DesktopTestCase):
    def test_start_shows_the_last_picture_at_its_size_with_its_title(self):
        path = self.picture("start.jpg", 640, 480)
        app = self.launch(last_path=path)
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, 640, 480))
        self.assertEqual(self.desktop.prop(window, "_NET_WM_NAME"),
                         '"Vellora －  原图大小：640  ×480"')
        self.desktop.screenshot("lifecycle-start")

    def test_esc_closes_the_picture_to_the_red_dot_and_writes_the_last_file(self):
        path = self.picture("esc.jpg", 400, 300)
        app = self.launch(last_path=path)
        window = app.picture_window()
        os.remove(app.last_file)
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("Escape")
        marker = app.marker()
        self.assertGeometry(marker, (50, 50, 15, 15))
        wait_until(lambda: not self.desktop.find(r"^Vellora －"), what="the picture window gone")
        self.assertEqual(wait_until(lambda: os.path.exists(app.last_file) and app.read_last_file()),
                         path)
        # Shown is not yet drawn: the dot's pixels are looked at once it has been drawn.
        dot = lambda shot: [self.desktop.pixel(shot, x, x) for x in (50, 51, 57)]
        drawn = [(255, 255, 0), (255, 128, 64), (255, 0, 0)]   # yellow frame, orange ring, red middle
        try:
            wait_until(lambda: dot(self.desktop.pixels("lifecycle-red-dot")) == drawn, what="the red dot drawn")
        except AssertionError:
            pass
        shot = self.desktop.pixels("lifecycle-red-dot")
        self.assertEqual(self.desktop.pixel(shot, 50, 50), (255, 255, 0))     # yellow frame
        self.assertEqual(self.desktop.pixel(shot, 51, 51), (255, 128, 64))    # orange ring
        self.assertEqual(self.desktop.pixel(shot, 57, 57), (255, 0, 0))       # red middle

    def test_red_dot_menu_offers_three_items_and_quit_ends_with_code_0(self):
        path = self.picture("quit.jpg", 300, 200)
        app = self.launch(last_path=path)
        window = app.picture_window()
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("Escape")
        marker = app.marker()
        self.desktop.click(57, 57, button=3)
        menu = wait_until(self.desktop.popup_menu, what="the red dot's menu")
        left, top, width, height, _ = self.desktop.geometry(menu)
        self.desktop.screenshot("lifecycle-marker-menu")
        # Three items and no separator: the hidden item takes no room.
        item_height = self._item_height(left + width - 6, top, height)
        self.assertEqual(round(height / item_height), 3)
        # The third row is "完全退出".
        self.desktop.click(left + width // 2, top + int(2.5 * item_height))
        self.assertEqual(app.wait_exit(), 0)
        self.assertNotIn(marker, self.desktop.find(r"^Vellora$"))

    def _item_height(self, x, top, height):
        """Hovers the first item and measures its highlight band."""
        column = x
        self.desktop.xdotool("mousemove", column, top + 6)
        shot = wait_until(lambda: self._highlighted(column, top + 6), what="a highlighted item")
        band = self.desktop.pixel(shot, column, top + 6)
        rows = [y for y in range(top, top + height) if self.desktop.pixel(shot, column, y) == band]
        return rows[-1] - rows[0] + 1

    def _highlighted(self, x, y):
        shot = self.desktop.pixels("lifecycle-menu-hover")
        r, g, b = self.desktop.pixel(shot, x, y)
        return shot if (r, g, b) != (255, 255, 255) else None


if __name__ == "__main__":
    unittest.main()
