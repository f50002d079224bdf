"""Opacity, click-through with the red dot, always-on-top: real input, a real compositor."""

import time
import unittest

from harness import DesktopTestCase, wait_until

OPACITY_125 = 125 * 0x01010101


class Overlay(DesktopTestCase):
    def start(self, width=400, height=300):
        app = self.launch(last_path=self.picture("overlay.png", width, height, draw="xc:white"))
        window = app.picture_window()
        self.assertGeometry(window, (50, 50, width, height))
        self.desktop.xdotool("windowactivate", "--sync", window)
        return app, window

    def test_digit_sets_the_opacity_property_and_the_picture_blends_over_the_window_beneath(self):
        logger = self.logger("beneath", 0, 0, 600, 500, colour="000000")
        app, window = self.start()
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.desktop.key("5")
        wait_until(lambda: self.desktop.opacity(window) == OPACITY_125, what="opacity 125")
        # White at 125/255 over black: about 125 on each channel once picom has composed it.
        def blended():
            r, g, b = self.desktop.pixel(self.desktop.pixels("overlay-blend"), 200, 200)
            return 100 <= r <= 150 and r == g == b
        wait_until(blended, what="a blended pixel")
        self.desktop.key("space")
        wait_until(lambda: self.desktop.opacity(window) == 255 * 0x01010101, what="opaque again")
        logger.poll()

    def test_click_through_lets_clicks_reach_the_window_beneath_until_released(self):
        logger = self.logger("beneath", 0, 0, 700, 600)
        app, window = self.start()
        self.desktop.key("3")
        wait_until(lambda: self.desktop.opacity(window) == 75 * 0x01010101, what="opacity 75")
        self.desktop.key("c")
        marker = app.marker()
        wait_until(lambda: self.desktop.active_window() == marker, what="the red dot focused")
        self.desktop.click(200, 200)
        wait_until(lambda: (200, 200) in logger.poll(), what="the click beneath")
        # The picture stays: same place, same opacity, still mapped.
        self.assertEqual(self.desktop.geometry(window), (50, 50, 400, 300, True))
        self.assertEqual(self.desktop.opacity(window), 75 * 0x01010101)
        self.desktop.screenshot("overlay-click-through")

        # "解除穿透" from the red dot's menu: the recreated window takes clicks again.
        self.desktop.click(57, 57, button=3)
        wait_until(self.desktop.popup_menu, what="the red dot's menu")
        self.desktop.key("Down", "Down", "Return")
        wait_until(lambda: window not in self.desktop.find(r"^Vellora －"), what="the old window gone")
        renewed = app.picture_window()
        self.assertGeometry(renewed, (50, 50, 400, 300))
        # The digit changed only what was shown: the new window shows the stored opacity.
        self.assertEqual(self.desktop.opacity(renewed), 255 * 0x01010101)
        before = len(logger.poll())
        self.desktop.click(220, 220)
        time.sleep(0.5)
        self.assertEqual(len(logger.poll()), before)

    def test_red_dot_drags_the_picture_and_space_on_it_toggles_the_picture(self):
        app, window = self.start()
        self.desktop.click(60, 60, button=3)   # the picture's own menu
        wait_until(self.desktop.popup_menu, what="the picture menu")
        # "鼠标穿透" is the seventh item; separators are skipped.
        self.desktop.key(*(["Down"] * 7), "Return")
        marker = app.marker()
        wait_until(lambda: self.desktop.active_window() == marker, what="the red dot focused")
        mx, my = self.desktop.geometry(marker)[:2]
        self.desktop.xdotool("mousemove", mx + 7, my + 7)
        self.desktop.xdotool("mousedown", 1)
        for step in range(1, 11):
            self.desktop.xdotool("mousemove", mx + 7 + 10 * step, my + 7 + 5 * step)
            time.sleep(0.03)
        self.desktop.xdotool("mouseup", 1)
        self.assertGeometry(marker, (mx + 100, my + 50, 15, 15))
        self.assertGeometry(window, (mx + 115, my + 65, 400, 300))
        # Click-through from the menu: Space on the dot hides and shows the picture each time.
        self.desktop.key("space")
        wait_until(lambda: not self.desktop.geometry(window)[4], what="the picture hidden")
        self.desktop.key("space")
        wait_until(lambda: self.desktop.geometry(window)[4], what="the picture shown")
        self.assertTrue(self.desktop.geometry(marker)[4])

    def test_b_toggles_always_on_top_and_a_recreated_window_is_on_top_again(self):
        app, window = self.start()
        above = lambda w: "_NET_WM_STATE_ABOVE" in self.desktop.net_wm_state(w)
        self.assertTrue(above(window))
        self.desktop.key("b")
        wait_until(lambda: not above(window), what="always-on-top off")
        self.desktop.key("b")
        wait_until(lambda: above(window), what="always-on-top back")
        self.desktop.key("b")
        wait_until(lambda: not above(window), what="always-on-top off again")
        # C then C on the dot recreates the window: on top again, and still click-through-free.
        self.desktop.key("c")
        marker = app.marker()
        wait_until(lambda: self.desktop.active_window() == marker, what="the red dot focused")
        self.desktop.key("c")
        renewed = wait_until(lambda: [w for w in self.desktop.find(r"^Vellora －") if w != window],
                             what="a new picture window")[0]
        wait_until(lambda: above(renewed), what="the new window on top")

    def test_input_shape_survives_a_recreated_x_window(self):
        logger = self.logger("beneath", 0, 0, 700, 600)
        app, window = self.start()
        self.desktop.key("b")   # may make Qt re-create the X window at its next show
        self.desktop.key("b")
        self.desktop.key("ctrl+h")  # hide, then H shows... the marker double-click shows it again
        marker = app.marker()
        self.desktop.xdotool("mousemove", 57, 57)
        self.desktop.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        shown = app.picture_window()
        self.desktop.xdotool("windowactivate", "--sync", shown)
        self.desktop.key("c")
        wait_until(lambda: self.desktop.active_window() == marker, what="the red dot focused")
        self.desktop.click(250, 250)
        wait_until(lambda: (250, 250) in logger.poll(), what="the click beneath")


if __name__ == "__main__":
    unittest.main()
